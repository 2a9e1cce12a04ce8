// Own widgets and glue: colours, the numeric edit, the collapsible side bar,
// the bevel heading, the link label and the update-client tracking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <fstream>

#include "app/tests/widget_test_application.h"
#include "app/widgets/colors.h"
#include "app/widgets/link_label.h"
#include "app/widgets/number_edit.h"
#include "app/widgets/panel_with_bevel.h"
#include "app/widgets/qt_translations.h"
#include "app/widgets/update_tracking.h"
#include "app/widgets/user_format.h"
#include "app/widgets/window_effects.h"
#include "app/widgets/xp_bar.h"
#include "platform/folders.h"
#include "platform/number_format.h"
#include "platform/testing/temp_dir.h"

namespace velta::app {
namespace widgets_test {
namespace {

// A user whose regional settings write numbers with "." (tests of other
// settings set their own).
platform::UniFormatSettings PointSettings() {
  platform::UniFormatSettings fs;
  fs.DecimalSeparator = u'.';
  fs.ShortDateFormat = u"dd/MM/yyyy";
  return fs;
}

void EnsureApplication() {
  platform::UniFormat() = PointSettings();
  EnsureWidgetTestApplication();
}

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
};

TEST(Colours, BlueGreenRedIntegersBecomeRgb) {
  struct Case {
    uint32_t bgr;
    int r, g, b;
  };
  for (const Case& c : {Case{1068281, 249, 76, 16}, Case{0xCC6600, 0, 102, 204}, Case{16750899, 51, 153, 255},
                        Case{0xFFFFFF, 255, 255, 255}, Case{0, 0, 0, 0}, Case{0x840000, 0, 0, 132}}) {
    const QColor q = BgrColor(c.bgr);
    EXPECT_EQ(q.red(), c.r) << c.bgr;
    EXPECT_EQ(q.green(), c.g) << c.bgr;
    EXPECT_EQ(q.blue(), c.b) << c.bgr;
    EXPECT_EQ(ToBgr(q), c.bgr);
  }
}

TEST_F(Widgets, NumberEditFormatsParsesAndCommits) {
  struct Case {
    int decimals;
    bool trim;
    const char* suffix;
    double value;
    const char* shown;
  };
  for (const Case& c :
       {Case{2, false, " kN", 12.5, "12.50 kN"}, Case{2, true, " mm", 12.5, "12.5 mm"},
        Case{2, true, " mm", 12.0, "12 mm"}, Case{1, true, "°", 0.0, "0°"}, Case{2, false, "", -3.456, "-3.46"}}) {
    NumberEdit e;
    e.SetDecimals(c.decimals, c.trim);
    e.SetSuffix(QString::fromUtf8(c.suffix));
    e.SetValue(c.value);
    EXPECT_EQ(e.text().toStdString(), c.shown);
  }

  // Typed text → committed value (minimum 0 active where noted)
  struct Typed {
    const char* text;
    bool minimum;
    bool commits;
    double value;
  };
  for (const Typed& t : {Typed{"12.5", false, true, 12.5}, Typed{"12.5 kN", false, true, 12.5},
                         Typed{"-4", false, true, -4}, Typed{"-4", true, true, 0}, Typed{"abc", false, false, 7},
                         Typed{"", false, false, 7}, Typed{"1e400", false, false, 7}}) {
    NumberEdit e;
    e.SetSuffix(QStringLiteral(" kN"));
    e.SetValue(7);
    if (t.minimum) e.SetMinimum(0);
    int commits = 0;
    double got = 0;
    QObject::connect(&e, &NumberEdit::ValueCommitted, [&](double v) {
      ++commits;
      got = v;
    });
    e.setText(QString::fromUtf8(t.text));
    emit e.editingFinished();
    EXPECT_EQ(commits, t.commits ? 1 : 0) << t.text;
    EXPECT_DOUBLE_EQ(e.Value(), t.value) << t.text;
    if (t.commits) {
      EXPECT_DOUBLE_EQ(got, t.value) << t.text;
      EXPECT_EQ(e.text(), e.Format(e.Value())) << t.text;
    } else {
      // A refused text stays where it was typed.
      EXPECT_EQ(e.text(), QString::fromUtf8(t.text));
      EXPECT_TRUE(e.Refused()) << t.text;
    }
  }
}

// A field with a step takes only its multiples: a typed number is rounded
// to the nearest (a half to the even one) before its minimum and its check,
// and shown so once it is left; the hint is the tooltip while nothing is
// refused, the refusal's message while it is.
TEST_F(Widgets, NumberEditWithAStepRoundsWhatIsTypedVisibly) {
  struct Typed {
    const char* text;
    double value;
    const char* shown;
  };
  for (const Typed& t : {Typed{"99.6", 100, "100 mm"}, Typed{"150.4", 150, "150 mm"}, Typed{"250.5", 250, "250 mm"},
                         Typed{"251.5", 252, "252 mm"}, Typed{"-0.4", 0, "0 mm"}, Typed{"12", 12, "12 mm"}}) {
    NumberEdit e;
    e.SetDecimals(0, true);
    e.SetSuffix(QStringLiteral(" mm"));
    e.SetRaster(1);
    double got = -1;
    QObject::connect(&e, &NumberEdit::ValueCommitted, [&](double v) { got = v; });
    e.setText(QString::fromUtf8(t.text));
    emit e.editingFinished();
    EXPECT_EQ(got, t.value) << t.text;
    EXPECT_FALSE(std::signbit(got)) << t.text;
    EXPECT_EQ(e.text().toStdString(), t.shown);
  }
  // The check sees the rounded value: 0.4 mm is refused as the 0 mm it
  // would be designed as.
  NumberEdit e;
  e.SetSuffix(QStringLiteral(" mm"));
  e.SetRaster(1);
  e.SetValue(7);
  double checked = -1;
  e.SetValueCheck([&checked](double v) {
    checked = v;
    return v > 0 ? QString() : QStringLiteral("h = 0 mm is outside 0 mm < h");
  });
  e.SetHint([] { return QStringLiteral("whole mm"); });
  QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
  QApplication::sendEvent(&e, &help);
  EXPECT_EQ(e.toolTip(), QStringLiteral("whole mm"));
  e.setText(QStringLiteral("0.4"));
  emit e.editingFinished();
  EXPECT_EQ(checked, 0);
  EXPECT_TRUE(e.Refused());
  EXPECT_EQ(e.Value(), 7);
  QApplication::sendEvent(&e, &help);
  EXPECT_EQ(e.toolTip(), e.RefusalMessage());
}

// The edit writes and reads numbers in the one format of the user's settings,
// whatever Qt's own locale says.
TEST_F(Widgets, NumberEditUsesTheSettingsSeparator) {
  QLocale::setDefault(QLocale::c());
  platform::UniFormat().DecimalSeparator = u',';
  NumberEdit e;
  e.SetDecimals(2, false);
  e.SetSuffix(QStringLiteral(" kN"));
  e.SetValue(12.5);
  EXPECT_EQ(e.text(), QStringLiteral("12,50 kN"));
  double v = 0;
  EXPECT_TRUE(e.Parse(QStringLiteral("3,25"), v));
  EXPECT_DOUBLE_EQ(v, 3.25);
  EXPECT_FALSE(e.Parse(QStringLiteral("3.25"), v));
  e.SetDecimals(2, true);
  // A value that rounds to zero at the field's decimals shows as that zero,
  // never "-0" and never in the general form: 0 itself, also negative, a
  // small value and the residue of a sum that cancels (1.35 · 3 + 1.5 ·
  // (-2.7) kNm leaves 4.66e-16 kNm).
  for (double v : {-0.001, -0.0, 4.656612873077393e-16, -1e-12}) {
    e.SetValue(v);
    EXPECT_EQ(e.text(), QStringLiteral("0 kN")) << v;
  }
  e.SetDecimals(2, false);
  for (double v : {0.004, -0.0049, 4.656612873077393e-10, -1e-12}) {
    e.SetValue(v);
    EXPECT_EQ(e.text(), QStringLiteral("0,00 kN")) << v;
  }
  e.SetValue(0.005);
  EXPECT_EQ(e.text(), QStringLiteral("0,01 kN"));
  e.SetValue(-2.7 - 1e-12);
  EXPECT_EQ(e.text(), QStringLiteral("-2,70 kN"));
}

// Qt's own texts (file dialogs, message-box buttons) follow the interface
// language; switching back to English removes the translation.
TEST_F(Widgets, QtTranslationsFollowTheInterfaceLanguage) {
  struct Case {
    int language;
    const char* cancel;
    const char* look_in;
  } cases[] = {
      {0, "Abbrechen", "Suchen in:"}, {2, "Отказ", nullptr}, {3, "Annuller", nullptr}, {1, "Cancel", "Look in:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_TRUE(ApplyQtTranslations(c.language));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(c.cancel));
    if (c.look_in) {
      EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8(c.look_in));
    } else {
      EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    }
  }
}

// The user's regional settings give the one format: decimal separator and
// short date pattern in the format module's letters.
TEST(UserFormat, FromTheRegionalSettings) {
  struct Case {
    QLocale locale;
    char16_t separator;
    char16_t thousands;
    const char16_t* date;
    const char16_t* shown;  // 14 December 2026, 9:05:07
  } cases[] = {
      {QLocale::c(), u'.', u',', u"yyyy-MM-dd", u"2026-12-14 09:05:07"},
      {QLocale(QLocale::German, QLocale::Germany), u',', u'.', u"dd.MM.yy", u"14.12.26 09:05:07"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), u'.', u',', u"dd/MM/yyyy", u"14/12/2026 09:05:07"},
      {QLocale(QLocale::English, QLocale::UnitedStates), u'.', u',', u"M/d/yy", u"12/14/26 9:05:07"},
      {QLocale(QLocale::Bulgarian, QLocale::Bulgaria), u',', u'\u00a0', u"d.MM.yy г.", u"14.12.26 г. 9:05:07 ч."},
      {QLocale(QLocale::Danish, QLocale::Denmark), u',', u'.', u"dd.MM.yyyy", u"14.12.2026 09.05.07"},
  };
  const double when = platform::EncodeDate(2026, 12, 14) + platform::EncodeTime(9, 5, 7, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    const platform::UniFormatSettings fs = UserFormatSettings(c.locale);
    EXPECT_EQ(fs.DecimalSeparator, c.separator);
    EXPECT_EQ(static_cast<int>(fs.ThousandSeparator), static_cast<int>(c.thousands));
    EXPECT_EQ(QString::fromStdU16String(fs.ShortDateFormat), QString::fromStdU16String(c.date));
    EXPECT_EQ(QString::fromStdU16String(platform::FormatDateTime(when, fs)), QString::fromStdU16String(c.shown));
  }
  // Names and markers without a counterpart are left out.
  EXPECT_EQ(FormatPattern(QStringLiteral("dddd, d MMMM yyyy")), u", d MM yyyy");
  EXPECT_EQ(FormatPattern(QStringLiteral("h:mm:ss AP t")), u"h:nn:ss");
  EXPECT_EQ(FormatPattern(QStringLiteral("'o''clock' HH")), u"o'clock hh");
  EXPECT_EQ(FormatPattern(QStringLiteral("AP")), u"");
}

// A text the edit cannot read is refused where it was typed: the text stays,
// the field turns red and a message under it names the text and the
// separator; nothing is committed. A number commits and clears it all;
// Escape puts the stored value back.
// The message of a refused field keeps clear of the widget that has the
// focus: the next field straight under it (after Tab) stays visible, the
// message goes above the refused field; a field with room beside it only
// puts it there.
TEST_F(Widgets, NumberEditMessageDoesNotCoverTheFieldWithTheFocus) {
  platform::UniFormat().DecimalSeparator = u',';
  struct Case {
    QRect next;
    const char* where;
  };
  for (const Case& c : {Case{QRect(20, 150, 120, 22), "below"}, Case{QRect(20, 124, 120, 22), "above"},
                        Case{QRect(0, 0, 1, 1), "no other field near"}}) {
    SCOPED_TRACE(c.where);
    QWidget window;
    window.resize(400, 300);
    auto* e = new NumberEdit(&window);
    e->setGeometry(20, 100, 120, 22);
    auto* next = new NumberEdit(&window);
    next->setGeometry(c.next);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    e->setFocus();
    e->setText(QStringLiteral("9.5"));
    next->setFocus();  // Tab: the refusal comes with the focus change
    emit e->editingFinished();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(e->Refused());
    QLabel* m = e->MessageLabel();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    EXPECT_TRUE(window.rect().contains(m->geometry()));
    EXPECT_FALSE(m->geometry().intersects(next->geometry())) << m->geometry().y();
    EXPECT_FALSE(m->geometry().intersects(e->geometry()));
  }
}

TEST_F(Widgets, NumberEditRefusesAnUnreadableTextVisiblyAtTheField) {
  struct Case {
    char16_t separator;
    const char* typed;
  };
  for (const Case& c : {Case{u'.', "9,5"}, Case{u',', "9.5"}, Case{u'.', "abc"}, Case{u'.', "1.000,5"}}) {
    SCOPED_TRACE(c.typed);
    platform::UniFormat().DecimalSeparator = c.separator;
    QWidget window;
    window.resize(400, 300);
    auto* e = new NumberEdit(&window);
    e->setGeometry(20, 20, 120, 22);
    e->SetSuffix(QStringLiteral(" kN"));
    e->SetValue(5);
    window.show();
    int commits = 0;
    QStringList refused;
    QObject::connect(e, &NumberEdit::ValueCommitted, [&](double) { ++commits; });
    QObject::connect(e, &NumberEdit::InputRefused, [&](const QString& t) { refused << t; });
    e->setText(QString::fromUtf8(c.typed));
    emit e->editingFinished();
    QApplication::processEvents();
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(refused, QStringList{QString::fromUtf8(c.typed)});
    EXPECT_EQ(e->text(), QString::fromUtf8(c.typed));  // not replaced
    EXPECT_DOUBLE_EQ(e->Value(), 5);
    ASSERT_TRUE(e->Refused());
    EXPECT_TRUE(e->RefusalMessage().contains(QStringLiteral("'%1'").arg(QString::fromUtf8(c.typed))));
    EXPECT_TRUE(e->RefusalMessage().contains(QChar(c.separator)));
    EXPECT_NE(e->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
    ASSERT_NE(e->MessageLabel(), nullptr);
    EXPECT_TRUE(e->MessageLabel()->isVisible());
    EXPECT_EQ(e->MessageLabel()->text(), e->RefusalMessage());
    // Under the field, inside the window.
    EXPECT_GE(e->MessageLabel()->y(), e->geometry().bottom());
    EXPECT_TRUE(window.rect().contains(e->MessageLabel()->geometry()));
    // Corrected: committed, the message goes.
    e->setText(c.separator == u',' ? QStringLiteral("9,5") : QStringLiteral("9.5"));
    emit e->editingFinished();
    EXPECT_EQ(commits, 1);
    EXPECT_DOUBLE_EQ(e->Value(), 9.5);
    EXPECT_FALSE(e->Refused());
    EXPECT_EQ(e->MessageLabel(), nullptr);
    // Refused again, then given up with Escape.
    e->setText(QString::fromUtf8(c.typed));
    emit e->editingFinished();
    ASSERT_TRUE(e->Refused());
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(e->Refused());
    EXPECT_EQ(e->text(), e->Format(9.5));
  }
  platform::UniFormat() = PointSettings();
}

TEST_F(Widgets, SideBarCollapsesIn3PixelStepsAndReportsTheEnd) {
  TKRMXPBar bar;
  bar.resize(200, bar.height());
  EXPECT_EQ(bar.height(), 185);  // 28 + 150 + 5 + 2
  std::vector<std::string> events;
  QObject::connect(&bar, &TKRMXPBar::CollapsedChange, [&](bool c) { events.push_back(c ? "change:c" : "change:e"); });
  QObject::connect(&bar, &TKRMXPBar::AfterCollapsedChange,
                   [&](bool c) { events.push_back(c ? "after:c" : "after:e"); });
  bar.SetCollapsed(true);
  EXPECT_TRUE(bar.Rolling());
  EXPECT_FALSE(bar.Collapsed());  // flips when the roll ends
  int steps = 0;
  int last = bar.height();
  while (bar.Rolling()) {
    bar.RollTick();
    ++steps;
    EXPECT_EQ(last - bar.height(), 3);
    last = bar.height();
  }
  EXPECT_EQ(steps, 50);
  EXPECT_EQ(bar.height(), 35);
  EXPECT_TRUE(bar.Collapsed());
  EXPECT_EQ(events, (std::vector<std::string>{"change:c"}));
  QApplication::processEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"change:c", "after:c"}));
}

