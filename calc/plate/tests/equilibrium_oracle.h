// An equilibrium solver of the cracked anchor-plate section, written for the
// tests apart from the plate model, to check the model's results against.
//
// The section is the one of the plate model: the contact area (a polygon),
// the anchors as steel areas turned into concrete by n = Es / Eb,
// a_i = pi/4 d_i² n, every anchor counted on either side of the axis, each
// with its own second moment n d_i⁴ / 64 (about both axes, without pi). Its
// state is a stress plane
//   s(x, y) = c0 + c1 x + c2 y   (kN/cm², tension positive; x, y in cm),
// the concrete carries min(s, 0) over the contact area and anchor i the force
// a_i s(x_i, y_i). The state in equilibrium with N (kN, acting at the point
// p) and the moments My, Mz (kNm) is the minimum of the section's energy
//   E(s) = 1/2 ∫ min(s, 0)² dA + 1/2 Σ a_i s_i² + 1/2 Σ own_i (c1² + c2²)
//          - (N c0 + Fx c1 + Fy c2),
//   Fx = N p.x - 100 Mz,  Fy = N p.y + 100 My
// (a moment My > 0 pulls at y > 0, Mz > 0 at x < 0): its gradient is the
// difference of the section's resultants (∫ s dA + Σ a_i s_i, and the same
// weighted by x and by y) and the loads. E is convex and, with one anchor,
// strictly so, so the equilibrium is unique; it is found by Newton's method
// with a step that never lets E grow. The integrals over the compression zone
// (the contact area where s <= 0, cut off by the straight zero line) are
// exact: the zone is split into triangles from its first corner, on which
// the rule of the three edge midpoints integrates every quadratic exactly.
//
// The result: the anchors' tension forces max(0, a_i s_i) and the resultant
// of the compression (Σ tension forces - N), in kN.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velta::calc::equilibrium_oracle {

struct Point {
  double x = 0, y = 0;
};

struct Anchor {
  double x = 0, y = 0, d = 0;  // cm
};

struct Section {
  std::vector<Point> contour;  // the contact area; a repeated first point is allowed
  std::vector<Anchor> anchors;
  double n = 7;  // Es / Eb
};

struct Loads {
  double N = 0;   // kN, tension positive
  Point p;        // the load point where N acts, cm (an input of the case)
  double My = 0;  // kNm
  double Mz = 0;  // kNm
};

struct Solution {
  bool converged = false;
  int steps = 0;
  std::array<double, 3> stress{};  // c0, c1, c2
  std::vector<double> force;       // tension of each anchor, kN
  double compression = 0;          // Σ force - N, kN
  double zone_area = 0;            // cm²
  Point zone_resultant;            // where the compression of the concrete acts
};

using Mat3 = std::array<std::array<double, 3>, 3>;
using Vec3 = std::array<double, 3>;

inline double StressAt(const Vec3& s, double x, double y) { return s[0] + s[1] * x + s[2] * y; }

// The contour without a repeated first point.
inline std::vector<Point> OpenContour(const std::vector<Point>& c) {
  std::vector<Point> v = c;
  if (v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y) v.pop_back();
  return v;
}

// The part of the polygon where s <= 0.
inline std::vector<Point> Zone(const std::vector<Point>& poly, const Vec3& s) {
  std::vector<Point> out;
  const size_t k = poly.size();
  for (size_t i = 0; i < k; ++i) {
    const Point& p = poly[i];
    const Point& q = poly[(i + 1) % k];
    const double hp = StressAt(s, p.x, p.y), hq = StressAt(s, q.x, q.y);
    if (hp <= 0) out.push_back(p);
    if ((hp <= 0) != (hq <= 0)) {
      const double t = hp / (hp - hq);
      out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  return out;
}

// ∫ f f^T dA over the polygon with f = (1, x, y): triangles from the first
// corner, each integrated by its three edge midpoints (signed areas).
inline Mat3 ZoneMoments(const std::vector<Point>& z) {
  Mat3 m{};
  for (size_t i = 1; i + 1 < z.size(); ++i) {
    const Point a = z[0], b = z[i], c = z[i + 1];
    const double area = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    const Point mids[3] = {
        {(a.x + b.x) / 2, (a.y + b.y) / 2}, {(b.x + c.x) / 2, (b.y + c.y) / 2}, {(c.x + a.x) / 2, (c.y + a.y) / 2}};
    for (const Point& q : mids) {
      const double f[3] = {1, q.x, q.y};
      for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) m[r][col] += area / 3 * f[r] * f[col];
      }
    }
  }
  return m;
}

