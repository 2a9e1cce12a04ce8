// The verifications on arbitrary input values (including NaN, infinities,
// huge and negative numbers): they either give results or raise a
// calculation error; nothing else escapes and nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "calc/etag/etag_design.h"
#include "calc/frame/calc_error.h"
#include "platform/testing/fuzz_target.h"

namespace {

// Hands out the fuzz input piece by piece without reading past its end. Once the data runs out
// each read gives zero, so short inputs still fill a complete EtagInput.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  // The next value's bytes, 0 when too few are left.
  template <typename T>
  T Next() {
    T v{};
    // A value is read whole or not at all. The leftover bytes stay in place, so a smaller type can
    // still use them afterwards.
    if (static_cast<size_t>(end_ - p_) >= sizeof(T)) {
      // Copying the bytes avoids unaligned access and lets any bit pattern through, including NaN
      // and infinities.
      std::memcpy(&v, p_, sizeof(T));
      p_ += sizeof(T);
    }
    return v;
  }
  double Double() { return Next<double>(); }
  int32_t Int() { return Next<int32_t>(); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::calc;
  Reader r(data, size);
  EtagInput in;
  const uint8_t flags = r.Byte();
  const uint8_t flags2 = r.Byte();
  in.l.bemessungswerte = flags & 1;
  in.m.gerissen = flags & 2;
  in.m.dicht = flags & 4;
  in.p.alternativBetonausbruch = flags & 8;
  in.p.spaltenVI = flags & 16;
  in.p.spaltenFAZ = flags & 32;
  in.p.spaltenVIZ = flags & 64;
  in.p.klemmung = flags & 128;
  in.m.engmaschigeBewehrung = flags2 & 1;
  in.m.geradeBewehrung = flags2 & 2;
  in.m.bewehrungRBO3 = flags2 & 4;
  in.l.optionMaxTragfaehigkeit = flags2 & 8;
  static constexpr int32_t kFire[] = {0, 30, 60, 90, 120, 45};
  // The 45 is deliberately outside the accepted durations and exercises the error path. The
  // modulus must match the number of entries.
  in.m.feuer = kFire[r.Byte() % 6];
  in.g.typ = r.Byte();
  // Gives 0 to 12 anchors, so the empty group is covered too.
  const int anchors = r.Byte() % 13;
  for (int32_t& c : in.g.c) c = r.Int();
  in.g.dicke = r.Int();
  in.g.b1 = r.Int();
  in.g.d1 = r.Int();
  for (int32_t& s : in.g.spacings) s = r.Int();
  const uint8_t valid = r.Byte();
  for (int n = 0; n < 6; ++n) in.g.spacingValid[n] = (valid >> n) & 1;
  in.g.singleAnchor = anchors == 1;
  in.g.langloch = static_cast<uint32_t>(r.Int());
  for (int a = 0; a < anchors; ++a) {
    AnchorData d;
    // Braced initialisers are evaluated from left to right, so the same input always fills the
    // same fields.
    d.pos = {r.Double(), r.Double()};
    for (AnchorLoads& f : d.f) f = {r.Double(), r.Double(), r.Double(), r.Double(), r.Double(), r.Double()};
    const uint8_t adm = r.Byte();
    for (int k = 0; k < 4; ++k) d.admitted[k] = (adm >> k) & 1;
    in.g.anchors.push_back(d);
  }
  for (int i = 0; i < 3; ++i) {
    in.l.qy[i] = r.Double();
    in.l.qz[i] = r.Double();
    in.l.mx[i] = r.Double();
  }
  EtagProduct& p = in.p;
  in.m.fckCube = r.Double();
  in.m.psiBeton = r.Double();
  p.hef = r.Int();
  p.e1 = r.Int();
  p.lf = r.Int();
  // The order of this list is part of the input layout, and changing it gives existing inputs
  // another meaning. Fields left out, such as nrksfi60 and nrkpfi30, keep their zero default.
  for (double* v :
       {&p.nrks,           &p.nrksfi30,    &p.nrksfi120, &p.gammaMs,   &p.gammaMp,   &p.gammaMc,   &p.nrkp,
        &p.nrkpMaxN,       &p.nrkpMind,    &p.mind,      &p.mind2,     &p.scrn,      &p.ccrn,      &p.nrkc0fi30,
        &p.scrsp,          &p.ccrsp,       &p.scrspMaxN, &p.ccrspMaxN, &p.scrspMind, &p.ccrspMind, &p.nrksp0,
        &p.nrksp0MaxN,     &p.nrksp0Mind,  &p.gammaMsp,  &p.vrks,      &p.gammaMsq,  &p.mrks0,     &p.gammaMsqm,
        &p.einspannstelle, &p.durchmesser, &p.alphaM,    &p.k,         &p.gammaMcpq, &p.dnom,      &p.gammaMcq2}) {
    *v = r.Double();
  }
  try {
    DesignResults out;
    EtagDesign design(in, out);
    design.Berechnung();
    // What comes back is finite.
    for (const auto& e : out.ergebnis.Doubles()) {
      // A calculation error is an accepted outcome, but a NaN or infinity among the results is
      // not. The abort makes the fuzzer report it as a crash.
      if (!std::isfinite(e.value)) std::abort();
    }
  } catch (const ECalculationError&) {
  }
  return 0;
}
