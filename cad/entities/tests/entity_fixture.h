// A document with its standard tables and one entity list, for the entity
// tests.
#pragma once

#include <gtest/gtest.h>

#include "cad/document/cad_document.h"
#include "cad/entities/circle.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/line.h"
#include "cad/entities/point.h"

namespace velta::cad::testing {

class EntityFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fills the tables before the list is made, since new entities take their layer, line type and
    // colour from the document.
    doc.New(true);
    list = std::make_unique<TCAD_EntityList>(&doc, TEntityListType::eltStandard);
  }
  // The third argument, 0, makes the line visible; the list owns the returned entity.
  TLine_* Line(const geo::TPoint3D& a, const geo::TPoint3D& b, double thickness = 0) {
    return list->AddLine(1, 1.0, 0, geo::ZAxis3D, thickness, a, b);
  }
  TCircle_* Circle(const geo::TPoint3D& c, double r, double thickness = 0) {
    return list->AddCircle(1, 1.0, 0, geo::ZAxis3D, thickness, 0, c, r);
  }
  TCAD_Document doc;
  // Declared after doc and so destroyed first: entities give back palette entries that belong to
  // the document.
  std::unique_ptr<TCAD_EntityList> list;
};

}  // namespace velta::cad::testing