inline bool Solve3(Mat3 a, Vec3 b, Vec3& x) {
  for (int c = 0; c < 3; ++c) {
    int piv = c;
    for (int r = c + 1; r < 3; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    }
    if (!(std::fabs(a[piv][c]) > 0)) return false;
    std::swap(a[c], a[piv]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < 3; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 3; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int c = 2; c >= 0; --c) {
    double v = b[c];
    for (int k = c + 1; k < 3; ++k) v -= a[c][k] * x[k];
    x[c] = v / a[c][c];
  }
  return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

class Solver {
 public:
  Solver(const Section& sec, const Loads& loads) : poly_(OpenContour(sec.contour)), sec_(sec) {
    const double pi = 3.14159265358979323846;
    for (const Anchor& an : sec.anchors) {
      const double a = pi / 4 * an.d * an.d * sec.n;
      const double own = sec.n * an.d * an.d * an.d * an.d / 64;
      const double f[3] = {1, an.x, an.y};
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) anchors_[r][c] += a * f[r] * f[c];
      }
      anchors_[1][1] += own;
      anchors_[2][2] += own;
      area_.push_back(a);
    }
    load_ = {loads.N, loads.N * loads.p.x - 100 * loads.Mz, loads.N * loads.p.y + 100 * loads.My};
    double size = 1;
    for (const Point& p : poly_) size = std::max(size, std::hypot(p.x, p.y));
    for (const Anchor& an : sec.anchors) size = std::max(size, std::hypot(an.x, an.y));
    size_ = size;
  }

  // The section's stiffness with the zone of s, and the gradient of E at s.
  Mat3 Stiffness(const Vec3& s) const {
    const Mat3 z = ZoneMoments(Zone(poly_, s));
    Mat3 k = anchors_;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) k[r][c] += z[r][c];
    }
    return k;
  }
  Vec3 Gradient(const Vec3& s) const {
    const Mat3 k = Stiffness(s);
    Vec3 g{};
    for (int r = 0; r < 3; ++r) g[r] = k[r][0] * s[0] + k[r][1] * s[1] + k[r][2] * s[2] - load_[r];
    return g;
  }
  double Energy(const Vec3& s) const {
    const Mat3 k = Stiffness(s);
    double e = 0;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) e += 0.5 * s[r] * k[r][c] * s[c];
      e -= load_[r] * s[r];
    }
    return e;
  }
  // The gradient against the size of the loads: the force residual and the
  // moment residuals over the size of the section.
  double Residual(const Vec3& g) const {
    const double scale = std::fabs(load_[0]) + (std::fabs(load_[1]) + std::fabs(load_[2])) / size_ + 1e-9;
    return std::max({std::fabs(g[0]), std::fabs(g[1]) / size_, std::fabs(g[2]) / size_}) / scale;
  }

  Solution Run() const {
    Solution sol;
    // Start: the whole contact area pressed or pulled alike.
    Vec3 s{};
    if (!Solve3(Stiffness({0, 0, 0}), load_, s)) return sol;
    for (sol.steps = 0; sol.steps < 200; ++sol.steps) {
      const Vec3 g = Gradient(s);
      if (Residual(g) < 1e-11) {
        sol.converged = true;
        break;
      }
      Vec3 step{};
      if (!Solve3(Stiffness(s), {-g[0], -g[1], -g[2]}, step)) break;
      const double slope = g[0] * step[0] + g[1] * step[1] + g[2] * step[2];
      const double e0 = Energy(s);
      double t = 1;
      Vec3 next{};
      for (;;) {
        for (int r = 0; r < 3; ++r) next[r] = s[r] + t * step[r];
        if (Energy(next) <= e0 + 1e-4 * t * slope) break;
        // Next to the minimum the energy changes below its own rounding;
        // a whole step that halves the residual is taken there.
        if (t == 1 && Residual(Gradient(next)) < 0.5 * Residual(g)) break;
        if (t < 1e-12) return sol;
        t /= 2;
      }
      s = next;
    }
    sol.stress = s;
    double sum = 0;
    for (size_t i = 0; i < sec_.anchors.size(); ++i) {
      const double f = area_[i] * StressAt(s, sec_.anchors[i].x, sec_.anchors[i].y);
      sol.force.push_back(f > 0 ? f : 0.0);
      sum += sol.force.back();
    }
    sol.compression = sum - load_[0];
    const Mat3 z = ZoneMoments(Zone(poly_, s));
    sol.zone_area = z[0][0];
    const double c = z[0][0] * s[0] + z[0][1] * s[1] + z[0][2] * s[2];
    if (c < 0) {
      sol.zone_resultant = {(z[1][0] * s[0] + z[1][1] * s[1] + z[1][2] * s[2]) / c,
                            (z[2][0] * s[0] + z[2][1] * s[1] + z[2][2] * s[2]) / c};
    }
    return sol;
  }

 private:
  std::vector<Point> poly_;
  const Section& sec_;
  Mat3 anchors_{};
  std::vector<double> area_;
  Vec3 load_{};
  double size_ = 1;
};

inline Solution Solve(const Section& sec, const Loads& loads) { return Solver(sec, loads).Run(); }

// Whether the point lies in the polygon or within tol of its border.
inline bool InsidePolygon(const std::vector<Point>& contour, Point p, double tol) {
  const std::vector<Point> v = OpenContour(contour);
  bool in = false;
  double dmin = 1e300;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    const Point a = v[j], b = v[i];
    if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x) in = !in;
    const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
    double t = len2 > 0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    dmin = std::min(dmin, std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey));
  }
  return in || dmin <= tol;
}

}  // namespace velta::calc::equilibrium_oracle