TEST_F(Widgets, SideBarVetoKeepsItAsItIsAndFiresNothingElse) {
  TKRMXPBar bar;
  int others = 0;
  QObject::connect(&bar, &TKRMXPBar::CollapsedChanging, [](bool, bool* allow) { *allow = false; });
  QObject::connect(&bar, &TKRMXPBar::BeforeCollapsedChange, [&](bool) { ++others; });
  QObject::connect(&bar, &TKRMXPBar::CollapsedChange, [&](bool) { ++others; });
  bar.SetCollapsed(true);
  QApplication::processEvents();
  EXPECT_FALSE(bar.Rolling());
  EXPECT_FALSE(bar.Collapsed());
  EXPECT_EQ(bar.height(), 185);
  EXPECT_EQ(others, 0);
}

TEST_F(Widgets, SideBarToggleDuringARollTurnsItRound) {
  TKRMXPBar bar;
  bar.SetCollapsed(true);
  for (int i = 0; i < 10; ++i) bar.RollTick();
  EXPECT_EQ(bar.height(), 155);
  bar.SetCollapsed(false);  // back
  while (bar.Rolling()) bar.RollTick();
  EXPECT_FALSE(bar.Collapsed());
  EXPECT_EQ(bar.height(), 185);
}

TEST_F(Widgets, DestroyingARollingBarStopsTheRoll) {
  auto* bar = new TKRMXPBar;
  bar->SetRollDelay(1);
  bar->SetCollapsed(true);
  ASSERT_TRUE(bar->Rolling());
  delete bar;
  QApplication::processEvents();  // no tick reaches the freed bar
  SUCCEED();
}

