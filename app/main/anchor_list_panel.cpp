/*
 * Fills a list with one row per catalogue anchor and keeps the backend's current anchor in step
 * with the current row. A row stores just its catalogue index; DuebelOf turns it back into the
 * record for sorting, filtering and cell texts. A change of row runs FocusChanged, which sets the
 * backend's anchor, loads the picture and asks for a redraw. The picture comes either directly or
 * through the reader's signal, and both ways end in ZeigeDuebelBild. A filter change recomputes
 * visibility first and then moves the selection off a hidden row.
 */
#include "app/main/anchor_list_panel.h"

#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "app/widgets/ui_texts.h"
#include "design/model/catalogue_loader.h"
#include "design/model/display_texts.h"
#include "design/services/language_binding.h"
#include "imaging/picture_decoder.h"
#include "imaging/resampler.h"
#include "language/text_ids.h"

namespace velta::app {

namespace {

// The item data under this role is the anchor's index in the catalogue list, so a row still finds
// its anchor after sorting has moved it.
constexpr int kDuebelRole = Qt::UserRole + 1;
// A catalogue picture is a photograph or drawing of some MB at most.
constexpr uint64_t kMaxBildBytes = uint64_t{64} << 20;

// Compares instead of subtracting: a difference of 0.5 cut to int would be 0 and make two
// different values equal.
int Vergleich(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

imaging::TDecodedPicture KatalogBildDekodieren(const std::filesystem::path& file) {
  // Opened in the pictures' folder: a link out of it is not followed.
  return imaging::DecodePictureFile(file, kMaxBildBytes);
}

TKatalogBild KatalogBildLesen(const std::u16string& name) {
  if (name.empty()) return {};
  const std::filesystem::path file = design::KatalogBildDatei(name);
  if (file.empty()) return {};
  imaging::TDecodedPicture decoded = KatalogBildDekodieren(file);
  if (decoded.Refused()) return {QImage(), PictureRefusal(Q(name), decoded), QSize()};
  // Taken before the next line moves the image away.
  const QSize original = decoded.image.size();
  return {std::move(decoded.image), QString(), original};
}

TKatalogBild KatalogBildAus(const std::u16string& name, const TKatalogBildDaten& bild) {
  if (bild.decoded.Refused()) return {QImage(), PictureRefusal(Q(name), bild.decoded), QSize()};
  return {bild.image, QString(), bild.original};
}

QPixmap KatalogBildImKasten(const QImage& image, QSize box, QSize original) {
  if (image.isNull()) return {};
  // A picture kept reduced is fitted as its stored size is.
  const QSize fitted = imaging::FitIntoBox(original.isEmpty() ? image.size() : original, box);
  if (fitted.isEmpty()) return {};
  return QPixmap::fromImage(imaging::Resample(image, fitted, imaging::TResampleFilter::Box));
}

// Passes no stored size to the fitting, because the image read here has not been reduced and its
// own size is the stored one.
QPixmap KatalogBild(const std::u16string& name, QSize box, QSize* original, QString* refusal) {
  TKatalogBild bild = KatalogBildLesen(name);
  if (original) *original = bild.original;
  if (refusal) *refusal = bild.refusal;
  return KatalogBildImKasten(bild.image, box);
}

QString TFormDuebelAuswahl::CellText(const design::TDuebelLesen& d, int column) {
  switch (column) {
    case 0: {
      const QString name = Q(d.KurzBezeichnung());
      return name.isEmpty() ? Txt(text::kUnnamed) : name;
    }
    case 1: {
      const QString m = Q(design::TToStr::MaterialOhneKlasse(d.MaterialOhneKlasse()));
      // Falls back to the full material text when the material has no text without its class.
      return m.isEmpty() ? Q(design::TToStr::Material(d.Material())) : m;
    }
    case 2: return Q(d.DuebelGroesse());
    default: return {};
  }
}

// Column 1 orders by the material's value and column 2 by d, not by the cell texts, so the order
// does not depend on the language. Any other column takes the first difference found in name,
// material and d.
int TFormDuebelAuswahl::Compare(const design::TDuebelLesen& a, const design::TDuebelLesen& b, int column) {
  auto name = [&] { return QString::compare(Q(a.KurzBezeichnung()), Q(b.KurzBezeichnung()), Qt::CaseInsensitive); };
  auto material = [&] { return Vergleich(a.Material(), b.Material()); };
  auto diameter = [&] { return Vergleich(a.d(), b.d()); };
  switch (column) {
    case 0: return name();
    case 1: return material();
    case 2: return diameter();
    default: {
      if (int c = name()) return c;
      if (int c = material()) return c;
      return diameter();
    }
  }
}

// backend_ is bound from ctx_, not from the parameter, which has been moved from by then; ctx_
// must therefore stay declared before backend_.
TFormDuebelAuswahl::TFormDuebelAuswahl(TPageContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), backend_(ctx_.backend) {
  setObjectName(QStringLiteral("FormDuebelAuswahl"));
  pnlParent = this;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  v->setSpacing(8);
  btnFilter = new QPushButton(this);
  btnFilter->setObjectName(QStringLiteral("btnFilter"));
  btnFilter->setCheckable(true);
  btnFilter->setCursor(Qt::PointingHandCursor);
  v->addWidget(btnFilter);

  SplitterBemessung = new QSplitter(Qt::Vertical, this);
  SplitterBemessung->setObjectName(QStringLiteral("SplitterBemessung"));
  SplitterBemessung->setChildrenCollapsible(false);
  SplitterBemessung->setHandleWidth(5);
  v->addWidget(SplitterBemessung, 1);

  auto* pnlDuebelListe = new QFrame(SplitterBemessung);
  pnlDuebelListe->setObjectName(QStringLiteral("pnlDuebelListe"));
  pnlDuebelListe->setFrameShape(QFrame::StyledPanel);
  auto* lv = new QVBoxLayout(pnlDuebelListe);
  lv->setContentsMargins(1, 1, 1, 1);
  lv->setSpacing(0);
  vstDuebelListe = new TSortableList(pnlDuebelListe);
  vstDuebelListe->setObjectName(QStringLiteral("vstDuebelListe"));
  vstDuebelListe->setColumnCount(3);
  vstDuebelListe->header()->setMinimumSectionSize(31);
  vstDuebelListe->setColumnWidth(0, 123);
  vstDuebelListe->setColumnWidth(1, 54);
  vstDuebelListe->setColumnWidth(2, 39);
  vstDuebelListe->header()->setStretchLastSection(true);
  lv->addWidget(vstDuebelListe, 1);
  imgDuebel = new QLabel(pnlDuebelListe);
  imgDuebel->setObjectName(QStringLiteral("imgDuebel"));
  imgDuebel->setFixedHeight(72);
  imgDuebel->setMinimumWidth(10);
  imgDuebel->setAlignment(Qt::AlignCenter);
  imgDuebel->setWordWrap(true);
  imgDuebel->setStyleSheet(QStringLiteral("QLabel { background: white; border-top: 1px solid #c0c0c0; }"));
  lv->addWidget(imgDuebel);

  pnlBemessung = new QWidget(SplitterBemessung);
  pnlBemessung->setObjectName(QStringLiteral("pnlBemessung"));
  pnlBemessung->setMinimumHeight(64);
  pnlBemessung->setMaximumHeight(456);
  auto* bv = new QVBoxLayout(pnlBemessung);
  bv->setContentsMargins(0, 0, 0, 0);
  SplitterBemessung->addWidget(pnlDuebelListe);
  SplitterBemessung->addWidget(pnlBemessung);
  // Extra height goes to the list; the utilisation panel keeps its own until the user drags the
  // splitter.
  SplitterBemessung->setStretchFactor(0, 1);
  SplitterBemessung->setStretchFactor(1, 0);
  SplitterBemessung->setSizes({300, 200});

  // 2. the filter pop-up
  std::vector<TDuebelFamilie> familien;
  // A family list that cannot be read does not stop the panel: familien stays empty and the filter
  // is built without families.
  try {
    familien = LadeDuebelFamilien(DuebelFamilienDatei());
  } catch (const std::exception& e) {
    // Told in the user's language with what to do; the reader's account of
    // the failure is the details.
    const QString datei = QString::fromStdString(DuebelFamilienDatei().filename().string());
    QString text = Txt(text::kKatalogFamilienUnlesbar);
    text = text.contains(QLatin1String("%s")) ? text.replace(QLatin1String("%s"), datei) : text;
    // Without a text in the language tables the exception's own message becomes the main text, and
    // the details stay empty so that it is not shown twice.
    ctx_.messages.Error(this, Txt(text::kAnchorDesign), text.isEmpty() ? QString::fromUtf8(e.what()) : text,
                        text.isEmpty() ? QString() : QString::fromUtf8(e.what()));
  }
  filter_ = new TFormDuebelfilter(btnFilter, std::move(familien));
  connect(filter_, &TFormDuebelfilter::Changed, this, &TFormDuebelAuswahl::FilterChanged);
  connect(btnFilter, &QPushButton::clicked, this, &TFormDuebelAuswahl::btnFilterClick);

  // 3. the utilisation panel (the owner binds it to the result event)
  bemessung_ = new TfrmBemessung(backend_, pnlBemessung);
  bv->addWidget(bemessung_);

  // 4. one row per catalogue anchor
  auto& liste = backend_.DuebelListe();
  for (int32_t i = 0; i < liste.Anzahl(); ++i) {
    auto* item = new QTreeWidgetItem(vstDuebelListe);
    item->setData(0, kDuebelRole, i);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  }
  vstDuebelListe->SetCompare([this](const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) {
    return Compare(DuebelOf(a), DuebelOf(b), column);
  });
  // The filter offers what the catalogue has.
  {
    std::vector<design::TDuebel> alle;
    for (int32_t i = 0; i < liste.Anzahl(); ++i) alle.push_back(liste.Record(i));
    filter_->SetKatalog(alle);
  }
  // 5. sorted; the utilisation rows
  ApplyFilter();
  vstDuebelListe->Sort();
  bemessung_->LadeVSTAuslastung();
  // Connected only after the rows are filled, filtered and sorted, so that a change of the current
  // row during that work does not reach the backend through FocusChanged.
  connect(vstDuebelListe, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { FocusChanged(current); });
  // The picture the box waits for, once read.
  if (ctx_.bilder) {
    connect(ctx_.bilder, &TKatalogBilder::Gelesen, this,
            [this](const std::u16string& name, const TKatalogBildPtr& bild) {
              // Drops a picture that comes too late: if the user goes from anchor A to B before A
              // is read, bild_name_ already names B and A's picture is ignored.
              if (name == bild_name_ && bild) ZeigeDuebelBild(KatalogBildAus(name, *bild));
            });
  }
  LadeSprachStrings();
}

// Gives an unbound anchor for a null item or an index outside the catalogue list; callers test it
// with its bool conversion before they read from it.
design::TDuebel TFormDuebelAuswahl::DuebelOf(const QTreeWidgetItem* item) const {
  if (!item) return {};
  const int i = item->data(0, kDuebelRole).toInt();
  auto& liste = backend_.DuebelListe();
  return i >= 0 && i < liste.Anzahl() ? liste.Record(i) : design::TDuebel();
}

std::vector<design::TDuebel> TFormDuebelAuswahl::SichtbareDuebel() const {
  std::vector<design::TDuebel> out;
  for (auto* item : vstDuebelListe->VisibleItems()) out.push_back(DuebelOf(item));
  return out;
}

// Changes visibility only. The current row may be hidden afterwards, which FilterChanged deals
// with.
void TFormDuebelAuswahl::ApplyFilter() {
  const TFilterZustand z = filter_->Zustand();
  for (int i = 0; i < vstDuebelListe->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = vstDuebelListe->topLevelItem(i);
    vstDuebelListe->SetRowVisible(item, DuebelSichtbar(z, filter_->Familien(), DuebelOf(item)));
  }
  vstDuebelListe->Restripe();
}

void TFormDuebelAuswahl::LoadParameters() { WaehleDuebel(backend_.Eingabe().DuebelGUID()); }

// Searches the visible rows only: an anchor that the filter hides counts as not found, so the
// selection is cleared and the backend loses its anchor too.
void TFormDuebelAuswahl::WaehleDuebel(const design::Guid& guid) {
  for (auto* item : vstDuebelListe->VisibleItems()) {
    const design::TDuebel d = DuebelOf(item);
    if (d && d.GUID() == guid) {
      vstDuebelListe->SelectRow(item);
      return;
    }
  }
  vstDuebelListe->SelectRow(nullptr);
  // A list without a current row reports no change: the backend follows.
  if (backend_.Duebel()) FocusChanged(nullptr);
}

// A null item stands for no choice: the backend gets an unbound anchor and the picture box is
// emptied.
void TFormDuebelAuswahl::FocusChanged(QTreeWidgetItem* item) {
  const design::TDuebel d = DuebelOf(item);
  try {
    // Caught here because this runs from a Qt signal, through which an exception must not pass.
    // The picture and the redraw still follow after the message.
    backend_.SetDuebel(d);
  } catch (const std::exception& e) {
    ctx_.messages.Error(this, Txt(text::kAnchorDesign), QString::fromUtf8(e.what()));
  }
  LadeDuebelBild(d ? d.Bilddateiname() : std::u16string());
  if (ctx_.redraw) ctx_.redraw();
}

void TFormDuebelAuswahl::LadeDuebelBild(const std::u16string& name) {
  // Set before the request and also for an empty name, since the Gelesen handler compares with it
  // to tell whether an arriving picture is still wanted.
  bild_name_ = name;
  imgDuebel->clear();
  if (name.empty()) return;
  if (!ctx_.bilder) {
    ZeigeDuebelBild(KatalogBildLesen(name));
    return;
  }
  // Read beside the window: the box holds the placeholder meanwhile.
  imgDuebel->setText(BildPlatzhalter());
  ctx_.bilder->Anfordern(name);
}

// With neither a pixmap nor a refusal, as for a missing file, the box stays empty and the
// placeholder is gone.
void TFormDuebelAuswahl::ZeigeDuebelBild(const TKatalogBild& bild) {
  imgDuebel->clear();
  const QPixmap pm = KatalogBildImKasten(bild.image, QSize(210, 72), bild.original);
  if (!pm.isNull()) {
    imgDuebel->setPixmap(pm);
  } else if (!bild.refusal.isEmpty()) {
    // A picture refused for its cost: its box says which and why.
    imgDuebel->setText(bild.refusal);
  }
}

void TFormDuebelAuswahl::LadeSprachStrings() {
  btnFilter->setText(Txt(text::kAnchorFilter));
  LadeListentexte();
  // Columns are fitted after the texts are set, as their widths depend on them.
  vstDuebelListe->FitColumns({0, 1, 2});
  filter_->LadeSprachStrings();
  bemessung_->LadeSprachStrings();
}

void TFormDuebelAuswahl::LadeListentexte() {
  vstDuebelListe->setHeaderLabels({Txt(text::kColName), Txt(text::kColMaterial), Txt(text::kColSize)});
  for (int i = 0; i < vstDuebelListe->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = vstDuebelListe->topLevelItem(i);
    const design::TDuebel d = DuebelOf(item);
    for (int c = 0; c < 3; ++c) item->setText(c, CellText(d, c));
  }
}

// Measures by really switching the language binding through languages 0 to 3 and reloading the
// list's texts each time. The binding is set back before the last reload, or the list would keep
// the texts of language 3. Without a binding only the present texts are measured.
int TFormDuebelAuswahl::PreferredWidthForEveryLanguage() {
  design::TSprachBibliothek* binding = design::GetSprachBibliothek();
  if (!binding) return PreferredWidth();
  const int32_t current = binding->GetSprache();
  int widest = 0;
  for (int32_t language = 0; language < 4; ++language) {
    binding->SetSprache(language);
    LadeListentexte();
    widest = std::max(widest, PreferredWidth());
  }
  binding->SetSprache(current);
  LadeListentexte();
  return widest;
}

int TFormDuebelAuswahl::PreferredWidth() const {
  int columns = 0;
  for (int c = 0; c < 3; ++c) {
    // The cast is needed because QTreeView makes sizeHintForColumn protected while
    // QAbstractItemView has it public. The wider of cells and header counts: cells of 40 under a
    // header of 54 give 54.
    const int content = std::max(static_cast<const QAbstractItemView*>(vstDuebelListe)->sizeHintForColumn(c),
                                 vstDuebelListe->header()->sectionSizeHint(c));
    columns += content;
  }
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QMargins m = layout()->contentsMargins();
  // With columns of 120, 60 and 40, a scroll bar of 16 and the layout's margins of 8 on both sides
  // this gives 220 + 16 + 16 + 4 = 256.
  return columns + scroll + m.left() + m.right() + 2 * 2;
}

void TFormDuebelAuswahl::FilterChanged() {
  ApplyFilter();
  vstDuebelListe->FitColumns({0, 1, 2});
  QTreeWidgetItem* current = vstDuebelListe->currentItem();
  // Relies on ApplyFilter having run, as isHidden must tell the new state. A current row that is
  // still visible stays chosen.
  if (!current || current->isHidden()) {
    const auto visible = vstDuebelListe->VisibleItems();
    if (visible.empty()) {
      vstDuebelListe->SelectRow(nullptr);
      if (backend_.Duebel()) FocusChanged(nullptr);
    } else {
      // The new current row reaches the backend through currentItemChanged, so FocusChanged is not
      // called here.
      vstDuebelListe->SelectRow(visible.front());
    }
  }
  // Set on every filter change, even when the chosen anchor stays the same.
  backend_.SetNeubemessungNoetig(true);
}

void TFormDuebelAuswahl::btnFilterClick() {
  if (filter_->HidingTimerActive()) {
    // The click has already toggled the checkable button down; with the pop-up just closed it has
    // to come up again.
    btnFilter->setChecked(false);
    return;
  }
  filter_->Popup();
}

}  // namespace velta::app
