// The design views in the main window on a real display (Xvfb), with their
// OpenGL areas: grabbed to PNG files kept with the test output
// (build/test-output/screenshots/design_view_*.png) and checked on the
// frames OpenGL drew.
//   - Right after start-up the 3D view is drawn and fitted, before any input,
//     and stays fitted after the first change of a load.
//   - From the window's first picture on, the 3D view's place shows its
//     drawing, and the view, once shown, the same pixels; a window resized
//     while it fades in shows no picture of the old size.
//   - In each of the four languages, at the window's smallest size with the
//     anchor panel open, the 3D view and the plan and front views show every
//     load (design loads, then permanent and variable loads, each with the
//     shears and moments positive and negative), every dimension text and
//     the member whole: nothing drawn touches a view's edge, and no label
//     lies on the member or its chains.
//   - In each of the four languages, with the window at 1024 x 768 and at
//     1280 x 1024, every text of the 3D, plan and front views is at least
//     kMindestTexthoehePx high on screen and upright, and the axis cross
//     covers no dimension chain (design_view_readable_*.png).
//   - In each of the four languages with its regional number format, at
//     1024 x 768 and 1280 x 1024, for a member 2000 mm thick under 4 and
//     12 anchors: every text of the 3D, plan and front views is wholly
//     visible, clear of the others and next to what it labels
//     (texts_as_rendered.h), and the not-to-scale legend stands on no part
//     of the drawing (design_view_texts_*.png).
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QOpenGLWidget>
#include <QPainter>
#include <QScreen>
#include <QTreeWidget>
#include <QWindow>

#include <array>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "app/design_view/form_grafik.h"
#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/form_geometrie.h"
#include "app/main/sortable_list.h"
#include "app/main/utilisation_panel.h"
#include "app/widgets/number_edit.h"
#include "app_fixture.h"
#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/qt/cad_gl_widget.h"
#include "cad/qt/cad_main_form.h"
#include "cad/qt/cad_view_widget.h"
#include "platform/registry_helpers.h"
#include "tests/integration/app/drawing_on_screen.h"
#include "tests/integration/app/texts_as_rendered.h"
#include "tests/integration/app/wait_while_working.h"

namespace velta::app {
namespace design_view_screenshot_test {
namespace {

class DesignViewShots : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
    }
    MainWindowTest::SetUp();
    QDir().mkpath(QStringLiteral(VELTA_SCREENSHOT_DIR));
  }

  // Handles events until the condition holds, for as long as the program
  // gets on with its work.
  static bool Warte(const std::function<bool()>& bedingung) { return testing::WaitWhileWorking(bedingung); }

  static cad::TCadGLWidget* GL(TFormGrafik& v) {
    if (!v.HatAnsicht()) return nullptr;
    return &v.CADMainForm()->View()->ClientAreaGL();
  }

  // Waits until the view has its OpenGL area and has drawn a frame since
  // `nach` frames, then returns what OpenGL drew (no widget over it).
  // Switches to the 3D view or to the two 2D views and answers the views
  // shown, with the frames each had drawn so far.
  std::vector<TFormGrafik*> ZeigeAnsicht(bool raum, std::vector<int>& frames) {
    if (raum) {
      W().SetAnsicht3D();
    } else {
      W().SetAnsicht2D();
    }
    QApplication::processEvents();
    std::vector<TFormGrafik*> views{W().GrafikTop()};
    if (!raum) views.push_back(W().GrafikBottom());
    frames.clear();
    for (TFormGrafik* v : views) frames.push_back(GL(*v) ? GL(*v)->FramesDrawn() : 0);
    return views;
  }

