// The real QOpenGLWidget path: needs an X display (the test script runs
// CTest under Xvfb when there is none).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/document/cad_tools.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/text.h"
#include "cad/qt/cad_gl_widget.h"
#include "cad/qt/cad_main_form.h"
#include "cad/qt/cad_view_widget.h"
#include "cad/render/frame_cache.h"
#include "cad/render/scene_renderer.h"
#include "cad/render/tests/fastening_scene.h"

namespace velta::cad {
namespace widget_xvfb_test {
namespace {

int CountNonWhite(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) ++n;
  return n;
}

int CountDiffering(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

bool HasPlateColour(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.blue() > 60 && c.blue() > c.red() + 40 && c.blue() > c.green() + 40) return true;
    }
  return false;
}

// Each test on the X display with an application of its own.
class ViewWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display != nullptr && *display != 0) << "needs an X display: run under xvfb-run";
    static int argc = 1;
    static char name[] = "cad_widget_xvfb_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

TEST_F(ViewWidget, WindowDrawsTheSceneLikeTheHeadlessPictureAndSurvivesANewContext) {
  auto form = std::make_unique<TCADMainForm>();
  form->ChangeToSkizzo(false, 0);
  TCAD_Document& doc = *form->Document();
  scene::Build(doc);
  form->resize(320, 240);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  TCadGLWidget& gl = form->View()->ClientAreaGL();
  ASSERT_EQ(gl.width(), 320);
  scene::SetPerspective(*doc.View());
  doc.ZoomTool().Zoom_Alles();
  const QImage frame = gl.grabFramebuffer();
  ASSERT_FALSE(frame.isNull());
  EXPECT_GT(CountNonWhite(frame), 2000) << "the frame is blank";
  EXPECT_TRUE(HasPlateColour(frame));
  EXPECT_EQ(gl.FramesWithErrors(), 0);
  EXPECT_EQ(gl.ContextsSeen(), 1);

  // The same picture headless.
  const headless::RgbaImage pic = TCadGLWidget::TakePicture(doc, frame.width(), frame.height());
  int differing = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const QColor a = frame.pixelColor(x, y);
      const headless::Rgba b = pic.At(x, y);
      if (std::abs(a.red() - b.r) > 8 || std::abs(a.green() - b.g) > 8 || std::abs(a.blue() - b.b) > 8) ++differing;
    }
  EXPECT_LT(differing, frame.width() * frame.height() / 100) << differing << " pixels differ";

  // Painted again without a change, the window copies its kept frame.
  const QImage copied = gl.grabFramebuffer();
  ASSERT_NE(gl.FrameCache(), nullptr);
  EXPECT_TRUE(gl.FrameCache()->Usable());
  EXPECT_TRUE(gl.FrameCache()->LastFrameCopied());
  EXPECT_EQ(copied, frame);
  // A zoom draws it again.
  doc.View()->Zoom(1.5);
  const QImage zoomed = gl.grabFramebuffer();
  EXPECT_FALSE(gl.FrameCache()->LastFrameCopied());
  EXPECT_NE(zoomed, frame);

  // Into another window: Qt gives the widget a new context and every list
  // is compiled again there.
  QWidget other;
  other.resize(320, 240);
  form->setParent(&other);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  form->show();
  const QImage again = gl.grabFramebuffer();
  EXPECT_TRUE(HasPlateColour(again));
  EXPECT_EQ(gl.ContextsSeen(), 2);
  EXPECT_EQ(gl.FramesWithErrors(), 0);
  form.reset();
}

// The program's design view has 4 samples: there, too, a paint without a
// change copies the kept frame, and a change of colour, visibility, size or
// camera draws it again.
// The test scene in a shown 320 x 240 view with `samples` per pixel, seen
// in perspective and zoomed to all.
std::unique_ptr<TCADMainForm> ShownScene(int samples, std::vector<int32_t>* ids = nullptr) {
  auto form = std::make_unique<TCADMainForm>();
  TCAD_Document& doc = form->PrepareSkizzo();
  scene::Build(doc, ids);
  form->PlaceSkizzoView(false, 0, samples);
  // Asked for; once made, the format is the context's (without samples).
  if (samples > 0) {
    EXPECT_EQ(form->View()->ClientAreaGL().format().samples(), samples);
  }
  form->View()->show();
  form->resize(320, 240);
  form->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  scene::SetPerspective(*doc.View());
  doc.ZoomTool().Zoom_Alles();
  return form;
}