TEST_F(Widgets, GroupedBarsFormAnAccordion) {
  QWidget parent;
  std::array<TKRMXPBar*, 3> bars{};
  for (auto*& b : bars) {
    b = new TKRMXPBar(&parent);
    b->SetFading(false);
  }
  for (auto* b : bars) b->SetGrouped(true);  // grouping collapses an expanded bar
  QApplication::processEvents();
  for (auto* b : bars) EXPECT_TRUE(b->Collapsed());
  for (int open = 0; open < 3; ++open) {
    bars[static_cast<size_t>(open)]->SetCollapsed(false);
    QApplication::processEvents();
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bars[static_cast<size_t>(i)]->Collapsed(), i != open) << open;
  }
}

TEST_F(Widgets, RollButtonFromAWidthOf115) {
  TKRMXPBar bar;
  bar.setMinimumWidth(0);
  for (const auto& [w, shown] : {std::pair{114, false}, std::pair{115, true}, std::pair{300, true}}) {
    bar.resize(w, bar.height());
    EXPECT_EQ(bar.RollButtonShown(), shown) << w;
  }
  bar.resize(200, bar.height());
  EXPECT_EQ(bar.GetHitTestAt(200 - 20, 5 + 14), TKRMXPBarHitTest::htRollButton);
  EXPECT_EQ(bar.GetHitTestAt(20, 5 + 14), TKRMXPBarHitTest::htHeader);
  EXPECT_EQ(bar.GetHitTestAt(20, 2), TKRMXPBarHitTest::htNone);
  EXPECT_EQ(bar.GetHitTestAt(20, 100), TKRMXPBarHitTest::htNone);
}