  // The 3D view, then the two 2D views: each view shown, with the next frame
  // it drew, to `pruefe`; after each of the two, `danach` (3D or not).
  void JedeAnsicht(const std::function<void(TFormGrafik& v, const QImage& bild)>& pruefe,
                   const std::function<void(bool raum)>& danach) {
    for (const bool raum : {true, false}) {
      SCOPED_TRACE(raum ? "3D" : "2D");
      std::vector<int> frames;
      const std::vector<TFormGrafik*> views = ZeigeAnsicht(raum, frames);
      for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(views[i]->objectName().toStdString());
        const QImage bild = Bild(*views[i], frames[i] > 0 ? frames[i] - 1 : 0);
        ASSERT_FALSE(bild.isNull());
        pruefe(*views[i], bild);
      }
      QApplication::processEvents();
      danach(raum);
    }
  }

  QImage Bild(TFormGrafik& v, int nach = 0) {
    const bool ok = Warte([&] { return GL(v) != nullptr && GL(v)->FramesDrawn() > nach; });
    EXPECT_TRUE(ok) << v.objectName().toStdString() << ": no frame drawn";
    if (!ok) return {};
    return GL(v)->grabFramebuffer();
  }

  // Types a value into a page's edit and commits it, as the user does.
  static void Tippe(NumberEdit* edit, const char* text) {
    edit->setText(QString::fromLatin1(text));
    emit edit->editingFinished();
    QApplication::processEvents();
  }

  // The axes of the design's anchors at the top of their shafts: what the
  // anchors' numbers label.
  static std::vector<geo::TPoint3D> AnkerAchsen(TFormDuebelbemessung& w) {
    std::vector<geo::TPoint3D> r;
    const design::DesignSnapshot s = w.Backend().Snapshot();
    for (const design::TAnkerWerte& a : s.Anker()) r.push_back({a.Position.x, a.Position.y, 10});
    return r;
  }

  // Types the six design loads (N, Vx, Vy, Mx, My, Mz) on the loads page.
  void TippeBemessungslasten(const std::array<const char*, 6>& werte) {
    W().SelectTab(pgBelastungen);
    for (size_t i = 0; i < werte.size(); ++i) Tippe(W().Belastungen()->edtD[i], werte[i]);
  }

  void WaehleAnker(const char* name) {
    TSortableList* list = W().DuebelAuswahl()->vstDuebelListe;
    QTreeWidgetItem* item = nullptr;
    for (auto* i : list->VisibleItems())
      if (i->text(0) == QLatin1String(name)) item = i;
    ASSERT_NE(item, nullptr) << name;
    list->SelectRow(item);
    QApplication::processEvents();
  }
};

struct Farben {
  int drawn = 0;      // not white
  int bluish = 0;     // the plate's metal
  int yellowish = 0;  // the anchors' metal
  int grey = 0;       // the concrete
  int dark = 0;       // texts, arrows, lines
};

Farben Zaehle(const QImage& img) {
  Farben f;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() > 245 && c.green() > 245 && c.blue() > 245) continue;
      ++f.drawn;
      if (c.blue() > c.red() + 12 && c.blue() > 60) ++f.bluish;
      if (c.red() > c.blue() + 12 && c.green() > c.blue() + 8) ++f.yellowish;
      if (std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 12 && c.red() > 150 && c.red() < 235)
        ++f.grey;
      if (qGray(c.rgb()) < 80) ++f.dark;
    }
  return f;
}

// Pixels that are not background on the outermost two rows and columns of
// a frame: something drawn there runs over the view's edge.
int AmRand(const QImage& img) {
  int n = 0;
  auto drawn = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return !(c.red() > 235 && c.green() > 235 && c.blue() > 235);
  };
  for (int r = 0; r < 2; ++r) {
    for (int x = 0; x < img.width(); ++x) n += drawn(x, r) + drawn(x, img.height() - 1 - r);
    for (int y = 2; y < img.height() - 2; ++y) n += drawn(r, y) + drawn(img.width() - 1 - r, y);
  }
  return n;
}

