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

// The intersection snap of the line, circle, arc, ellipse and lightweight
// polyline: the crossings with the candidates of result.EList from inx on,
// offered to the snap with bit 32.
bool SnapIntersections(TCAD_Entity& self, geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci,
                       TFangResult& result);

}  // namespace velta::cad
