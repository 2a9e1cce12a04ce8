// The 30 x 30 cm anchor plate with four anchors that the plate model's tests
// work their hand values on (cm, kN, kNm).
#pragma once

#include <initializer_list>
#include <utility>

#include "calc/plate/ap2achsig.h"

namespace velta::calc::square_plate {

inline constexpr double kPi = 3.14159265358979323846;

// Anchor diameter 1.2 cm and n = 7 (the default EsdurchEb):
// a = pi/4 * 1.2² * 7 = 7.916813487 cm², own term n * d⁴ / 64 = 0.2268 cm⁴.
inline constexpr double kD = 1.2;
inline const double kA = kPi / 4 * kD * kD * 7.0;
inline const double kOwn = 7.0 * kD * kD * kD * kD / 64;

// A contour through the given points, closed by repeating the first.
inline void AddContour(TAP& ap, std::initializer_list<std::pair<double, double>> points) {
  for (auto [x, y] : points) ap.AddPoint(x, y);
  ap.AddPoint(points.begin()->first, points.begin()->second);
}

// A b x d cm rectangle centred on the origin, counter-clockwise.
inline void AddRectangle(TAP& ap, double b, double d) {
  AddContour(ap, {{-b / 2, d / 2}, {-b / 2, -d / 2}, {b / 2, -d / 2}, {b / 2, d / 2}});
}

// 30 x 30 cm plate centred on the origin, counter-clockwise and closed, with
// four anchors at (+-10, +-10) cm.
inline void SquarePlateFourAnchors(TAP& ap) {
  AddRectangle(ap, 30, 30);
  ap.AddDuebel(-10, 10, kD);
  ap.AddDuebel(10, 10, kD);
  ap.AddDuebel(-10, -10, kD);
  ap.AddDuebel(10, -10, kD);
}

}  // namespace velta::calc::square_plate
