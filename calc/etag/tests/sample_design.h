// Sample values shared by the tests and the benchmarks: the anchor of the
// hand calculations and a plate set-up for parameter lists built in code.
#pragma once

#include "calc/etag/etag_design.h"
#include "design/params/param_list.h"

namespace velta::calc {

// A sample anchor: h_ef 100, s_cr,N 300, c_cr,N 150, N_Rk,s 50 kN,
// N_Rk,p 20 kN, V_Rk,s 30 kN, M0_Rk,s 60 N·m, k = 2, d = d_nom = 12, l_f 100.
inline EtagProduct SampleProduct() {
  EtagProduct p;
  p.hef = 100;
  p.scrn = 300;
  p.ccrn = 150;
  p.nrks = 50;
  p.gammaMs = 1.5;
  p.nrkp = 20;
  p.nrkpMind = 16;
  p.gammaMp = 1.5;
  p.gammaMc = 1.5;
  p.mind = 200;
  p.mind2 = 80;
  p.scrsp = 400;
  p.ccrsp = 200;
  p.gammaMsp = 1.5;
  p.vrks = 30;
  p.gammaMsq = 1.25;
  p.mrks0 = 60;
  p.gammaMsqm = 1.25;
  p.einspannstelle = 0.5;
  p.durchmesser = 12;
  p.alphaM = 2;
  p.k = 2;
  p.gammaMcpq = 1.5;
  p.dnom = 12;
  p.lf = 100;
  p.gammaMcq2 = 1.5;
  return p;
}

// The sample anchor's values into the anchor item of a parameter list.
inline void WriteSampleProduct(design::DLLDatenstruktur::TDuebelList& d) {
  const EtagProduct p = SampleProduct();
  d.Sethef(p.hef);
  d.SetScrn(p.scrn);
  d.SetCcrn(p.ccrn);
  d.SetNrks(p.nrks);
  d.SetGammaMs(p.gammaMs);
  d.SetNrkp(p.nrkp);
  d.SetNrkp_mind(p.nrkpMind);
  d.SetGammaMp(p.gammaMp);
  d.SetGammaMc(p.gammaMc);
  d.Setmind(p.mind);
  d.Setmind2(p.mind2);
  d.SetScrsp(p.scrsp);
  d.SetCcrsp(p.ccrsp);
  d.SetGammaMsp(p.gammaMsp);
  d.SetVrks(p.vrks);
  d.SetGammamsq(p.gammaMsq);
  d.SetMrks0(p.mrks0);
  d.SetGammamsqm(p.gammaMsqm);
  d.Sete1(p.e1);
  d.SetEinspannstelle(p.einspannstelle);
  d.SetDurchmesser(p.durchmesser);
  d.SetalphaM(p.alphaM);
  d.Setk(p.k);
  d.SetGammamcpq(p.gammaMcpq);
  d.Setdnom(p.dnom);
  d.Setlf(p.lf);
  d.SetGammamcq2(p.gammaMcq2);
}

// Plate b x d with the anchor pattern typ: spacings b1 and d1, the same rim
// on both sides of each direction.
inline void SetPlate(design::DLLDatenstruktur::TGeometrie& g, int32_t typ, int32_t b, int32_t d, int32_t b1,
                     int32_t rimB, int32_t d1, int32_t rimD) {
  g.SetTyp(typ);
  g.Setb(b);
  g.Setd(d);
  g.Setb1(b1);
  g.Setb2(rimB);
  g.Setb3(rimB);
  g.Setd1(d1);
  g.Setd2(rimD);
  g.Setd3(rimD);
}

}  // namespace velta::calc