TEST_F(Widgets, SideBarBodyNeverShowsLessThanItsContent) {
  TKRMXPBar bar;
  auto* v = new QVBoxLayout(bar.Body());
  auto* filler = new QWidget;
  filler->setMinimumHeight(300);
  v->addWidget(filler);
  bar.SetClientHeight(105);
  QApplication::processEvents();
  EXPECT_EQ(bar.ClientHeight(), 105);
  EXPECT_GE(bar.height(), 28 + 5 + 2 + 300);
}

TEST_F(Widgets, BevelHeadingFollowsTheFont) {
  TPanelWithBevel p;
  p.SetText(QStringLiteral("Options"));
  p.resize(200, 40);
  const int h = p.Label()->fontMetrics().height() + 4;
  EXPECT_EQ(p.height(), h);
  EXPECT_EQ(p.Bevel()->height(), 2);
  EXPECT_EQ(p.Bevel()->geometry().left(), p.Label()->width() + 6);
  EXPECT_EQ(p.Text(), QStringLiteral("Options"));
}

TEST_F(Widgets, LinkLabelHoverAndRestore) {
  TKRMLinkLabel l;
  QFont bold = l.font();
  bold.setBold(true);
  l.setFont(bold);
  const QColor normal = l.FontColor();
  EXPECT_EQ(normal, QColor(0, 102, 204));
  l.SetHovered(true);
  EXPECT_EQ(l.FontColor(), QColor(51, 153, 255));
  EXPECT_TRUE(l.font().underline());
  l.SetHovered(true);  // twice: nothing more
  l.SetHovered(false);
  EXPECT_EQ(l.FontColor(), normal);
  EXPECT_FALSE(l.font().underline());
  EXPECT_TRUE(l.font().bold());
  l.setEnabled(false);
  l.SetHovered(true);
  EXPECT_EQ(l.FontColor(), normal);
}

