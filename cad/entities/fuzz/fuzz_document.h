// The drawing the block fuzz targets read into: one per process, made at
// the first input and kept to the end (its blocks are what the targets
// check against).
#pragma once

#include "cad/document/cad_document.h"

namespace velta::cad::fuzz {

inline TCAD_Document& FuzzDocument() {
  static TCAD_Document* doc = [] {
    auto* d = new TCAD_Document();
    d->New(true);
    return d;
  }();
  return *doc;
}

}  // namespace velta::cad::fuzz