// Every corner of every drawn piece's box maps into the view's viewport.
void ErwarteAllesImBild(TFormGrafik& v) {
  cad::TCAD_Document& doc = *v.CADDocument();
  cad::TCadViewCore& view = *doc.View();
  std::vector<geo::TPoint3D> ecken;
  doc.ContentCorners(ecken);
  ASSERT_FALSE(ecken.empty());
  int draussen = 0;
  for (const geo::TPoint3D& p : ecken) {
    const geo::ScreenPoint s = view.CAD_to_Screen(p, nullptr);
    if (s.X < 0 || s.Y < 0 || s.X > view.ViewerWidth() || s.Y > view.ViewerHeight()) ++draussen;
  }
  EXPECT_EQ(draussen, 0) << v.objectName().toStdString() << " " << view.ViewerWidth() << " x " << view.ViewerHeight();
}

// Start-up: the 3D view draws the start project as soon as the window shows
// it, fitted to the view, without waiting for an input; the first change of
// a load keeps the drawing whole. Its OpenGL context is made once.
TEST_F(DesignViewShots, TheViewIsDrawnAndFittedAsSoonAsTheWindowIsShown) {
  Open({}, false);
  W().move(0, 0);
  W().show();
  TFormGrafik& top = *W().GrafikTop();
  const QImage erst = Bild(top);
  ASSERT_FALSE(erst.isNull());
  ASSERT_TRUE(erst.save(QStringLiteral(VELTA_SCREENSHOT_DIR "/design_view_start.png")));
  const Farben f = Zaehle(erst);
  const int area = erst.width() * erst.height();
  EXPECT_GT(f.drawn, area / 20) << "the view is blank after start-up";
  EXPECT_GT(f.grey, area / 50);
  EXPECT_GT(f.bluish, 100);
  EXPECT_EQ(AmRand(erst), 0);
  ErwarteAllesImBild(top);

  // The first change of a load: drawn again and still whole.
  const int frames = GL(top)->FramesDrawn();
  W().SelectTab(pgBelastungen);
  Tippe(W().Belastungen()->edtD[1], "5");
  const QImage danach = Bild(top, frames);
  ASSERT_TRUE(danach.save(QStringLiteral(VELTA_SCREENSHOT_DIR "/design_view_first_load.png")));
  EXPECT_EQ(AmRand(danach), 0);
  ErwarteAllesImBild(top);
  // The view's context and frame buffer were made once, at its final size:
  // after the window had faded in, not while the layouts still moved it.
  EXPECT_FALSE(W().Blending());
  EXPECT_EQ(GL(top)->ContextsSeen(), 1);
  EXPECT_EQ(GL(top)->SizesSeen(), 1);
  EXPECT_EQ(GL(top)->size(), top.size());
  EXPECT_EQ(GL(top)->FramesWithErrors(), 0);
}

