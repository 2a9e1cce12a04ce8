/*
 * Checks the form and its view through widget state and simulated clicks, without showing a window
 * in any test. Each test builds a form of its own, while the fixture shares one QApplication among
 * them, because widgets cannot be created without one. The expected button and bar positions
 * repeat the layout arithmetic of the view widget as plain numbers, so a change there has to be
 * made here as well.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/qt/cad_gl_widget.h"
#include "cad/qt/cad_main_form.h"
#include "cad/qt/cad_view_widget.h"

namespace velta::cad {
namespace main_form_test {
namespace {

// QApplication keeps references to argc and argv for its whole life, so they are static like the
// application itself. It is built on the first call and returned again on later ones.
QApplication& App() {
  static int argc = 1;
  static char name[] = "cad_main_form_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class MainForm : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
};

TEST_F(MainForm, SkizzoHasAWhiteViewWithoutBarsOrButtonsAndTheStandardTree) {
  TCADMainForm form;
  EXPECT_EQ(form.objectName(), "CADMainForm");
  EXPECT_EQ(form.windowTitle(), "Skizzo");
  form.ChangeToSkizzo(false, 0);
  ASSERT_NE(form.Document(), nullptr);
  ASSERT_NE(form.View(), nullptr);
  EXPECT_EQ(form.View()->VisibleZoomButtons(), 0);
  EXPECT_FALSE(form.View()->ScrollsVisible());
  // isHidden reports the bar's own flag, so the check means something although the form is never
  // shown.
  EXPECT_TRUE(form.View()->ScrollBarUnten().isHidden());
  EXPECT_EQ(form.View()->ClientAreaColor(), 0x00FFFFFFu);
  TUniversalCADList* tree = form.Document()->FloorList();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->CountOfAllObjects(), 3);
  EXPECT_EQ(form.Document()->CurrentConstruction->Name(), u"Standard");
  EXPECT_EQ(form.Document()->View(), form.Document()->CurrentView());
}

// In two steps the document comes first, without any widget, and keeps
// what is drawn on it when the view is placed later; the view stays hidden
// (no OpenGL context) until its host shows it, and is placed only once.
TEST_F(MainForm, SkizzoInStepsKeepsTheDrawingAndPlacesAHiddenViewOnce) {
  TCADMainForm form;
  TCAD_Document& doc = form.PrepareSkizzo();
  EXPECT_EQ(form.View(), nullptr);
  // The document has a view of its own before any widget exists; form.View() is the widget and is
  // still null.
  ASSERT_NE(doc.View(), nullptr);
  EXPECT_EQ(doc.CurrentConstruction->Name(), u"Standard");
  // Stands for what a host draws between the two steps; it is looked up again after the view is
  // placed.
  TUniversalCADObject* c = doc.CurrentGroup->ChildList()->NewConstruction(u"Gezeichnet");
  form.PlaceSkizzoView(false, 0, 4);
  ASSERT_NE(form.View(), nullptr);
  TCAD_View* view = form.View();
  EXPECT_TRUE(form.View()->isHidden());
  EXPECT_EQ(form.View()->VisibleZoomButtons(), 0);
  EXPECT_FALSE(form.View()->ScrollsVisible());
  EXPECT_EQ(form.View()->ClientAreaColor(), 0x00FFFFFFu);
  // Reads back the requested format; without a context nothing has replaced it yet.
  EXPECT_EQ(form.View()->ClientAreaGL().format().samples(), 4);
  // Getting the same pointer back shows that placing the view did not start a new drawing.
  EXPECT_EQ(doc.FloorList()->SearchObjectByID(c->ID(), false), c);
  EXPECT_EQ(doc.View(), doc.CurrentView());
  // Asks for bars and nine buttons on purpose: the same widget, still without bars, proves that
  // the arguments of a second call are ignored.
  form.PlaceSkizzoView(true, 511);
  EXPECT_EQ(form.View(), view);
  EXPECT_FALSE(form.View()->ScrollsVisible());
}

TEST_F(MainForm, DrawingShowsZoomAllWindowInOutAndScrollBars) {
  TCADMainForm form;
  form.ChangeToDrawing(true);
  EXPECT_EQ(form.View()->VisibleZoomButtons(), 1 + 4 + 8 + 16);
  EXPECT_TRUE(form.View()->ScrollsVisible());
  // Checked after New has run inside ChangeToDrawing, so the flag must have survived it.
  EXPECT_TRUE(form.Document()->ReadOnly);
}

TEST_F(MainForm, ButtonsArePackedFromTheLeftAndTheBarFollowsThem) {
  TCADMainForm form;
  form.ChangeToSkizzo(true, 0);
  TCAD_View& v = *form.View();
  v.SetVisibleZoomButtons(1 + 4 + 32);
  EXPECT_EQ(v.VisibleZoomButtons(), 37);
  EXPECT_EQ(v.Button(0).x(), 0);
  // Hidden button 1 takes up no room, so button 2 moves into the second place.
  EXPECT_EQ(v.Button(2).x(), 15);
  EXPECT_EQ(v.Button(5).x(), 30);
  // Three visible buttons: (3 + 1) * 19 = 76.
  EXPECT_EQ(v.ScrollBarUnten().x(), 76);
}

TEST_F(MainForm, ZoomButtonsDriveTheDocumentsTools) {
  TCADMainForm form;
  form.ChangeToSkizzo(true, 511);
  TCAD_View& v = *form.View();
  const float s = form.Document()->View()->Camera().SceneScale;
  v.Button(3).click();  // zoom in
  // The tolerance is scaled by s, so the check is equally strict at any starting scale.
  EXPECT_NEAR(form.Document()->View()->Camera().SceneScale, s * 1.25, 1e-4 * s);
  v.Button(5).click();  // pan stays down until clicked again
  // ButtonClicked sets this state from the zoom tool, so it shows that the tool itself has taken
  // up panning.
  EXPECT_TRUE(v.Button(5).isChecked());
  v.Button(5).click();
  EXPECT_FALSE(v.Button(5).isChecked());
}

TEST_F(MainForm, DestroyingAFormWithoutDocumentOnlyTakesTheLock) {
  { TCADMainForm form; }
  // The inner scope has destroyed the form by now; the lock can be taken only if the destructor
  // gave it back.
  EXPECT_TRUE(TCAD_Document::GlobalLock().try_lock());
  // Without this, a form destroyed later in the same process would wait forever.
  TCAD_Document::GlobalLock().unlock();
}

TEST_F(MainForm, ViewAsksForOpenGl21CompatibilityWithDepthAndStencil) {
  // ViewFormat is static, so the request is tested without widget or context, not what a driver
  // grants.
  const QSurfaceFormat f = TCadGLWidget::ViewFormat();
  EXPECT_EQ(f.majorVersion(), 2);
  EXPECT_EQ(f.minorVersion(), 1);
  EXPECT_EQ(f.profile(), QSurfaceFormat::CompatibilityProfile);
  EXPECT_EQ(f.depthBufferSize(), 24);
  EXPECT_EQ(f.stencilBufferSize(), 8);
}

}  // namespace
}  // namespace main_form_test
}  // namespace velta::cad