TEST_F(ViewWidget, AFourSampleViewCopiesItsKeptFrameAndDrawsEveryChange) {
  std::vector<int32_t> ids;
  auto form = ShownScene(4, &ids);
  TCAD_Document& doc = *form->Document();
  TCadGLWidget& gl = form->View()->ClientAreaGL();
  const QImage drawn = gl.grabFramebuffer();
  ASSERT_TRUE(HasPlateColour(drawn));
  const QImage copied = gl.grabFramebuffer();
  ASSERT_NE(gl.FrameCache(), nullptr);
  EXPECT_TRUE(gl.FrameCache()->Usable());
  EXPECT_TRUE(gl.FrameCache()->LastFrameCopied());
  EXPECT_EQ(copied, drawn);

  TUniversalCADObject* plate = doc.FloorList()->SearchObjectByID(ids[0], false);
  ASSERT_NE(plate, nullptr);
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"an entity's colour", [&] { plate->Entities()->GetEntity(0)->SetColIndex(1); }},
      {"a construction hidden", [&] { doc.FloorList()->SearchObjectByID(ids[1], false)->SetVisible(false); }},
      {"a turn of the camera", [&] { doc.View()->RotateAxis(TArtRotation::rotZ, 5); }},
      {"the size", [&] { form->resize(300, 240); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const QImage before = gl.grabFramebuffer();
    gl.grabFramebuffer();
    ASSERT_TRUE(gl.FrameCache()->LastFrameCopied());
    const uint64_t drawn_before = gl.FrameCache()->FramesDrawn();
    c.change();
    // The change may paint from the event loop already; either way it is drawn.
    QApplication::processEvents();
    const QImage after = gl.grabFramebuffer();
    EXPECT_GT(gl.FrameCache()->FramesDrawn(), drawn_before);
    EXPECT_NE(after, before);
    EXPECT_EQ(gl.grabFramebuffer(), after);
    EXPECT_TRUE(gl.FrameCache()->LastFrameCopied());
  }
  EXPECT_EQ(gl.FramesWithErrors(), 0);
  form.reset();
}

// A window shows a view's picture before the view has its context; the
// view must then show the same pixels, or the picture flickers into the frame.
TEST_F(ViewWidget, AFramePictureIsTheFrameTheViewShows) {
  for (const int samples : {4, 0}) {
    SCOPED_TRACE(samples);
    auto form = ShownScene(samples);
    TCAD_Document& doc = *form->Document();
    TCadGLWidget& gl = form->View()->ClientAreaGL();
    // Texts as the program's drawings have them (multi-line, on a slant),
    // and an extruded one: the view draws them from what it keeps, the
    // picture directly.
    const QImage without = TCadGLWidget::FramePicture(doc, gl.size(), samples, gl.ClientAreaColor());
    TCAD_EntityList* texts = doc.CurrentGroup->ChildList()->NewConstruction(u"Texte")->Entities();
    texts->AddMText(1, 1, 0, geo::ZAxis3D, 0, 20, {-200, -40, 15}, {-200, -40, 15}, u"N = 12.5 kN\\Pc = 150 mm", u"",
                    40, 1, 0, 0, 0, 0, 1, 0, 0);
    texts->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {-90, 20, 15}, {0, 0, 0}, u"M12", u"", 60, 1, 0, 0, 0, 0)
        ->SetTextExtrusion(10);
    gl.InvalidateFrame();
    const QImage picture = TCadGLWidget::FramePicture(doc, gl.size(), samples, gl.ClientAreaColor());
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(CountDiffering(picture, without), 300) << "the texts are not drawn";
    ASSERT_EQ(picture.size(), gl.size());
    EXPECT_TRUE(HasPlateColour(picture));
    // Made in a context of its own: the view's context and lists are untouched.
    const QImage frame = gl.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture, frame);
    EXPECT_EQ(gl.ContextsSeen(), 1);
    EXPECT_EQ(gl.FramesWithErrors(), 0);
    // The view draws again, as after a change: still the picture's pixels.
    gl.InvalidateFrame();
    EXPECT_EQ(gl.grabFramebuffer().convertToFormat(QImage::Format_RGB32), picture);
    // The same pixels from a context made ready on another thread, as the
    // program makes one while its window is built: the small frame drawn
    // there first leaves nothing behind, and neither does a picture for the
    // next one.
    QThread* gui = QThread::currentThread();
    std::unique_ptr<TPictureContext> ready;
    std::thread([&] {
      ready = TPictureContext::Create();
      if (ready != nullptr && ready->Prepare(samples)) {
        ready->HandTo(gui);
      } else {
        ready.reset();
      }
    }).join();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(TCadGLWidget::FramePicture(doc, gl.size(), samples, gl.ClientAreaColor(), ready.get()), picture);
    EXPECT_EQ(TCadGLWidget::FramePicture(doc, gl.size(), samples, gl.ClientAreaColor(), ready.get()), picture);
    EXPECT_EQ(gl.ContextsSeen(), 1);
  }
  // No picture of nothing.
  auto empty = std::make_unique<TCADMainForm>();
  EXPECT_TRUE(TCadGLWidget::FramePicture(empty->PrepareSkizzo(), QSize(0, 10), 4, 0x00FFFFFF).isNull());
}

}  // namespace
}  // namespace widget_xvfb_test
}  // namespace velta::cad
