/*
 * Cuts contours into triangles by feeding them to a GLU tessellator whose callbacks write into one
 * TessState. Every point is first checked and copied into that state, then handed to GLU by
 * address, contour by contour. GLU hands those addresses back as triangle corners, which are
 * copied to the output. An error is only noted in its callback and thrown after gluTessEndPolygon
 * has returned.
 */
#include "cad/gl/tessellator.h"

#include <GL/glu.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>

namespace velta::cad::gl {

namespace {

#ifndef CALLBACK
#define CALLBACK
#endif

struct TessState {
  Triangles out;
  // Stable storage for the vertices handed to GLU, including the ones its
  // combine callback makes at crossings.
  std::deque<geo::TPoint3D> vertices;
  // Zero means no error; a later error overwrites an earlier one.
  GLenum error = 0;
};

extern "C" {
void CALLBACK OnBegin(GLenum, void*) {}
void CALLBACK OnEdgeFlag(GLboolean, void*) {}  // its presence makes GLU emit plain triangles
void CALLBACK OnVertex(void* vertex, void* data) {
  auto* s = static_cast<TessState*>(data);
  s->out.points.push_back(*static_cast<geo::TPoint3D*>(vertex));
}
void CALLBACK OnEnd(void*) {}
void CALLBACK OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
  auto* s = static_cast<TessState*>(data);
  // Appending to a deque leaves its existing elements in place, so the addresses GLU already holds
  // stay valid; a vector could move them.
  s->vertices.push_back({coords[0], coords[1], coords[2]});
  *out = &s->vertices.back();
}
void CALLBACK OnError(GLenum error, void* data) { static_cast<TessState*>(data)->error = error; }
}

GLdouble ToGlu(WindingRule r) {
  switch (r) {
    case WindingRule::Odd: return GLU_TESS_WINDING_ODD;
    case WindingRule::NonZero: return GLU_TESS_WINDING_NONZERO;
    case WindingRule::Positive: return GLU_TESS_WINDING_POSITIVE;
    case WindingRule::Negative: return GLU_TESS_WINDING_NEGATIVE;
    case WindingRule::AbsGeqTwo: return GLU_TESS_WINDING_ABS_GEQ_TWO;
  }
  return GLU_TESS_WINDING_ODD;
}

using Callback = void(CALLBACK*)();

}  // namespace

Triangles Tessellate(const std::vector<std::vector<geo::TPoint3D>>& contours, WindingRule rule,
                     const geo::TPoint3D& normal) {
  std::unique_ptr<GLUtesselator, void (*)(GLUtesselator*)> tess(gluNewTess(), gluDeleteTess);
  if (!tess) throw TessellationError("the polygon tessellator could not be created");
  TessState state;
  GLUtesselator* t = tess.get();
  // The _DATA callbacks receive the pointer given to gluTessBeginPolygon as their last argument,
  // which is how they reach the state without a global.
  gluTessCallback(t, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&OnBegin));
  gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&OnEdgeFlag));
  gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&OnVertex));
  gluTessCallback(t, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&OnEnd));
  gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&OnCombine));
  gluTessCallback(t, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&OnError));
  gluTessProperty(t, GLU_TESS_WINDING_RULE, ToGlu(rule));
  gluTessNormal(t, normal.x, normal.y, normal.z);

  for (const auto& contour : contours) {
    for (const auto& p : contour) {
      // Checked before the polygon is begun, so the throw never leaves GLU halfway through one.
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        throw TessellationError("polygon with a non-finite coordinate");
      }
      state.vertices.push_back(p);
    }
  }
  gluTessBeginPolygon(t, &state);
  size_t next = 0;
  for (const auto& contour : contours) {
    gluTessBeginContour(t);
    for (size_t i = 0; i < contour.size(); ++i, ++next) {
      // The index runs on across contours in the order of the copying loop: after a first contour
      // of 4 points, the second starts at 4. Combined vertices go to the end and do not shift it.
      geo::TPoint3D& v = state.vertices[next];
      GLdouble coords[3] = {v.x, v.y, v.z};
      gluTessVertex(t, coords, &v);
    }
    gluTessEndContour(t);
  }
  gluTessEndPolygon(t);
  if (state.error != 0) {
    const auto* text = reinterpret_cast<const char*>(gluErrorString(state.error));
    throw TessellationError(std::string("polygon tessellation failed: ") + (text ? text : "unknown error"));
  }
  // A member of a local is not moved implicitly, so without the move the point list would be
  // copied.
  return std::move(state.out);
}

}  // namespace velta::cad::gl
