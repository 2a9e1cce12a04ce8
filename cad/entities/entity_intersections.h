// Points in which two drawing entities cross, in world coordinates, for the
// intersection snap and the hatch's clipping. Each routine appends to the
// caller's list (IntersectLinePointList clears it first) and returns whether
// the list holds a point afterwards.
#pragma once

#include "geometry/lists.h"

namespace velta::cad {

class TCAD_Entity;
class TLine_;
class TCircle_;
class TArc_;
class TEllipse_;
class TLWPolyline_;
class TPolyline_;
class T3DFace_;
struct TFangContextInfo;
struct TFangResult;

// Crossings of the line a-b with every edge of the closed point list,
// without points within 1e-10 of one already found.
bool IntersectLinePointList(const geo::TPoint3D& a, const geo::TPoint3D& b, const geo::TPointList& pts,
                            bool segments_only, geo::TPoint3DList& points);
bool IntersectLineLine(TLine_& line, TLine_& line2, geo::TPoint3DList& points, bool segments_only);
bool IntersectLineCircle(TLine_& line, TCircle_& circle, geo::TPoint3DList& points, bool segments_only);
bool IntersectLineArc(TLine_& line, TArc_& arc, geo::TPoint3DList& points, bool segments_only);
bool IntersectCircleCircle(TCircle_& a, TCircle_& b, geo::TPoint3DList& points);
bool IntersectCircleArc(TCircle_& circle, TArc_& arc, geo::TPoint3DList& points);
bool IntersectArcArc(TArc_& a, TArc_& b, geo::TPoint3DList& points);
// The elliptical arc counts as the whole ellipse.
bool IntersectLineEllipse(TLine_& line, TEllipse_& ellipse, geo::TPoint3DList& points, bool segments_only);
bool IntersectLineLWPolyline(TLine_& line, TLWPolyline_& pl, geo::TPoint3DList& points, bool segments_only);
bool IntersectCircleLWPolyline(TCircle_& circle, TLWPolyline_& pl, geo::TPoint3DList& points);
bool IntersectLWPolylineLWPolyline(TLWPolyline_& a, TLWPolyline_& b, geo::TPoint3DList& points);
// The general polyline and the 3D face. Polyline segments are walked in
// order, the closing one last when closed; face edges are P1-P2, P2-P3,
// P3-P4, P4-P1. The face routines of the arc and the line answer whether
// they added a point themselves.
bool IntersectLinePolyline(TLine_& line, TPolyline_& pl, geo::TPoint3DList& points, bool segments_only);
bool IntersectLine3DFace(TLine_& line, T3DFace_& face, geo::TPoint3DList& points, bool segments_only);
bool IntersectCirclePolyline(TCircle_& circle, TPolyline_& pl, geo::TPoint3DList& points);
bool IntersectCircle3DFace(TCircle_& circle, T3DFace_& face, geo::TPoint3DList& points);
bool IntersectArc3DFace(TArc_& arc, T3DFace_& face, geo::TPoint3DList& points);
bool IntersectArcPolyline(TArc_& arc, TPolyline_& pl, geo::TPoint3DList& points);
bool Intersect3DFace3DFace(T3DFace_& a, T3DFace_& b, geo::TPoint3DList& points);
bool Intersect3DFaceLWPolyline(T3DFace_& face, TLWPolyline_& pl, geo::TPoint3DList& points);
bool Intersect3DFacePolyline(T3DFace_& face, TPolyline_& pl, geo::TPoint3DList& points);
bool IntersectPolylinePolyline(TPolyline_& a, TPolyline_& b, geo::TPoint3DList& points);
// Each stored chord (or face edge) as a finite segment with the whole
// ellipse; bulges and block matrices are not applied.
bool IntersectEllipsePolyline(TEllipse_& ellipse, TPolyline_& pl, geo::TPoint3DList& points);
bool IntersectEllipse3DFace(TEllipse_& ellipse, T3DFace_& face, geo::TPoint3DList& points);

// The intersection snap of the line, circle, arc, ellipse, polyline,
// lightweight polyline and 3D face: the crossings with the candidates of
// result.EList from inx on, offered to the snap with bit 32. The line also
// crosses the entities of a block insert's block.
bool SnapIntersections(TCAD_Entity& self, geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci,
                       TFangResult& result);

}  // namespace velta::cad
