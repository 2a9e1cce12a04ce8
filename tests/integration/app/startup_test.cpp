// The design program's start as the user sees it, on a display of its own:
// Veltaplan started as a process on the sample installation while the test
// watches the server's top-level windows (made, mapped, unmapped, destroyed)
// and grabs the screen again and again until it holds still.
//   - Before the main window, a start picture of the program is on screen.
//   - The main window is mapped once and neither unmapped nor made anew.
//   - Its first picture holds the drawing: from then on nothing on the
//     screen changes while the window fades in (the fade does not show on a
//     server without a compositor), the design views take over from their
//     pictures and the start picture goes (under the window).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QDir>

#include "app/main/start_bild.h"
#include "app/widgets/colors.h"
#include "app_fixture.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/work_watch.h"
#include "tests/integration/app/screen_watch.h"

namespace velta::app {
namespace startup_test {
namespace {

using screen_watch::CaretSized;
using screen_watch::Differs;
using screen_watch::ScreenWatch;

struct Bild {
  double sekunden = 0;
  QImage bild;
};

std::string Text(const QRect& r) {
  return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at " + std::to_string(r.x()) + ", " +
         std::to_string(r.y());
}

// Pixels of the concrete (light grey) and of the plate (bluish metal) in a
// part of a picture.
struct Farben {
  int grau = 0;
  int blau = 0;
};
Farben Zaehle(const QImage& img, const QRect& wo) {
  Farben f;
  for (int y = wo.top(); y <= wo.bottom(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = wo.left(); x <= wo.right(); ++x) {
      const int r = qRed(p[x]), g = qGreen(p[x]), b = qBlue(p[x]);
      if (std::abs(r - g) < 8 && std::abs(g - b) < 12 && r > 150 && r < 235) ++f.grau;
      if (b > r + 12 && b > 60 && b < 245) ++f.blau;
    }
  }
  return f;
}

TEST(StartUp, AStartPictureThenTheMainWindowMappedOnceWithTheDrawingInItsFirstPicture) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
  design::testing::TestInstallation inst;
  testing::InstallSample(inst);
  inst.InstallLibrary(VELTA_VELTAPRINT_MODULE, "Veltaprint.so");
  ScreenWatch watch;
  ASSERT_TRUE(watch.Ok()) << "cannot watch the display";
  const QImage leer = watch.Grab();
  ASSERT_FALSE(leer.isNull());

  const std::filesystem::path ausgabe = inst.path() / "veltaplan.txt";
  const auto start = std::chrono::steady_clock::now();
  velta::testing::Child programm({VELTA_VELTAPLAN_FILE}, {.output_file = ausgabe});
  ASSERT_TRUE(programm.Started()) << programm.Describe();
  auto sekunden = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