// Start-up: the window shows the 3D view's drawing in its place from its
// first picture on, while the view itself is still hidden for the fade-in;
// the view, once shown with its own context, puts the same pixels on screen.
TEST_F(DesignViewShots, TheWindowShowsTheDrawingFromItsFirstPictureOnAndTheViewTheSamePixels) {
  Open({}, false);
  W().move(0, 0);
  W().show();
  TFormGrafik& top = *W().GrafikTop();
  // The window as its first picture shows it: fading in, the view hidden.
  ASSERT_TRUE(W().Blending());
  ASSERT_FALSE(GL(top) != nullptr && GL(top)->isVisible());
  const QRect bereich(top.mapTo(&W(), QPoint(0, 0)), top.size());
  const QImage vorher = W().grab(bereich).toImage().convertToFormat(QImage::Format_RGB32);
  const Farben f = Zaehle(vorher);
  const int area = vorher.width() * vorher.height();
  EXPECT_GT(f.drawn, area / 20) << "the view's place is blank while the window fades in";
  EXPECT_GT(f.grey, area / 50);
  EXPECT_GT(f.bluish, 100);

  // The view shown after the fade-in, its first frame on screen.
  ASSERT_TRUE(Warte([&] { return GL(top) != nullptr; }));
  int gezeigt = 0;
  QObject::connect(GL(top), &QOpenGLWidget::frameSwapped, GL(top), [&] { ++gezeigt; });
  ASSERT_TRUE(Warte([&] { return !W().Blending() && GL(top)->isVisible() && gezeigt > 0; }));
  const QImage nachher = W().screen()
                             ->grabWindow(W().winId(), bereich.x(), bereich.y(), bereich.width(), bereich.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(vorher.save(QStringLiteral(VELTA_SCREENSHOT_DIR "/design_view_first_picture.png")));
  ASSERT_TRUE(nachher.save(QStringLiteral(VELTA_SCREENSHOT_DIR "/design_view_first_frame.png")));
  ASSERT_EQ(nachher.size(), vorher.size());
  int anders = 0;
  for (int y = 0; y < vorher.height(); ++y)
    for (int x = 0; x < vorher.width(); ++x) anders += vorher.pixel(x, y) != nachher.pixel(x, y);
  EXPECT_EQ(anders, 0) << "pixels the view's first frame changed on screen";
  EXPECT_EQ(GL(top)->ContextsSeen(), 1);
  EXPECT_EQ(GL(top)->FramesWithErrors(), 0);
}

// Going to the results page and back: the 3D view comes back at its size
// at once, so that its frame buffer and kept frame are not made anew (for a
// moment at the view's least width and then again at its own), which cost
// two frames and memory at every visit.
TEST_F(DesignViewShots, TheViewKeepsItsFrameBufferThroughAVisitToTheResultsPage) {
  Open({}, false);
  W().move(0, 0);
  W().show();
  TFormGrafik& top = *W().GrafikTop();
  ASSERT_FALSE(Bild(top).isNull());
  ASSERT_TRUE(Warte([&] { return !W().Blending(); }));
  W().SelectTab(pgBelastungen);
  QApplication::processEvents();
  const int sizes = GL(top)->SizesSeen();
  const QSize size = GL(top)->size();
  for (int i = 0; i < 2; ++i) {
    W().SelectTab(pgErgebnisse);
    QApplication::processEvents();
    W().SelectTab(pgBelastungen);
    QApplication::processEvents();
  }
  const int frames = GL(top)->FramesDrawn();
  top.Aktualisieren(false);
  ASSERT_FALSE(Bild(top, frames).isNull());
  EXPECT_EQ(GL(top)->SizesSeen(), sizes) << "the view's frame buffer was made anew";
  EXPECT_EQ(GL(top)->size(), size);
  EXPECT_EQ(GL(top)->ContextsSeen(), 1);
}

// A window manager may give the window another size while it fades in (a
// small screen's window is maximised): the pictures made for the old size
// no longer fit and are not shown, tiled or out of place, in the larger
// area; the view is drawn at its new size when it is shown.
TEST_F(DesignViewShots, AWindowResizedWhileFadingInShowsNoPictureOfTheOldSize) {
  Open({}, false);
  W().move(0, 0);
  W().show();
  ASSERT_TRUE(W().Blending());
  auto ort = [&] { return QRect(W().pnlGrafik->mapTo(&W(), QPoint(0, 0)), W().pnlGrafik->size()); };
  const QImage vorher = W().grab(ort()).toImage();
  ASSERT_GT(Zaehle(vorher).drawn, vorher.width() * vorher.height() / 20) << "no picture to begin with";
  W().resize(W().width() + 120, W().height() + 60);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  ASSERT_TRUE(W().Blending());
  ASSERT_NE(W().pnlGrafik->size(), vorher.size());
  const QImage groesser = W().grab(ort()).toImage();
  EXPECT_LT(Zaehle(groesser).drawn, groesser.width() * groesser.height() / 100) << "a picture of the old size shows";

  TFormGrafik& top = *W().GrafikTop();
  const QImage bild = Bild(top);
  ASSERT_FALSE(bild.isNull());
  EXPECT_EQ(GL(top)->size(), top.size());
  EXPECT_GT(Zaehle(bild).drawn, bild.width() * bild.height() / 20);
  ErwarteAllesImBild(top);
}

TEST_F(DesignViewShots, EveryLoadAndDimensionIsWholeInBothViewsInEachLanguage) {
  const char* codes[4] = {"de", "en", "bg", "da"};
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    platform::WriteLanguage(language);
    Open();
    W().move(0, 0);
    // The smallest window, the anchor panel open: the narrowest views.
    W().resize(W().minimumSize());
    QApplication::processEvents();
    ASSERT_GT(W().DuebelPanelWidth(), 100);
    WaehleAnker("SAMPLE EA M12");
    // A 2 x 2 group with edge distances beyond the plate: the member's right
    // side and its depth chain reach the symbols beside the plate.
    W().Backend().SetDuebelGruppe(design::dg_4);
    W().Backend().SetAchsAbstandX(100);
    W().Backend().SetAchsAbstandY(100);
    W().LoadAllParameters();
    W().SelectTab(pgGeometrie);
    Tippe(W().Geometrie()->edtAnkerplatteX, "200");
    Tippe(W().Geometrie()->edtAnkerplatteY, "200");
    W().SelectTab(pgBelastungen);
    struct Art {
      const char* name;
      bool charakteristisch;
      // Shears and moments towards -x, -y and turning the other way.
      bool negativ;
    };
    for (const Art& art : {Art{"design", false, false}, Art{"char", true, false}, Art{"neg", false, true},
                           Art{"char_neg", true, true}}) {
      SCOPED_TRACE(art.name);
      auto& b = W().Backend();
      b.SetLastArt(art.charakteristisch ? design::laCharakteristisch : design::laBemessung);
      W().Belastungen()->LoadParameters();
      // Every force and moment (tension, shear along x and y, moments about
      // x, y and z), in both directions.
      const char* werte[6] = {"5", "5", "4", "1", "1", "1"};
      const char* gegen[6] = {"5", "-5", "-4", "-1", "-1", "-1"};
      for (int i = 0; i < 6; ++i) {
        const auto k = static_cast<size_t>(i);
        if (art.charakteristisch) {
          Tippe(W().Belastungen()->edtG[k], art.negativ && i > 0 ? "-2" : "2");
          Tippe(W().Belastungen()->edtQ[k], art.negativ && i > 0 ? "-1" : "1");
        } else {
          Tippe(W().Belastungen()->edtD[k], art.negativ ? gegen[i] : werte[i]);
        }
      }
      for (const bool raum : {true, false}) {
        SCOPED_TRACE(raum ? "3D" : "2D");
        std::vector<int> frames;
        const std::vector<TFormGrafik*> views = ZeigeAnsicht(raum, frames);
        for (size_t i = 0; i < views.size(); ++i) {
          TFormGrafik& v = *views[i];
          const QImage bild = Bild(v, frames[i] > 0 ? frames[i] - 1 : 0);
          ASSERT_FALSE(bild.isNull());
          const Farben f = Zaehle(bild);
          const int area = bild.width() * bild.height();
          const std::string name = v.objectName().toStdString();
          EXPECT_GT(f.drawn, area / 50) << name;
          EXPECT_GT(f.grey, area / 100) << name;
          EXPECT_GT(f.bluish, 50) << name;
          EXPECT_GT(f.dark, 200) << name << ": no labels";
          // Nothing runs over the view's edge, and every piece's box lies
          // inside the viewport.
          EXPECT_EQ(AmRand(bild), 0) << name;
          ErwarteAllesImBild(v);
        }
        QApplication::processEvents();
        const QImage shot = W().grab().toImage();
        const QString file = QStringLiteral("%1/design_view_%2_%3%4.png")
                                 .arg(QStringLiteral(VELTA_SCREENSHOT_DIR), QLatin1String(codes[language]),
                                      QLatin1String(raum ? "3d" : "2d"),
                                      QLatin1String(std::string_view(art.name) == "design" ? "" : "_") +
                                          QLatin1String(std::string_view(art.name) == "design" ? "" : art.name));
        ASSERT_TRUE(shot.save(file)) << file.toStdString();
      }
    }
    // The design ran: the utilisation panel shows its table.
    EXPECT_TRUE(W().DuebelAuswahl()->Bemessung()->TableShown());
    window_.reset();
  }
}

