// Stored pictures of the fastening drawing as the report draws it: plan,
// front and perspective of a small design snapshot filled by hand, with its
// design loads and with characteristic loads. The pictures are rendered
// through the headless context and compared so that the rasteriser's
// rounding passes and a change of what is drawn (walls, textures, labels,
// symbols) fails.
//
// After a change that is meant to alter the pictures, regenerate them with
// VELTA_UPDATE_PICTURES=1 set for this test and look at every one before
// committing it.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/design_view/grafik_ausdruck.h"
#include "app/drawing/fastening_drawing.h"
#include "app_fixture.h"
#include "cad/headless/headless_context.h"
#include "cad/headless/rgba_image.h"
#include "design/model/design_snapshot.h"
#include "design/model/input_transfer.h"
#include "objectstore/universal_object.h"
#include "tests/integration/app/load_labels.h"

namespace velta::app {
namespace drawing_pictures_test {
namespace {

using cad::headless::Rgba;
using cad::headless::RgbaImage;

constexpr int kBreite = 360;
constexpr int kHoehe = 270;
// Channel tolerance and edge shift that Mesa's rounding stays within; a
// handful of pixels of antialiased glyph edges may differ further.
constexpr int kToleranz = 24;
constexpr int kVersatz = 1;
constexpr int64_t kErlaubt = 12;

std::filesystem::path Gespeichert(const std::string& name) {
  return std::filesystem::path(VELTA_DRAWING_PICTURES) / (name + ".png");
}

RgbaImage AlsRgba(const QImage& bild) {
  const QImage rgb = bild.convertToFormat(QImage::Format_RGB32);
  RgbaImage r(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      r.Set(x, y,
            Rgba{static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)), static_cast<uint8_t>(qBlue(p)), 255});
    }
  }
  return r;
}

void VergleicheMitGespeichertem(const RgbaImage& bild, const std::string& name) {
  const std::filesystem::path datei = Gespeichert(name);
  const char* update = std::getenv("VELTA_UPDATE_PICTURES");
  if (update != nullptr && std::string(update) == "1") {
    bild.SavePng(datei);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(datei)) << "no stored picture " << datei;
  const std::string meldung =
      cad::headless::CompareWithPicturesShifted(bild, RgbaImage::LoadPng(datei), kToleranz, kVersatz, kErlaubt, name);
  EXPECT_TRUE(meldung.empty()) << meldung;
}

// A plate of 300 x 200 x 20 mm on a member 160 mm thick with four anchors
// M12 (spacings 200 and 100 mm), the last in a horizontal slotted hole, an
// HEA-like profile section of 100 x 96 mm on the plate, the upper edge 120 mm
// and the left edge 90 mm beyond the anchors; design loads N = 5 kN,
// Vx = 2 kN and Mz = 0.3 kNm.
class DrawingPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureApplication();
    design::TEingabe e = werte_.SchreibeEingabe();
    e.SetAnkerplattenBreite(300);
    e.SetAnkerplattenLaenge(200);
    e.SetAnkerplattenDicke(20);
    e.Seth(160);
    e.SetDuebelGruppenTyp(design::dg_4);
    e.Setsx(200);
    e.Setsy(100);
    e.SetRandOben(true);
    e.Setc_oben(120);
    e.SetRandLinks(true);
    e.Setc_links(90);
    e.SetProfilTyp(design::pf_HEA);
    e.SetProfilHoehe(96);
    e.SetProfilBreite(100);
    e.SetProfilDicke(8);
    werte_.SetAnkerplattenPunkte(design::BerechneAnkerplattenPunkte(e));
    werte_.SetLast('d', 0, 5000);
    werte_.SetLast('d', 1, 2000);
    werte_.SetLast('d', 5, 300000);
    werte_.SetAnker({{{-100, -50}, 2500, 500, design::lr_Keine},
                     {{100, -50}, 2500, 500, design::lr_Keine},
                     {{-100, 50}, 0, 500, design::lr_Keine},
                     {{100, 50}, 0, 500, design::lr_h}});
    design::TDuebel d(&duebel_);
    d.SetDouble(design::DuebelId::d, 12);
    werte_.SetDuebel(d);
  }

  // Characteristic loads: G: N = 4 kN, Q: N = 2 kN, Vy = 1 kN, Mx = 0.2 kNm.
  design::DesignSnapshot Charakteristisch() {
    design::DesignSnapshotBuilder b = werte_;
    b.SchreibeEingabe().SetLastArt(design::laCharakteristisch);
    b.SetLast('g', 0, 4000);
    b.SetLast('q', 0, 2000);
    b.SetLast('q', 2, 1000);
    b.SetLast('q', 3, 200000);
    return std::move(b).Build();
  }

  RgbaImage Bild(const design::DesignSnapshot& s, TGrafikAnsicht a, TGrafikModus m) {
    return AlsRgba(GrafikAusdruckBild(s, a, m, QSize(kBreite, kHoehe), 7u));
  }

  store::TUniversalObject duebel_;
  design::DesignSnapshotBuilder werte_;
};

TEST_F(DrawingPictures, PlanFrontAndPerspectiveWithTheirChains) {
  struct Fall {
    const char* name;
    TGrafikAnsicht ansicht;
  } faelle[] = {{"drawing_plan", TGrafikAnsicht::gaOben},
                {"drawing_front", TGrafikAnsicht::gaVorn},
                {"drawing_3d", TGrafikAnsicht::ga3D}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    VergleicheMitGespeichertem(Bild(werte_.Snapshot(), f.ansicht, TGrafikModus::gmGeometrie), f.name);
  }
}

TEST_F(DrawingPictures, DesignAndCharacteristicLoads) {
  const design::DesignSnapshot charakteristisch = Charakteristisch();
  struct Fall {
    const char* name;
    const design::DesignSnapshot* werte;
    TGrafikAnsicht ansicht;
  } faelle[] = {{"drawing_3d_design_loads", &werte_.Snapshot(), TGrafikAnsicht::ga3D},
                {"drawing_front_design_loads", &werte_.Snapshot(), TGrafikAnsicht::gaVorn},
                {"drawing_3d_characteristic_loads", &charakteristisch, TGrafikAnsicht::ga3D},
                {"drawing_plan_characteristic_loads", &charakteristisch, TGrafikAnsicht::gaOben}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const RgbaImage bild = Bild(*f.werte, f.ansicht, TGrafikModus::gmLast);
    // Whatever is stored: a picture whose labels cannot be read (a label
    // without its number) fails, and is never written as the reference.
    RgbaImage eigenes(1, 1);
    const auto labels = load_labels::LastBeschriftungen(*f.werte, f.ansicht, QSize(kBreite, kHoehe), eigenes);
    EXPECT_FALSE(labels.empty());
    const std::vector<std::string> unleserlich = load_labels::Unleserlich(bild, labels);
    for (const std::string& u : unleserlich) ADD_FAILURE() << u;
    if (!unleserlich.empty()) continue;
    VergleicheMitGespeichertem(bild, f.name);
  }
}

}  // namespace
}  // namespace drawing_pictures_test
}  // namespace velta::app
