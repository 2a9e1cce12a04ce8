/*
 * Asks the user for printer, pages, copies and output file and turns the answers into a
 * TPrintRequest. The constructor builds the widgets, sets their texts and then fills the printer
 * list, whose combo box index is also the index into printers_. Page set-ups opened along the way
 * are kept by printer name in setups_. OK leads to TryAccept, which checks the fields in turn,
 * stays open with a message at the first problem and stores the request only after the last check.
 * PagesOfRequest works out the page numbers a request selects, which TryAccept uses to refuse an
 * empty choice.
 */
#include "app/print/print_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>
#include <algorithm>

#include "app/print/page_range.h"
#include "app/print/print_text_ids.h"
#include "app/widgets/message_service.h"
#include "app/widgets/ui_texts.h"

namespace velta::app {
namespace {

// The two collation pictures: three sheets per copy, stacked in order
// (collated) or sorted by page.
QPixmap CollatePicture(bool collated) {
  QPixmap pm(102, 53);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  QFont f = p.font();
  f.setPixelSize(10);
  p.setFont(f);
  // Collated: two stacks 1-2-3; not collated: stacks 1-1, 2-2, 3-3.
  const int stacks = collated ? 2 : 3;
  const int sheets = collated ? 3 : 2;
  for (int s = 0; s < stacks; ++s) {
    // Drawn from the back sheet to the front one, so that sheet 0 lies on top and covers part of
    // those behind it.
    for (int i = sheets - 1; i >= 0; --i) {
      // A stack is wider when collated because it holds three sheets: the second one starts at 52
      // and its last sheet ends at 52 + 10 + 20 = 82, inside the 102 pixels of the picture.
      const int x = s * (collated ? 52 : 34) + i * 5;
      const int y = 4 + i * 5;
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawRect(x, y, 20, 26);
      const int page = collated ? i + 1 : s + 1;
      p.drawText(QRect(x, y, 20, 26), Qt::AlignCenter, QString::number(page));
    }
  }
  return pm;
}

// A label's text as shown: "&" marks the mnemonic of the control the label
// belongs to ("&&" stands for one "&"). A label that belongs to no control
// shows the text without the marks.
QString WithoutMnemonic(const QString& text) {
  // "&Name" becomes "Name" and "A && B" becomes "A & B"; a single "&" at the very end is dropped.
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char('&')) {
      ++i;  // the mark goes; of "&&" one "&" stays
      if (i >= text.size()) break;
    }
    out += text.at(i);
  }
  return out;
}

// A QLabel without a buddy would show the "&" itself, so the marks are taken out there. The buddy
// must therefore be set before the text, which is why Build runs ahead of LanguageChanged.
void SetLabel(QLabel* label, const QString& text) { label->setText(label->buddy() ? text : WithoutMnemonic(text)); }

}  // namespace

// The current page and a typed list both arrive in r.pages; only All is counted out from
// page_count. Pages outside the report are dropped first, then the odd/even choice applies:
// 1,3,5-12 with 6 pages and odd pages gives 1,3,5. The order of r.pages is kept, and the result
// may be empty.
std::vector<int> PagesOfRequest(const TPrintRequest& r, int page_count) {
  std::vector<int> pages;
  if (r.range == TPrintRequest::Range::All) {
    for (int p = 1; p <= page_count; ++p) pages.push_back(p);
  } else {
    for (int p : r.pages) {
      if (p >= 1 && p <= page_count) pages.push_back(p);
    }
  }
  return FilterPages(pages, r.printWhat);
}

std::vector<TPrinterEntry> SystemPrinters() {
  std::vector<TPrinterEntry> out;
  const QString def = QPrinterInfo::defaultPrinterName();
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    TPrinterEntry e;
    e.name = info.printerName();
    e.driver = info.makeAndModel();
    e.where = info.location();
    // The mark is set on the entry before sorting, so it moves along with its printer; a stored
    // index would not.
    e.isDefault = e.name == def;
    out.push_back(e);
  }
  std::sort(out.begin(), out.end(), [](const TPrinterEntry& a, const TPrinterEntry& b) {
    return QString::localeAwareCompare(a.name, b.name) < 0;
  });
  return out;
}