  // Every picture that differs from the one before, until the screen holds
  // still (a blinking caret aside) for 3 s after the main window came.
  std::vector<Bild> bilder{{0, leer}};
  double letzte_aenderung = 0;
  // For as long as Veltaplan runs and gets on with its start (see WorkWatch).
  velta::testing::WorkWatch arbeit(programm.pid(), std::chrono::seconds(20));
  while (programm.Runs() && arbeit.GetsOn()) {
    const double jetzt = sekunden();
    watch.Poll(jetzt);
    QImage bild = watch.Grab();
    ASSERT_FALSE(bild.isNull());
    const QRect anders = Differs(bilder.back().bild, bild);
    if (!anders.isEmpty()) {
      if (!CaretSized(anders)) letzte_aenderung = jetzt;
      ASSERT_LT(bilder.size(), 400u) << "the screen never holds still";
      bilder.push_back({jetzt, std::move(bild)});
    }
    const uint32_t haupt = watch.MainWindow();
    if (haupt != 0 && jetzt - letzte_aenderung > 3 && jetzt - watch.FirstMapped(haupt) > 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Judged by its status when it has ended; else it is ended here.
  const bool beendet = !programm.Runs();
  if (!beendet) programm.Stop();
  ASSERT_FALSE(beendet) << "Veltaplan ended by itself: " << programm.Describe();

  const uint32_t haupt = watch.MainWindow();
  ASSERT_NE(haupt, 0u) << "no window was mapped:\n" << programm.Output();
  const QRect fenster = watch.Rect(haupt).intersected(QRect(QPoint(0, 0), leer.size()));
  ASSERT_GE(fenster.width(), 1000) << Text(fenster);
  const double gemappt = watch.FirstMapped(haupt);

  // Mapped once, never taken away, and no other window of its size made in
  // its place.
  EXPECT_EQ(watch.Count(haupt, screen_watch::WindowEvent::Mapped), 1);
  EXPECT_EQ(watch.Count(haupt, screen_watch::WindowEvent::Unmapped), 0) << "the main window was unmapped";
  EXPECT_EQ(watch.Count(haupt, screen_watch::WindowEvent::Destroyed), 0) << "the main window was destroyed";
  for (const screen_watch::WindowEvent& e : watch.Events()) {
    const QRect r = watch.Rect(e.window);
    if (e.art == screen_watch::WindowEvent::Mapped && e.window != haupt) {
      EXPECT_LT(static_cast<int64_t>(r.width()) * r.height(),
                static_cast<int64_t>(fenster.width()) * fenster.height() / 2)
          << "a second window of the main window's size was mapped at " << e.seconds << " s: " << Text(r);
    }
  }

  // A start picture before the main window.
  bool startbild = false;
  for (const Bild& b : bilder) {
    if (b.sekunden >= gemappt) break;
    const QRect r = Differs(leer, b.bild);
    startbild = startbild || (r.width() >= 64 && r.height() >= 32);
  }
  EXPECT_TRUE(startbild) << "nothing of the program was on screen before its main window";

  // The settled screen: the window with the 3D view drawn, and nothing
  // beside it (the start picture gone).
  const QImage& ende = bilder.back().bild;
  const Farben f = Zaehle(ende, fenster);
  EXPECT_GT(f.grau, 5000) << "no concrete drawn in the settled window";
  EXPECT_GT(f.blau, 100) << "no plate drawn in the settled window";
  const QRect rest = Differs(leer, ende);
  EXPECT_TRUE(fenster.contains(rest)) << "the screen beside the window shows " << Text(rest);
  QDir().mkpath(QStringLiteral(VELTA_SCREENSHOT_DIR));
  ASSERT_TRUE(ende.save(QStringLiteral(VELTA_SCREENSHOT_DIR "/startup_settled.png")));

  // From the main window's first picture on, the screen is the settled one.
  size_t erstes = 0;
  for (size_t i = 1; i < bilder.size(); ++i) {
    if (bilder[i].sekunden < gemappt) continue;
    if (!Differs(bilder[i - 1].bild.copy(fenster), bilder[i].bild.copy(fenster)).isEmpty()) {
      erstes = i;
      break;
    }
  }
  ASSERT_GT(erstes, 0u) << "the main window never showed a picture";
  for (size_t i = erstes; i < bilder.size(); ++i) {
    const QRect r = Differs(bilder[i].bild, ende);
    EXPECT_TRUE(r.isEmpty() || CaretSized(r))
        << "the picture at " << bilder[i].sekunden << " s (main window mapped at " << gemappt << " s, first picture at "
        << bilder[erstes].sekunden << " s) differs from the settled screen in " << Text(r);
    if (!r.isEmpty() && !CaretSized(r)) {
      bilder[i].bild.save(QStringLiteral(VELTA_SCREENSHOT_DIR "/startup_changed.png"));
      break;
    }
  }
}

// An authority file with one entry for any display (family ffff) that holds
// `cookie` as its MIT-MAGIC-COOKIE-1; without a cookie, an empty file.
void SchreibeAutoritaet(const std::filesystem::path& datei, const std::string& cookie) {
  std::ofstream f(datei, std::ios::binary);
  auto feld = [&f](const std::string& s) {
    f.put(static_cast<char>(s.size() >> 8)).put(static_cast<char>(s.size() & 0xff)) << s;
  };
  if (cookie.empty()) return;
  f.put(static_cast<char>(0xff)).put(static_cast<char>(0xff));
  feld("");
  feld("");
  feld("MIT-MAGIC-COOKIE-1");
  feld(cookie);
}

// The display the display tests get takes only clients that show its own
// access cookie: no other program on the machine can connect to it, draw a
// window on the screen a test watches, or read that screen.
TEST(StartUp, TheDisplayOfTheTestsTakesOnlyClientsWithItsCookie) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
  EXPECT_TRUE(ScreenWatch().Ok()) << "the test's own client was refused";
  velta::testing::TempDir dir;
  const struct {
    const char* fall;
    std::string cookie;
  } fremde[] = {{"without a cookie", ""}, {"with another cookie", std::string(16, '\x5a')}};
  for (const auto& fremd : fremde) {
    const std::filesystem::path datei = dir / "Xauthority";
    SchreibeAutoritaet(datei, fremd.cookie);
    {
      velta::testing::ScopedEnv autoritaet("XAUTHORITY", datei.string());
      EXPECT_FALSE(ScreenWatch().Ok()) << "a client " << fremd.fall << " was let in";
    }
    EXPECT_TRUE(ScreenWatch().Ok()) << "the test's own client was refused after one " << fremd.fall;
  }
}

// The start picture in the program's own hands: it shows the program's name
// on the top bar's colour, never keeps the program running, fades out in
// the ticks in which the main window fades in and is closed when the window
// is opaque, or with a window closed while it still fades in.
class StartBildTest : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
    MainWindowTest::SetUp();
  }
};

TEST_F(StartBildTest, FadesOutAsTheWindowFadesInAndGoesWhenItIsOpaque) {
  TStartBild bild(QStringLiteral("1.2.3"));
  EXPECT_FALSE(bild.testAttribute(Qt::WA_QuitOnClose));
  const QImage pixel = bild.pixmap().toImage();
  EXPECT_EQ(pixel.pixelColor(pixel.width() - 4, 4), BgrColor(kBarColour));
  bild.ZeigeSofort();
  ASSERT_TRUE(bild.isVisible());
  Open({}, false);
  W().UebernimmStartbild(&bild);
  int eingeblendet = 0;
  QObject::connect(&W(), &TFormDuebelbemessung::Eingeblendet, [&] { ++eingeblendet; });
  W().show();
  ASSERT_TRUE(W().Blending());
  std::vector<double> deckkraft{bild.windowOpacity()};
  while (W().Blending()) {
    EXPECT_TRUE(bild.isVisible()) << "gone before the window is opaque";
    EXPECT_EQ(eingeblendet, 0) << "faded in before it is opaque";
    W().TimerBlendTick();
    deckkraft.push_back(bild.windowOpacity());
  }
  EXPECT_EQ(deckkraft.size(), 9u) << "not the window's eight ticks";
  for (size_t i = 1; i < deckkraft.size(); ++i) EXPECT_LT(deckkraft[i], deckkraft[i - 1]);
  EXPECT_FALSE(bild.isVisible());
  EXPECT_EQ(eingeblendet, 1);
}

TEST_F(StartBildTest, GoesWithAWindowClosedWhileItFadesIn) {
  TStartBild bild{QString()};
  bild.ZeigeSofort();
  Open({}, false);
  W().UebernimmStartbild(&bild);
  W().show();
  W().TimerBlendTick();
  ASSERT_TRUE(W().Blending());
  ASSERT_TRUE(bild.isVisible());
  W().close();
  EXPECT_FALSE(W().isVisible());
  EXPECT_FALSE(bild.isVisible());
}

}  // namespace
}  // namespace startup_test
}  // namespace velta::app
