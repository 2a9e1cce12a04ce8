// A drawing interface that records what is drawn, for tests of the vertex
// order, normals and state calls of scene objects and entities.
#pragma once

#include <string>
#include <vector>

#include "cad/gl/render_api.h"

namespace velta::cad::testing {

// Test canvas that stores what is drawn instead of issuing OpenGL calls. Begin opens a batch, and
// Vertex adds a point to the newest batch together with the normal and texture coordinates set
// last, so Begin must come before the first Vertex. Many state calls are logged as text in call
// order, while others are accepted and dropped. Unlike a real context it caches nothing, so
// repeated settings show up again in the log.
class RecordingApi : public gl::RenderApi {
 public:
  struct Vertex {
    geo::TPoint3D p, n;
    double s = 0, t = 0;
  };
  struct Batch {
    gl::Primitive primitive;
    std::vector<Vertex> vertices;
  };
  std::vector<Batch> batches;
  std::vector<std::string> calls;  // state calls in order
  std::vector<geo::Matrix> matrices;
  // Depth returns to 0 when matrix pushes and pops balance.
  int depth = 0, lists_compiled = 0;
  // Starts at 1 because 0 means that no name could be allocated; a test may set it to choose the
  // next name.
  uint32_t next_list = 1;
  float line_width = 1;

  void SetMatrixMode(gl::MatrixMode) override {}
  void PushMatrix() override { ++depth; }
  void PopMatrix() override { --depth; }
  void LoadIdentity() override {}
  void MultMatrix(const geo::Matrix& m) override { matrices.push_back(m); }
  void Translate(double, double, double) override { calls.push_back("Translate"); }
  void Rotate(double, double, double, double) override {}
  void Scale(double, double, double) override {}
  void Ortho(double, double, double, double, double, double) override {}
  void Begin(gl::Primitive p) override { batches.push_back({p, {}}); }
  void End() override {}
  void Vertex(double x, double y, double z) override {
    // Normal and texture coordinates are copied as they stand now, so setting them after the
    // vertex affects only later ones.
    batches.back().vertices.push_back({{x, y, z}, normal_, s_, t_});
  }
  void Normal(double x, double y, double z) override { normal_ = {x, y, z}; }
  void TexCoord(double s, double t) override {
    s_ = s;
    t_ = t;
  }
  void Color(const gl::Color4f&) override {}
  void LineWidth(float w) override {
    line_width = w;
    // The log drops the fraction, so 2.5 is logged as "LineWidth 2"; line_width keeps the full
    // value.
    calls.push_back("LineWidth " + std::to_string(static_cast<int>(w)));
  }
  void PointSize(float) override {}
  void PushAttrib(uint32_t) override { calls.push_back("PushAttrib"); }
  void PopAttrib() override { calls.push_back("PopAttrib"); }
  void TexGenEyePlane(gl::TexCoordName, const double*) override {}
  void SetCap(gl::Cap cap, bool on) override {
    // Capabilities are logged by enumerator number: enabling Blend gives "Enable 1".
    calls.push_back(std::string(on ? "Enable " : "Disable ") + std::to_string(static_cast<int>(cap)));
  }
  void SetDepthMask(bool) override {}
  void SetBlendFunc(gl::BlendFactor, gl::BlendFactor) override { calls.push_back("BlendFunc"); }
  void SetPolygonMode(gl::Face, gl::PolygonMode m) override {
    calls.push_back(m == gl::PolygonMode::Fill ? "PolygonMode Fill" : "PolygonMode Line");
  }
  void SetMaterial(gl::Face face, const gl::MaterialState& m) override {
    // Front and FrontAndBack both update the stored front material; a back-only call is just
    // logged.
    if (face != gl::Face::Back) front = m;
    calls.push_back("Material");
  }
  uint32_t GenList() override { return next_list++; }
  void NewList(uint32_t) override { ++lists_compiled; }
  void EndList() override {}
  void CallList(uint32_t) override { calls.push_back("CallList"); }
  void DeleteList(uint32_t) override {}
  using gl::RenderApi::Normal;
  using gl::RenderApi::Vertex;

  gl::MaterialState front;

 private:
  // Like OpenGL's current values, these carry over from one batch to the next; the starting normal
  // is +Z.
  geo::TPoint3D normal_{0, 0, 1};
  double s_ = 0, t_ = 0;
};

}  // namespace velta::cad::testing