// The standard value of propertiesDialog. It returns true only when the user confirmed, which
// ShowProperties takes as the sign that the printer was changed.
bool RunPageSetup(QPrinter& printer, QWidget* parent) {
  QPageSetupDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

TppPrintDialog2009::TppPrintDialog2009(TMessageService& messages, std::vector<TPrinterEntry> printers, int currentPage,
                                       bool allowPrintToFile, QWidget* parent)
    : QDialog(parent),
      propertiesDialog(&RunPageSetup),
      messages_(messages),
      printers_(std::move(printers)),
      current_page_(currentPage) {
  setObjectName(QStringLiteral("ppPrintDialog2009"));
  Build(allowPrintToFile);
  LanguageChanged();

  // Printers: the default one is selected, else the first.
  int selected = 0;
  // Items go in one for one and in the order of printers_. Sorting the combo box or adding an
  // extra item would break the shared index.
  for (size_t i = 0; i < printers_.size(); ++i) {
    cbxPrinters->addItem(printers_[i].name);
    if (printers_[i].isDefault) selected = static_cast<int>(i);
  }
  const bool none = printers_.empty();
  cbxPrinters->setVisible(!none);
  btnPrinterProperties->setVisible(!none);
  lblNoPrintersInstalled->setVisible(none);
  if (!none) {
    cbxPrinters->setCurrentIndex(selected);
    // Called by hand because the signal is connected only below, after the list is filled;
    // connected earlier, it would already fire while items are being added.
    PrinterSelected(selected);
  }
  connect(cbxPrinters, &QComboBox::currentIndexChanged, this, &TppPrintDialog2009::PrinterSelected);
}

void TppPrintDialog2009::Build(bool allowPrintToFile) {
  auto* root = new QVBoxLayout(this);

  GroupBoxPrinter = new QGroupBox(this);
  auto* pg = new QGridLayout(GroupBoxPrinter);
  lblPrinterName = new QLabel(GroupBoxPrinter);
  cbxPrinters = new QComboBox(GroupBoxPrinter);
  cbxPrinters->setObjectName(QStringLiteral("cbxPrinters"));
  btnPrinterProperties = new QPushButton(GroupBoxPrinter);
  btnPrinterProperties->setObjectName(QStringLiteral("btnPrinterProperties"));
  btnPrinterProperties->setEnabled(false);
  lblNoPrintersInstalled = new QLabel(GroupBoxPrinter);
  lblNoPrintersInstalled->setObjectName(QStringLiteral("lblNoPrintersInstalled"));
  lblNoPrintersInstalled->setVisible(false);
  lblPrinterType = new QLabel(GroupBoxPrinter);
  lblPrinterTypeDesc = new QLabel(GroupBoxPrinter);
  lblPrinterWhere = new QLabel(GroupBoxPrinter);
  lblPrinterWhereDesc = new QLabel(GroupBoxPrinter);
  pg->addWidget(lblPrinterName, 0, 0);
  pg->addWidget(cbxPrinters, 0, 1);
  // Shares the grid cell of cbxPrinters; the constructor shows just one of the two, depending on
  // whether there are printers.
  pg->addWidget(lblNoPrintersInstalled, 0, 1);
  pg->addWidget(btnPrinterProperties, 0, 2);
  pg->addWidget(lblPrinterType, 1, 0);
  pg->addWidget(lblPrinterTypeDesc, 1, 1, 1, 2);
  pg->addWidget(lblPrinterWhere, 2, 0);
  pg->addWidget(lblPrinterWhereDesc, 2, 1, 1, 2);
  pg->setColumnStretch(1, 1);
  root->addWidget(GroupBoxPrinter);
  // The labels' mnemonics lead to their controls.
  lblPrinterName->setBuddy(cbxPrinters);

  auto* row = new QHBoxLayout;
  GroupBoxPageRange = new QGroupBox(this);
  auto* rg = new QGridLayout(GroupBoxPageRange);
  rdbAll = new QRadioButton(GroupBoxPageRange);
  rdbCurrentPage = new QRadioButton(GroupBoxPageRange);
  rdbPages = new QRadioButton(GroupBoxPageRange);
  edtPageRange = new QLineEdit(GroupBoxPageRange);
  edtPageRange->setObjectName(QStringLiteral("edtPageRange"));
  lblPageRangeDescription = new QLabel(GroupBoxPageRange);
  lblPageRangeDescription->setWordWrap(true);
  // The three radio buttons exclude each other because they have the same parent,
  // GroupBoxPageRange; moving one to another parent would break that.
  rdbAll->setChecked(true);
  rg->addWidget(rdbAll, 0, 0, 1, 2);
  rg->addWidget(rdbCurrentPage, 1, 0, 1, 2);
  rg->addWidget(rdbPages, 2, 0);
  rg->addWidget(edtPageRange, 2, 1);
  rg->addWidget(lblPageRangeDescription, 3, 0, 1, 2);
  row->addWidget(GroupBoxPageRange, 1);

  GroupBoxCopies = new QGroupBox(this);
  auto* cg = new QGridLayout(GroupBoxCopies);
  lblNumberOfCopies = new QLabel(GroupBoxCopies);
  edtCopies = new QSpinBox(GroupBoxCopies);
  edtCopies->setObjectName(QStringLiteral("edtCopies"));
  edtCopies->setRange(kMinCopies, kMaxCopies);
  edtCopies->setValue(1);
  // A typed 0 becomes 1 when the field is left, instead of falling back to the number that was
  // there before.
  edtCopies->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  imgCollate = new QLabel(GroupBoxCopies);
  cbxCollate = new QCheckBox(GroupBoxCopies);
  lblNumberOfCopies->setBuddy(edtCopies);
  cg->addWidget(lblNumberOfCopies, 0, 0);
  cg->addWidget(edtCopies, 0, 1);
  cg->addWidget(imgCollate, 1, 0);
  cg->addWidget(cbxCollate, 1, 1);
  row->addWidget(GroupBoxCopies);
  root->addLayout(row);

  auto* what = new QHBoxLayout;
  cbxBackgroundPrinting = new QCheckBox(this);
  cbxBackgroundPrinting->setObjectName(QStringLiteral("cbxBackgroundPrinting"));
  lblPrintWhat = new QLabel(this);
  cbxPrintWhat = new QComboBox(this);
  lblPrintWhat->setBuddy(cbxPrintWhat);
  what->addWidget(cbxBackgroundPrinting);
  what->addStretch(1);
  what->addWidget(lblPrintWhat);
  what->addWidget(cbxPrintWhat);
  root->addLayout(what);

  pnlPrintToFile = new QWidget(this);
  auto* fg = new QGridLayout(pnlPrintToFile);
  fg->setContentsMargins(0, 0, 0, 0);
  cbxPrintToFile = new QCheckBox(pnlPrintToFile);
  cbxPrintToFile->setObjectName(QStringLiteral("cbxPrintToFile"));
  lblPrintToFileType = new QLabel(pnlPrintToFile);
  cbxPrintToFileTypes = new QComboBox(pnlPrintToFile);
  // The file type travels as item data, and BrowseFile and TryAccept read it from there, so the
  // order and wording of the entries can change freely.
  cbxPrintToFileTypes->addItem(QStringLiteral("PDF (*.pdf)"), static_cast<int>(TPrintRequest::FileType::Pdf));
  cbxPrintToFileTypes->addItem(QStringLiteral("Report archive (*.raf)"),
                               static_cast<int>(TPrintRequest::FileType::Archive));
  lblPrintToFileWhere = new QLabel(pnlPrintToFile);
  edtPrintToFileName = new QLineEdit(pnlPrintToFile);
  edtPrintToFileName->setObjectName(QStringLiteral("edtPrintToFileName"));
  spbPrintToFile = new QPushButton(QStringLiteral("..."), pnlPrintToFile);
  fg->addWidget(cbxPrintToFile, 0, 0, 1, 3);
  fg->addWidget(lblPrintToFileType, 1, 0);
  fg->addWidget(cbxPrintToFileTypes, 1, 1, 1, 2);
  fg->addWidget(lblPrintToFileWhere, 2, 0);
  fg->addWidget(edtPrintToFileName, 2, 1);
  fg->addWidget(spbPrintToFile, 2, 2);
  // Kept apart from the panel's visibility, so that TryAccept can tell whether file output was
  // offered at all.
  allow_file_ = allowPrintToFile;
  pnlPrintToFile->setVisible(allowPrintToFile);
  root->addWidget(pnlPrintToFile);
  // A box that starts unchecked sends no toggled signal, so the fields that depend on it are
  // disabled here once.
  PrintToFileToggled(false);

  // The labels' "&" marks their control's shortcut (Alt+letter).
  lblPrinterName->setBuddy(cbxPrinters);
  lblNumberOfCopies->setBuddy(edtCopies);
  lblPrintWhat->setBuddy(cbxPrintWhat);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnOK = new QPushButton(this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(this);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  root->addLayout(bottom);

  // Draws the first picture; toggled fires only when the box changes later.
  ShowCollatePicture();
  connect(cbxCollate, &QCheckBox::toggled, this, [this] { ShowCollatePicture(); });
  // toggled also fires for the button being switched off. Without the test on "on", a change from
  // All to Pages would run the clearing too.
  connect(rdbAll, &QRadioButton::toggled, this, [this](bool on) {
    if (on) edtPageRange->clear();
  });
  connect(rdbCurrentPage, &QRadioButton::toggled, this, [this](bool on) {
    if (on) edtPageRange->clear();
  });
  // textEdited reports typing only, not clear() or setText(). With textChanged, the clearing done
  // by the two buttons above would switch straight back to Pages.
  connect(edtPageRange, &QLineEdit::textEdited, this, [this] { rdbPages->setChecked(true); });
  connect(cbxPrintToFile, &QCheckBox::toggled, this, &TppPrintDialog2009::PrintToFileToggled);
  connect(btnPrinterProperties, &QPushButton::clicked, this, &TppPrintDialog2009::ShowProperties);
  connect(spbPrintToFile, &QPushButton::clicked, this, &TppPrintDialog2009::BrowseFile);
  connect(btnOK, &QPushButton::clicked, this, &TppPrintDialog2009::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TppPrintDialog2009::reject);
}

// Can run again after a change of language: it sets texts only and keeps the user's choices. The
// printer list and the file types are not touched.
void TppPrintDialog2009::LanguageChanged() {
  setWindowTitle(Txt(ptxt::kDialogCaption));
  GroupBoxPrinter->setTitle(Txt(ptxt::kPrinter));
  SetLabel(lblPrinterName, Txt(ptxt::kName));
  SetLabel(lblPrinterType, Txt(ptxt::kType));
  SetLabel(lblPrintToFileType, Txt(ptxt::kType));
  SetLabel(lblPrinterWhere, Txt(ptxt::kWhere));
  SetLabel(lblPrintToFileWhere, Txt(ptxt::kWhere));
  btnPrinterProperties->setText(Txt(ptxt::kProperties));
  cbxCollate->setText(Txt(ptxt::kCollate));
  GroupBoxPageRange->setTitle(Txt(ptxt::kPageRange));
  rdbAll->setText(Txt(ptxt::kAll));
  rdbCurrentPage->setText(Txt(ptxt::kCurrentPage));
  rdbPages->setText(Txt(ptxt::kPages));
  SetLabel(lblPageRangeDescription, Txt(ptxt::kPageRangeNote));
  GroupBoxCopies->setTitle(Txt(ptxt::kCopies));
  SetLabel(lblNumberOfCopies, Txt(ptxt::kNumberOfCopies));
  SetLabel(lblPrintWhat, Txt(ptxt::kPrintWhat));
  // clear() resets the index, so the choice is saved first and restored after refilling. On the
  // first run the index is -1, which becomes 0, all pages.
  const int what = std::max(0, cbxPrintWhat->currentIndex());
  cbxPrintWhat->clear();
  // The position of an entry must equal its printWhat value (0 all, 1 odd, 2 even), since
  // TryAccept reads the index and FilterPages compares against these numbers.
  cbxPrintWhat->addItem(Txt(ptxt::kAllPagesInRange), 0);
  cbxPrintWhat->addItem(Txt(ptxt::kOddPages), 1);
  cbxPrintWhat->addItem(Txt(ptxt::kEvenPages), 2);
  cbxPrintWhat->setCurrentIndex(what);
  cbxPrintToFile->setText(Txt(ptxt::kPrintToFile));
  btnOK->setText(Txt(ptxt::kOk));
  btnCancel->setText(Txt(ptxt::kCancel));
  cbxBackgroundPrinting->setText(Txt(ptxt::kPrintInBackground));
  SetLabel(lblNoPrintersInstalled, Txt(ptxt::kNoPrinters));
}

void TppPrintDialog2009::SetBackgroundPrinting(bool enabled, bool active) {
  cbxBackgroundPrinting->setVisible(enabled);
  // A hidden box is also unchecked, because TryAccept reads its state without asking whether it is
  // visible.
  cbxBackgroundPrinting->setChecked(enabled && active);
}

// Runs from the constructor, on a change of the combo box and after the properties were edited. An
// index outside printers_, such as -1 for no selection, clears both descriptions and disables the
// properties button.
void TppPrintDialog2009::PrinterSelected(int index) {
  const bool valid = index >= 0 && index < static_cast<int>(printers_.size());
  btnPrinterProperties->setEnabled(valid);
  if (!valid) {
    lblPrinterTypeDesc->clear();
    lblPrinterWhereDesc->clear();
    return;
  }
  lblPrinterTypeDesc->setText(printers_[static_cast<size_t>(index)].driver);
  lblPrinterWhereDesc->setText(printers_[static_cast<size_t>(index)].where);
}

// Creates the set-up on the first request for a name and returns the same object afterwards, so
// changes made in the properties survive switching to another printer and back. The shared pointer
// lets a request hold on to it after the dialog is gone.
std::shared_ptr<QPrinter> TppPrintDialog2009::SetupOf(const QString& name) {
  auto& setup = setups_[name];
  if (!setup) {
    setup = std::make_shared<QPrinter>(QPrinter::HighResolution);
    setup->setPrinterName(name);
    // Puts the origin at the corner of the paper instead of the corner of the printable area.
    setup->setFullPage(true);
  }
  return setup;
}

void TppPrintDialog2009::ShowProperties() {
  const int index = cbxPrinters->currentIndex();
  if (index < 0 || index >= static_cast<int>(printers_.size()) || !propertiesDialog) return;
  // A reference, so that the new make and place below are stored in printers_ and still show when
  // the printer is selected again.
  TPrinterEntry& entry = printers_[static_cast<size_t>(index)];
  // The page set-up changes the printer only when it is confirmed.
  if (!propertiesDialog(*SetupOf(entry.name), this)) return;
  printer_changed_ = true;
  // The driver may report another make or place now.
  const QPrinterInfo info = QPrinterInfo::printerInfo(entry.name);
  // A null info means the system no longer finds a printer of this name; the texts known so far
  // then stay.
  if (!info.isNull()) {
    entry.driver = info.makeAndModel();
    entry.where = info.location();
  }
  PrinterSelected(index);
}

void TppPrintDialog2009::PrintToFileToggled(bool on) {
  cbxPrintToFileTypes->setEnabled(on);
  edtPrintToFileName->setEnabled(on);
  spbPrintToFile->setEnabled(on);
}

void TppPrintDialog2009::BrowseFile() {
  // The chosen type sets both the filter and the extension handed to the file dialog.
  const bool pdf = cbxPrintToFileTypes->currentData().toInt() == static_cast<int>(TPrintRequest::FileType::Pdf);
  const QString filter = pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("Report archive (*.raf)");
  const QString name = messages_.SaveFileName(this, edtPrintToFileName->text(), filter,
                                              pdf ? QStringLiteral("pdf") : QStringLiteral("raf"));
  // An empty result leaves the name typed so far in place.
  if (!name.isEmpty()) edtPrintToFileName->setText(name);
}

void TppPrintDialog2009::ShowCollatePicture() { imgCollate->setPixmap(CollatePicture(cbxCollate->isChecked())); }

// Fills a local request step by step and copies it to request_ only at the end, so a refused
// attempt leaves the previous request as it was. False means that a message or question was shown
// and the dialog is still open.
bool TppPrintDialog2009::TryAccept() {
  TPrintRequest r;
  // 1. The page list.
  if (rdbPages->isChecked()) {
    r.range = TPrintRequest::Range::Pages;
    // An empty field and an invalid text such as "3-" both give an empty list, so both end in the
    // same message.
    r.pages = ParsePageRange(edtPageRange->text().toStdU16String());
    if (r.pages.empty()) {
      messages_.Error(this, Txt(ptxt::kDialogCaption), Txt(ptxt::kNoPagesEntered));
      return false;
    }
  } else if (rdbCurrentPage->isChecked()) {
    r.range = TPrintRequest::Range::CurrentPage;
    // A current page of 0 or less counts as page 1.
    r.pages = {std::max(1, current_page_)};
  }
  r.printWhat = std::max(0, cbxPrintWhat->currentIndex());
  // A choice that leaves no page of the report (even pages of "3", page 15
  // of 11) would print nothing.
  if (page_count_ > 0 && PagesOfRequest(r, page_count_).empty()) {
    // With a page_count_ of 0 this check is skipped, as there is nothing to compare the choice
    // with.
    messages_.Error(this, Txt(ptxt::kDialogCaption), OwnText(TOwnText::NothingToPrint).arg(page_count_));
    return false;
  }
  // 2. Printing to a file.
  r.toFile = allow_file_ && cbxPrintToFile->isChecked();
  if (r.toFile) {
    r.fileType = static_cast<TPrintRequest::FileType>(cbxPrintToFileTypes->currentData().toInt());
    QString name = edtPrintToFileName->text().trimmed();
    if (name.isEmpty()) {
      messages_.Error(this, Txt(ptxt::kDialogCaption), Txt(ptxt::kNoFileName));
      return false;
    }
    // 3. The device's extension when the name has none.
    const QString ext = r.fileType == TPrintRequest::FileType::Pdf ? QStringLiteral("pdf") : QStringLiteral("raf");
    // A name ending in a dot also has an empty suffix, so it must be caught first: "report."
    // becomes "report.pdf", not "report..pdf". "report" gets ".pdf" below, and "report.txt" stays
    // as typed.
    if (name.endsWith(QLatin1Char('.'))) {
      name += ext;
    } else if (QFileInfo(name).suffix().isEmpty()) {
      name += QLatin1Char('.') + ext;
    }
    // Asked only after the extension was added, because the completed name is the one that would
    // be overwritten.
    if (QFileInfo::exists(name)) {
      QApplication::beep();
      const Answer a = messages_.Question(this, Txt(ptxt::kDialogCaption),
                                          name + QStringLiteral(" already exists.\nDo you want to replace it?"), false);
      // Any answer but Yes goes back to the open dialog, where the name can be changed.
      if (a != Answer::Yes) return false;
    }
    r.fileName = name;
  } else if (printers_.empty()) {
    // 4. Nothing to print on.
    messages_.Error(this, Txt(ptxt::kDialogCaption), Txt(ptxt::kNoPrinters));
    // Reached only without file output, so a computer with no printer can still print to a file.
    return false;
  } else {
    r.printer = cbxPrinters->currentText();
    // A set-up exists only if the properties of this printer were opened here; otherwise r.setup
    // keeps its initial value.
    if (const auto it = setups_.find(r.printer); it != setups_.end()) r.setup = it->second;
  }
  // Leaving the field turns a text that is not a whole number into 1.
  r.copies = CopiesFromText(edtCopies->cleanText().toStdU16String());
  r.collate = cbxCollate->isChecked();
  r.background = cbxBackgroundPrinting->isChecked();
  request_ = r;
  // Must name the base class: a plain accept() would call the override below, which leads back
  // into TryAccept.
  QDialog::accept();
  return true;
}

// Replaces the usual closing on OK or Enter. The result can be dropped, since TryAccept closes the
// dialog itself on success and leaves it open otherwise.
void TppPrintDialog2009::accept() { TryAccept(); }

}  // namespace velta::app
