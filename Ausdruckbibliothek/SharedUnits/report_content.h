// The content of the printed report: the static values of the module
// "Master" (title page, page header and footer) and the chain of sections of
// the module "Common" (anchor overview, input values with the model
// drawings, loads, internal forces per anchor, verifications, verdict and
// notes), filled into the containers of the report-library client.
//
// Both fill routines read a snapshot of the design as it stands after a
// successful recalculation (design_snapshot.h); they never reach the backend. Texts come from the registered
// language binding in the current language; numbers are shown in the format
// of the given settings (the user's), which FillMaster also hands to the
// library for the print date. Forces held in N and moments in Nmm are shown
// in kN and kNm.
#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "Ausdruckbibliothek/SharedUnits/report_check.h"
#include "design/model/catalogue.h"
#include "design/model/design_snapshot.h"
#include "imaging/picture_decoder.h"
#include "platform/number_format.h"

namespace velta::print {

// A drawing of the fastening and whether a dimension in it is drawn not to
// scale (its value marked "*"): the report then prints the note on "*"
// with the picture, on its page.
struct ReportDrawing {
  // A plain picture converts: a drawing with every dimension to scale.
  ReportDrawing(QImage bild = {}, bool nicht_massstaeblich = false)
      : image(std::move(bild)), notToScale(nicht_massstaeblich) {}
  QImage image;
  bool notToScale = false;
};

// Renders the fastening off-screen: view direction `ansicht` (0 = 3D,
// 1 = plan, 2 = front ...), drawing kind `modus` (0 geometry with dimension
// chains, 1 loads) at the given pixel size. An empty image means "no
// picture": the slot stays empty and the gap is logged.
using DrawingRenderer = std::function<ReportDrawing(int ansicht, int modus, QSize size)>;

// The drawings are asked for at this many times their box in each direction
// and scaled down to the box.
inline constexpr int kDrawingOversampling = 3;

// The pixel size of the largest drawing a report asks the renderer for;
// empty when the library does not know the boxes.
QSize LargestDrawingSize(TPrintDLL& dll);

// Called with a line for every picture that could not be made (missing or
// unreadable file, no drawing); the report goes on without the picture.
using ReportLog = std::function<void(const std::u16string& line)>;
// Called for every catalogue picture refused for its cost (it passed one of
// the decoder's bounds), with its file name and the decoder's account: its
// place in the report stays empty, and the program tells the user why.
using RefusedPictureSink = std::function<void(const std::u16string& name, const imaging::TDecodedPicture& picture)>;
// Called with every relation the report prints, as it goes to the report:
// the formula and the values printed beside it (report_check.h). The edge
// table gives one relation per edge it prints, the load table one per row
// and combination.
using PrintedRelationSink = std::function<void(const PrintedRelation& relation)>;

// The model drawings of the reports of one renderer as they were sent
// (cropped, scaled to their boxes and stored as pictures), kept for the next
// report: a drawing is made again when the design differs in anything the
// snapshot holds (DesignSnapshot::operator==), or its view, kind or box
// differs. A drawing that could not be made is not kept. Use one cache with
// one renderer only.
class ReportDrawingCache {
 public:
  // The kept picture, or null; `notToScale` (when given) tells whether it
  // holds a dimension drawn not to scale. The drawings' numbers are written
  // with the decimal and thousands separators of the report's format: a
  // picture drawn with others is not served.
  const store::TPicture* Find(const design::DesignSnapshot& design, const platform::UniFormatSettings& format,
                              int ansicht, int modus, QSize box, bool* notToScale = nullptr);
  // Keeps the picture; a picture of another design or separators drops
  // those kept.
  void Keep(const design::DesignSnapshot& design, const platform::UniFormatSettings& format, int ansicht, int modus,
            QSize box, store::TPicture picture, bool notToScale = false);
  size_t Count() const { return entries_.size(); }
  // Whether drawings of this design and separators are kept (a report of it
  // may find all it needs).
  bool Holds(const design::DesignSnapshot& design, const platform::UniFormatSettings& format) const {
    return !entries_.empty() && design_ && separators_ == Separators(format) && *design_ == design;
  }

 private:
  static std::pair<char16_t, char16_t> Separators(const platform::UniFormatSettings& format) {
    return {format.DecimalSeparator, format.ThousandSeparator};
  }
  // Drops the kept pictures unless they are of this design and separators.
  bool Same(const design::DesignSnapshot& design, const platform::UniFormatSettings& format);

  struct Entry {
    int ansicht = 0, modus = 0;
    QSize box;
    store::TPicture picture;
    bool notToScale = false;
  };
  std::optional<design::DesignSnapshot> design_;
  std::pair<char16_t, char16_t> separators_{};
  std::vector<Entry> entries_;
};

class ReportPictures;

struct ReportContext {
  platform::UniFormatSettings format;  // number and date format of the user's settings
  ReportLog log;                       // may be empty
  RefusedPictureSink refusedPicture;   // may be empty
  PrintedRelationSink relations;       // may be empty
  // The catalogue pictures of the report (report_pictures.h), shared by the
  // fill routines of one report so that each file is decoded once for the
  // report within the report's total; null: each routine decodes its
  // pictures within a total of its own.
  ReportPictures* pictures = nullptr;
  // Called before each place of a catalogue picture is filled (its picture
  // may be decoded then); may be empty. What it throws ends the fill.
  std::function<void()> beforePicture;
  // The program's file version for the title page and the header; empty:
  // that of the running executable.
  std::u16string version;
  // Where the drawings of the renderer are kept between reports; null: each
  // report makes its own.
  ReportDrawingCache* drawings = nullptr;
};

// The static values of "Master".
void FillMaster(TPrintDLL& dll, const design::DesignSnapshot& design, const DrawingRenderer& drawings,
                const ReportContext& context = {});
// The sections of "Common", in report order.
void FillCommon(TPrintDLL& dll, const design::DesignSnapshot& design, const DrawingRenderer& drawings,
                const ReportContext& context = {});
// The same with a snapshot taken from the source (the backend) now.
void FillMaster(TPrintDLL& dll, const design::DesignSnapshotSource& source, const DrawingRenderer& drawings,
                const ReportContext& context = {});
void FillCommon(TPrintDLL& dll, const design::DesignSnapshotSource& source, const DrawingRenderer& drawings,
                const ReportContext& context = {});

// The accessory pages: one section "SubReport_ZubehoerNeu" per four
// accessories (slots 1 to 4 with picture, title and text). A picture that
// cannot be loaded leaves its slot empty and is logged.
void AddZubehoerNeu(TPrintDLL& dll, const std::vector<design::TZubehoerteilLesen>& zubehoer,
                    const ReportContext& context = {});

}  // namespace velta::print