// The 3D view, and the plan and front views, at the smallest window
// (1024 x 768) and at 1280 x 1024, in each language, a 2 x 2 group with
// every design load: each text
// (dimension, load label, axis letter, anchor number) is at least
// kMindestTexthoehePx high across its reading direction and reads from left
// to right or from bottom to top, and the axis cross stays clear of every
// dimension line, arrow head and text. At 1024 x 768 the dimension texts
// were about 5 pixels high, the labels of the shear and the moment beside
// the plate read upside down and the axis cross stood on the chain of the
// plate's width. The windows are kept as design_view_readable_*.png.
TEST_F(DesignViewShots, TheThreeDViewsTextsAreReadableUprightAndClearOfTheAxisCross) {
  const char* codes[4] = {"de", "en", "bg", "da"};
  const QSize groessen[2] = {QSize(1024, 768), QSize(1280, 1024)};
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    platform::WriteLanguage(language);
    for (const QSize groesse : groessen) {
      SCOPED_TRACE(groesse.width());
      Open();
      W().move(0, 0);
      W().resize(groesse);
      QApplication::processEvents();
      WaehleAnker("SAMPLE EA M12");
      // A 2 x 2 group on a plate of 200: the spacing chains stand beside
      // the axis cross.
      W().Backend().SetDuebelGruppe(design::dg_4);
      W().Backend().SetAchsAbstandX(100);
      W().Backend().SetAchsAbstandY(100);
      W().LoadAllParameters();
      W().SelectTab(pgGeometrie);
      Tippe(W().Geometrie()->edtAnkerplatteX, "200");
      Tippe(W().Geometrie()->edtAnkerplatteY, "200");
      TippeBemessungslasten({"5", "5", "4", "1", "1", "1"});
      JedeAnsicht(
          [&](TFormGrafik& v, const QImage&) {
            cad::TCAD_Document& doc = *v.CADDocument();
            const drawing_on_screen::Projektion p = drawing_on_screen::ProjektionDerAnsicht(*doc.View());
            const auto texte = drawing_on_screen::TexteAufSchirm(doc, p);
            EXPECT_GT(texte.size(), 5u);
            for (const auto& t : texte) {
              EXPECT_GE(t.hoehe, kMindestTexthoehePx) << t.wo;
              EXPECT_TRUE(drawing_on_screen::Aufrecht(t))
                  << t.wo << " reads at " << t.winkel << " degrees" << (t.gespiegelt ? ", mirrored" : "");
            }
            const texts_as_rendered::Ergebnis r = texts_as_rendered::Pruefe(doc, *doc.View(), AnkerAchsen(W()));
            for (const std::string& f : r.fehler) ADD_FAILURE() << f;
          },
          [&](bool raum) {
            const QImage shot = W().grab().toImage();
            const QString file = QStringLiteral("%1/design_view_readable_%2_%3_%4x%5.png")
                                     .arg(QStringLiteral(VELTA_SCREENSHOT_DIR), QLatin1String(codes[language]),
                                          QLatin1String(raum ? "3d" : "2d"))
                                     .arg(groesse.width())
                                     .arg(groesse.height());
            ASSERT_TRUE(shot.save(file)) << file.toStdString();
          });
      window_.reset();
    }
  }
}