TEST(UpdateTracking, WhoIsToldOfTheStart) {
  struct Case {
    TTrackingSettings s;
    bool told;
  };
  for (const Case& c :
       {Case{{0, 0, 0, false}, false}, Case{{0, 0, 0x04, false}, true}, Case{{1, 0, 0, false}, true},
        Case{{0, 2, 0, false}, true}, Case{{0, 0, 0x01, false}, true}, Case{{0, 0, 0x08, false}, true},
        Case{{0, 0, 0x10, false}, false}, Case{{0, 0, 0, true}, true}, Case{TTrackingSettings{}, true}}) {
    const bool told = UpdateSettingsHas1(c.s) || UpdateSettingsHas2(c.s) || c.s.ClientAutoStart;
    EXPECT_EQ(told, c.told) << int(c.s.AllowCheckForUpdates) << " " << int(c.s.AllowDownload) << " "
                            << int(c.s.AskInstall);
  }
}

class Tracking : public ::testing::Test {
 protected:
  velta::testing::TempDir dir_;
  velta::testing::ScopedEnv root_{"VELTA_ROOT", dir_.path().string()};
  velta::testing::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_.path() / "config").string()};
};

TEST_F(Tracking, SettingsFileAndClientStart) {
  platform::folders::CreateTree();
  // No file: the defaults, which tell the client.
  EXPECT_EQ(LoadTrackingSettings(false).AllowCheckForUpdates, 2);
  const auto file = platform::folders::UpdateDir() / "Settings.json";
  auto write = [&](const std::string& text) { std::ofstream(file, std::ios::binary) << text; };
  write("\xEF\xBB\xBF{\"AllowCheckForUpdates\":0,\"AllowDownload\":0,\"AskInstall\":[],\"ClientAutoStart\":false}");
  auto s = LoadTrackingSettings(true);
  EXPECT_EQ(s.AllowCheckForUpdates, 0);
  EXPECT_EQ(s.AskInstall, 0);
  EXPECT_FALSE(s.ClientAutoStart);
  write("{\"AllowCheckForUpdates\":0}");  // no AskInstall: the defaults
  EXPECT_EQ(LoadTrackingSettings(false).AskInstall, 6);
  write("{\"AllowCheckForUpdates\":0,\"AllowDownload\":0,\"AskInstall\":[3,0,9]}");
  EXPECT_EQ(LoadTrackingSettings(false).AskInstall, 0x09);

  std::vector<QStringList> calls;
  TUpdateTracking t(QStringLiteral("/opt/velta dir/bin/Veltaplan"), [&](const QString& p, const QStringList& a) {
    calls.push_back(QStringList{p} + a);
    return true;
  });
  TTrackingSettings only_end{0, 0, 0x04, false};
  t.StartTracking(only_end);  // the client file is missing: silent
  t.StopTracking();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(t.Started());

  std::filesystem::create_directories(GetUpdateClientPath().parent_path());
  std::ofstream(GetUpdateClientPath()) << "#!/bin/sh\n";
  t.StartTracking(only_end);
  t.StopTracking();
  ASSERT_EQ(calls.size(), 2u);
  const QString client = QString::fromStdString(GetUpdateClientPath().string());
  EXPECT_EQ(calls[0],
            (QStringList{client, QStringLiteral("-started"), QStringLiteral("/opt/velta dir/bin/Veltaplan")}));
  EXPECT_EQ(calls[1], (QStringList{client, QStringLiteral("-closed"), QStringLiteral("/opt/velta dir/bin/Veltaplan")}));

  calls.clear();
  TUpdateTracking manual(QStringLiteral("/x"), [&](const QString& p, const QStringList& a) {
    calls.push_back(QStringList{p} + a);
    return true;
  });
  manual.StartTracking({0, 0, 0, false});
  manual.StopTracking();
  EXPECT_TRUE(calls.empty());
}

TEST_F(Widgets, FadeOutFallsToZeroOverItsDuration) {
  QWidget w;
  w.resize(100, 100);
  w.show();
  std::vector<double> steps;
  FadeOutWindow(&w, kFadeOutMs, [&](double o) { steps.push_back(o); });
  // The blend goes down in several steps and ends fully transparent.
  ASSERT_GE(steps.size(), 3u);
  EXPECT_GT(steps.front(), 0.8);
  EXPECT_EQ(steps.back(), 0.0);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i], steps[i - 1]) << i;
  // A hidden window is not faded.
  w.hide();
  steps.clear();
  FadeOutWindow(&w, kFadeOutMs, [&](double o) { steps.push_back(o); });
  EXPECT_TRUE(steps.empty());
}

TEST_F(Widgets, HintsGetNoHidingTimer) {
  TStayingHints::Install();
  QLabel label(QStringLiteral("x"));
  label.setToolTip(QStringLiteral("Exit program"));
  label.resize(80, 20);
  label.show();
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&label, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Exit program"));
  QToolTip::hideText();
}

}  // namespace
}  // namespace widgets_test
}  // namespace velta::app
