// The anchor panel on the right of the main window: the filter button, the
// list of the catalogue anchors (name, material, size), the picture of the
// chosen anchor and, below a splitter, the utilisation panel, which this
// panel binds to the backend's result event. Choosing an anchor makes it the
// backend's current anchor (which recalculates) and redraws both views; its
// picture is read beside the window (catalogue_pictures.h), a placeholder
// standing in its box until it arrives.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "app/main/anchor_filter.h"
#include "app/main/catalogue_pictures.h"
#include "app/main/page_helpers.h"
#include "app/main/sortable_list.h"
#include "app/main/utilisation_panel.h"
#include "design/model/backend.h"
#include "design/services/guid.h"

namespace velta::app {

class TFormDuebelAuswahl : public QWidget {
  Q_OBJECT

 public:
  TFormDuebelAuswahl(TPageContext ctx, QWidget* parent = nullptr);

  // Selects the anchor of the project input.
  void LoadParameters();
  // Selects the first visible row of that anchor; none when there is none.
  void WaehleDuebel(const design::Guid& guid);
  // Shows the picture of that name in the picture box: at once when the page
  // has no reader of the catalogue's pictures, else once the reader hands it
  // over (the placeholder until then).
  void LadeDuebelBild(const std::u16string& name);
  // The name of the picture the box shows or waits for.
  const std::u16string& DuebelBildName() const { return bild_name_; }
  void LadeSprachStrings();
  // The list's header and cell texts in the current language.
  void LadeListentexte();
  // The filter's change: visibility recomputed, a hidden choice replaced by
  // the first visible anchor, the results page told to design again.
  void FilterChanged();
  void btnFilterClick();

  // The anchor of a row (unbound for none).
  design::TDuebel DuebelOf(const QTreeWidgetItem* item) const;
  // The visible anchors in display order.
  std::vector<design::TDuebel> SichtbareDuebel() const;
  // The three cell texts of an anchor.
  static QString CellText(const design::TDuebelLesen& d, int column);
  // The list order of two anchors by a column (-1: name, material, d).
  static int Compare(const design::TDuebelLesen& a, const design::TDuebelLesen& b, int column);

  // The width at which the list shows every column whole.
  int PreferredWidth() const;
  // The widest of PreferredWidth in each of the interface languages, so that
  // a panel opened at that width shows every column whole whatever language
  // is chosen later. The texts of the current language are back afterwards.
  int PreferredWidthForEveryLanguage();

  TFormDuebelfilter* Filter() const { return filter_; }
  TfrmBemessung* Bemessung() const { return bemessung_; }

  QPushButton* btnFilter;
  TSortableList* vstDuebelListe;
  QLabel* imgDuebel;
  QSplitter* SplitterBemessung;
  QWidget* pnlBemessung;
  // The row host's left edge, where the main window puts its slide button.
  QWidget* pnlParent;

 private:
  void FocusChanged(QTreeWidgetItem* item);
  void ApplyFilter();
  void ZeigeDuebelBild(const TKatalogBild& bild);

  TPageContext ctx_;
  design::TFormBackendMain& backend_;
  TFormDuebelfilter* filter_ = nullptr;
  TfrmBemessung* bemessung_ = nullptr;
  std::u16string bild_name_;
};

// A catalogue picture of the shared "Bilder" folder, decoded by the one
// decoder of pictures from outside (imaging/picture_decoder.h) within its
// default bounds: a null picture when the name is not a plain file name, the
// file is missing, not a regular file, a link out of the folder (a link is
// followed only to a file of the folder itself), larger than 64 MB, or
// cannot be read, and when it passes a bound, whose reason, naming the
// picture in the interface language, goes to `refusal`.
TKatalogBild KatalogBildLesen(const std::u16string& name);
// The file decoded as KatalogBildLesen decodes it (any thread).
imaging::TDecodedPicture KatalogBildDekodieren(const std::filesystem::path& file);
// A picture the reader handed over, its refusal named in the interface
// language (the window's thread).
TKatalogBild KatalogBildAus(const std::u16string& name, const TKatalogBildDaten& bild);
// The picture fitted into a box with the box filter, at the size that its
// stored size `original` (when given; else its own) takes in the box; null
// for none.
QPixmap KatalogBildImKasten(const QImage& image, QSize box, QSize original = {});
// The two together. The stored size of the picture goes to *original when
// given (0 x 0 without a picture), the refusal to *refusal.
QPixmap KatalogBild(const std::u16string& name, QSize box, QSize* original = nullptr, QString* refusal = nullptr);

}  // namespace velta::app