// The member 2000 mm thick (drawn 750 deep, its chain marked "*", the
// legend shown) under a group of 4 and of 12 anchors (80 apart, on the
// plate) with every design load,
// in each language with its regional number format, at the smallest window
// (1024 x 768) and at 1280 x 1024: every text of the 3D view and of the
// plan and front views, rendered as the view stands, is wholly visible,
// clear of the others and next to what it labels or joined to it by a
// leader; and the legend "* not to scale" at the front view's lower left
// corner stands on white, not on the member or a chain. The member's
// thickness read ".000*" in the 3D view (its "2." behind the member's face),
// 4 anchors' numbers hung into the plate, 12 anchors' numbers stood far
// from them, and in Bulgarian and Danish the legend ran into the member
// and its chain at 1024 x 768. The windows are kept as
// design_view_texts_*.png.
TEST_F(DesignViewShots, EveryTextIsWhollyVisibleClearAndNextToWhatItLabelsInEachLanguage) {
  const QSize groessen[2] = {QSize(1024, 768), QSize(1280, 1024)};
  for (int language = 0; language < 4; ++language) {
    const texts_as_rendered::Sprache& sprache = texts_as_rendered::kSprachen[static_cast<size_t>(language)];
    SCOPED_TRACE(sprache.code);
    platform::WriteLanguage(language);
    platform::UniFormat() = UserFormatSettings(sprache.locale);
    for (const QSize groesse : groessen) {
      for (const design::TDuebelGruppe gruppe : {design::dg_4, design::dg_12}) {
        Open();
        W().move(0, 0);
        W().resize(groesse);
        QApplication::processEvents();
        WaehleAnker("SAMPLE EA M12");
        auto& b = W().Backend();
        b.SetDuebelGruppe(gruppe);
        // The 12 anchors 80 apart, on the plate of 300 x 300.
        b.SetAchsAbstandX(gruppe == design::dg_12 ? 80 : 100);
        b.SetAchsAbstandY(gruppe == design::dg_12 ? 80 : 100);
        b.SetBetondicke(2000);
        b.SetLastArt(design::laBemessung);
        W().LoadAllParameters();
        TippeBemessungslasten({"5", "5", "-4", "1", "1", "1"});
        const std::string anzahl = std::to_string(b.Snapshot().Anker().size());
        SCOPED_TRACE(anzahl + " anchors at " + std::to_string(groesse.width()));
        JedeAnsicht(
            [&](TFormGrafik& v, const QImage& bild) {
              cad::TCAD_Document& doc = *v.CADDocument();
              const texts_as_rendered::Ergebnis r = texts_as_rendered::Pruefe(doc, *doc.View(), AnkerAchsen(W()));
              EXPECT_GT(r.texte, 5);
              for (const std::string& f : r.fehler) ADD_FAILURE() << f;
              // The legend over the view's frame: white beneath it, and a
              // few pixels around it.
              if (!v.LegendePanel()->isVisible()) return;
              QWidget* gl = GL(v);
              const QRect legende(gl->mapFromGlobal(v.LegendePanel()->mapToGlobal(QPoint(0, 0))),
                                  v.LegendePanel()->size());
              const QRect rand = legende.adjusted(-3, -3, 3, 3).intersected(QRect(QPoint(0, 0), bild.size()));
              int darunter = 0;
              for (int y = rand.top(); y <= rand.bottom(); ++y)
                for (int x = rand.left(); x <= rand.right(); ++x) {
                  const QColor c = bild.pixelColor(x, y);
                  darunter += !(c.red() > 235 && c.green() > 235 && c.blue() > 235);
                }
              EXPECT_EQ(darunter, 0) << "the legend " << legende.x() << ", " << legende.y() << " " << legende.width()
                                     << " x " << legende.height() << " stands on the drawing";
            },
            [&](bool raum) {
              const QImage shot = W().grab().toImage();
              const QString file = QStringLiteral("%1/design_view_texts_%2_%3_%4_%5x%6.png")
                                       .arg(QStringLiteral(VELTA_SCREENSHOT_DIR), QLatin1String(sprache.code),
                                            QString::fromStdString(anzahl), QLatin1String(raum ? "3d" : "2d"))
                                       .arg(groesse.width())
                                       .arg(groesse.height());
              ASSERT_TRUE(shot.save(file)) << file.toStdString();
            });
        window_.reset();
      }
    }
  }
}

// On the display, in each language: the hints of the symbols and the chain
// nearest to the 3D view's right edge (the shear and the moment about x
// beside the plate, the member's depth) are whole inside the view and on
// the screen. The screen with the hint is kept as design_view_hint_*.png.
TEST_F(DesignViewShots, HintsNearTheViewsEdgeAreWholeOnScreen) {
  const char* codes[4] = {"de", "en", "bg", "da"};
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    platform::WriteLanguage(language);
    Open();
    W().move(0, 0);
    W().resize(W().minimumSize());
    W().SetAnsicht3D();
    QApplication::processEvents();
    TFormGrafik& v = *W().GrafikTop();
    ASSERT_FALSE(Bild(v).isNull());
    QWidget* gl = v.Zeichenflaeche();
    const QRect bildschirm = gl->screen()->availableGeometry();
    const QRect sichtbar = QRect(gl->mapToGlobal(QPoint(0, 0)), gl->size()).intersected(bildschirm);
    for (const int32_t id : {5, 20, 23}) {
      SCOPED_TRACE(id);
      cad::TUniversalCADObject* c = v.CADDocument()->FloorList()->SearchObjectByID(id, false);
      ASSERT_NE(c, nullptr);
      geo::TPoint3D emax = cad::kExtentsResetMax, emin = cad::kExtentsResetMin;
      c->UpdateLimits(emax, emin, false);
      const geo::ScreenPoint t = v.CADDocument()->View()->CAD_to_Screen(
          {(emax.x + emin.x) / 2, (emax.y + emin.y) / 2, (emax.z + emin.z) / 2}, nullptr);
      // The pointer waits off every window (test windows stand at the top
      // left; other cases may run beside this one on the same display), so
      // that no motion of its own reaches the view; the hover comes as the
      // view's own mouse handler receives it.
      QCursor::setPos(bildschirm.bottomRight());
      QApplication::processEvents();
      const int frames = GL(v)->FramesDrawn();
      v.MouseMoved(0, t.X, t.Y);
      ASSERT_EQ(v.MouseModus(), TMouseModus::mmEdit);
      ASSERT_GT(v.ConstructionList().Count(), 0);
      EXPECT_EQ(v.ConstructionList()[0], id);
      const QLabel* hint = v.HinweisFenster();
      ASSERT_TRUE(hint->isVisible());
      // Shown on the display, the symbol drawn highlighted.
      EXPECT_TRUE(Warte([&] {
        return hint->windowHandle() != nullptr && hint->windowHandle()->isExposed() && GL(v)->FramesDrawn() > frames;
      }));
      const QRect r = hint->geometry();
      EXPECT_GE(r.width(), hint->sizeHint().width()) << hint->text().toStdString();
      EXPECT_TRUE(sichtbar.contains(r)) << hint->text().toStdString();
      if (id == 23) {
        // The window with the hint where the screen shows it (other cases
        // on the same display may cover parts of the screen itself).
        QImage shot = W().grab().toImage();
        QPainter p(&shot);
        p.drawPixmap(r.topLeft() - W().mapToGlobal(QPoint(0, 0)), const_cast<QLabel*>(hint)->grab());
        p.end();
        ASSERT_TRUE(shot.save(QStringLiteral("%1/design_view_hint_%2.png")
                                  .arg(QStringLiteral(VELTA_SCREENSHOT_DIR), QLatin1String(codes[language]))));
      }
      v.MouseMoved(0, 2, 2);
      EXPECT_FALSE(hint->isVisible());
    }
    window_.reset();
  }
}

}  // namespace
}  // namespace design_view_screenshot_test
}  // namespace velta::app
