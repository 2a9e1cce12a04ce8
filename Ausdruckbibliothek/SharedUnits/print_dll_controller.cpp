/*
 * Collects report data in object lists, serialises each list into a stream and hands it to a
 * report library loaded at run time. Images and formulas become PNG bytes first and are then
 * stored, like texts, at numbered properties of list objects. The containers work as cursors: a
 * module is opened before its section, a section before its fields, and the fields before their
 * values, since each call writes to whatever was opened last. Formula pictures are shared by all
 * containers through a locked, process-wide cache. Sending takes the container away, so the next
 * access begins a new list.
 */
#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "Ausdruckbibliothek/SharedUnits/formel_render.h"
#include "Ausdruckbibliothek/library/velta_stream.h"
#include "objectstore/structured.h"

namespace velta::print {

namespace {
constexpr int16_t kListVersion = 17;
// The store's picture kinds that load are 1 to 4; PNG travels as a raster
// picture (kind 1) and the reader decodes it by its content.
constexpr uint8_t kRasterPicture = 1;
}  // namespace

namespace {

// PNG written here for the pictures the report sends most (opaque 24-bit
// colour and 8-bit grey without colour space or texts): every row with the
// filter "Sub" (each byte less the same channel of the pixel to its left) and
// the fastest deflate. The general writer tries all five filters on every row
// to pick one, which costs more than the compression; the pixels are the same.
void Be32(std::vector<uint8_t>& out, uint32_t v) {
  // PNG stores its integers with the highest byte first, whatever the byte order of the machine:
  // 600 is written as 0, 0, 2, 88.
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The chunk's length, type and CRC around the data the body writes.
template <class Body>
void Chunk(std::vector<uint8_t>& out, const char (&type)[5], Body body) {
  // The start is kept as an index and not as a pointer, because the body appends to the same
  // vector and may make it reallocate.
  const size_t at = out.size();
  // Placeholder for the length, which is known only after the body has run.
  Be32(out, 0);
  // The array holds four letters and the closing zero; only the letters belong in the chunk.
  out.insert(out.end(), type, type + 4);
  body();
  // The 8 bytes taken off are the length field and the type. For IHDR the body writes 13 bytes, so
  // the placeholder becomes 0, 0, 0, 13.
  const size_t length = out.size() - at - 8;
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
  // The checksum starts at the type and leaves out the length field, so it covers the data plus 4
  // bytes. It has to follow the body, and nothing in the chunk may change after it.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + at + 4, static_cast<uInt>(length + 4));
  Be32(out, static_cast<uint32_t>(crc));
}

// The PNG of the picture, or empty when it is of another kind (the general
// writer takes it then) or cannot be compressed.
std::vector<uint8_t> QuickPng(const QImage& image) {
  // Only these two layouts can be copied byte for byte into PNG rows. A colour space or text keys
  // would be lost here, so such images are turned away as well. The caller must have excluded null
  // images, because the compressed stream is finished on the last row and needs at least one.
  const bool rgb = image.format() == QImage::Format_RGB888;
  if ((!rgb && image.format() != QImage::Format_Grayscale8) || image.colorSpace().isValid() ||
      !image.textKeys().isEmpty()) {
    return {};
  }
  const int w = image.width(), h = image.height();
  const int channels = rgb ? 3 : 1;
  // Bytes that carry pixels, without the padding QImage adds to reach a multiple of four: 5 RGB
  // pixels give 15 here while the scan line takes 16.
  const size_t row = static_cast<size_t>(w) * static_cast<size_t>(channels);
  std::vector<uint8_t> out;
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
  Chunk(out, "IHDR", [&] {
    Be32(out, static_cast<uint32_t>(w));
    Be32(out, static_cast<uint32_t>(h));
    // 8 bits, colour type 2 (RGB) or 0 (grey), deflate, adaptive filters, no interlace.
    out.insert(out.end(), {8, static_cast<uint8_t>(rgb ? 2 : 0), 0, 0, 0});
  });
  // The resolution, as the general writer stores it (dots per metre).
  if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
    Chunk(out, "pHYs", [&] {
      Be32(out, static_cast<uint32_t>(std::max(image.dotsPerMeterX(), 0)));
      Be32(out, static_cast<uint32_t>(std::max(image.dotsPerMeterY(), 0)));
      // Unit 1 stands for the metre; with 0 the two numbers would give only the aspect ratio of a
      // pixel.
      out.push_back(1);
    });
  }
  z_stream z{};
  // Level 1 is zlib's fastest. The positive window size 15 keeps the zlib header and checksum
  // around the data, which PNG requires. When this call fails there is no stream to end, so
  // returning at once leaks nothing.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // Carries a compression failure out of the body below. The chunk is still completed then, but
  // the whole output is dropped afterwards.
  bool sound = true;
  Chunk(out, "IDAT", [&] {
    // One buffer serves all rows: the filter number in front, then the filtered bytes. It can be
    // reused because each row is fully consumed before the next one is written.
    std::vector<uint8_t> line(row + 1);
    line[0] = 1;  // Sub
    uint8_t packed[1 << 16];
    for (int y = 0; y < h && sound; ++y) {
      const uchar* in = image.constScanLine(y);
      uint8_t* f = line.data() + 1;
      // The first pixel has no left neighbour, which the filter treats as 0, so its bytes stay as
      // they are.
      for (int i = 0; i < channels; ++i) f[i] = in[i];
      for (size_t i = static_cast<size_t>(channels); i < row; ++i) {
        // The difference wraps modulo 256 and the reader's addition wraps back. The RGB pixels
        // (10, 20, 30) and (13, 20, 28) become 10, 20, 30, 3, 0, 254.
        f[i] = static_cast<uint8_t>(in[i] - in[i - static_cast<size_t>(channels)]);
      }
      z.next_in = line.data();
      z.avail_in = static_cast<uInt>(line.size());
      const bool last = y + 1 == h;
      int r = Z_OK;
      do {
        z.next_out = packed;
        z.avail_out = sizeof packed;
        // Rows before the last only feed the compressor, which may hold output back; the last one
        // makes it write out everything and close the stream.
        r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        // Only the filled part of the buffer is appended: with 65000 of 65536 bytes still free,
        // that is 536 bytes.
        out.insert(out.end(), packed, packed + (sizeof packed - z.avail_out));
        // More output space needed: the row is not all taken, or the end
        // not all written.
      } while (r == Z_OK && (last || z.avail_in > 0));
      // An ordinary row is done when its input is used up, but the last must also have reached the
      // end of the stream, or the PNG would be cut short.
      sound = (last ? r == Z_STREAM_END : r == Z_OK) && z.avail_in == 0;
    }
  });
  // Runs on failure too, since it releases the compressor's memory; its result is checked only
  // after that.
  const int end = deflateEnd(&z);
  if (!sound || end != Z_OK) return {};
  Chunk(out, "IEND", [] {});
  return out;
}

}  // namespace

// Tries the quick writer first and falls back to Qt's PNG writer when that returns nothing. A null
// image, or a failure of both writers, gives a picture with its kind set and no data, so callers
// get no separate error.
store::TPicture PictureFromImage(const QImage& image) {
  store::TPicture p;
  p.format = kRasterPicture;
  if (image.isNull()) return p;
  p.data = QuickPng(image);
  if (!p.data.empty()) return p;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Light compression: the pictures are small and made for every report.
  if (image.save(&buffer, "PNG", 80)) p.data.assign(bytes.begin(), bytes.end());
  return p;
}

namespace {

// The formula as the printed page shows it: dark on white paper. A
// transparent picture would look the same there, but grey takes a quarter of
// the bytes to store, compress and read back.
QImage OnWhite(const QImage& formula) {
  if (formula.isNull()) return {};
  const QImage src = formula.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A new image starts with a default resolution and would print at the wrong size, so the
  // source's values are copied over. Grey without colour space or texts is also a form that
  // QuickPng accepts.
  QImage grey(src.size(), QImage::Format_Grayscale8);
  grey.setDotsPerMeterX(src.dotsPerMeterX());
  grey.setDotsPerMeterY(src.dotsPerMeterY());
  for (int y = 0; y < src.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    uchar* out = grey.scanLine(y);
    for (int x = 0; x < src.width(); ++x) {
      // Premultiplied colour over white: colour + (255 - alpha) per channel.
      const QRgb p = in[x];
      // A fully transparent pixel gives 0 + 255 - 0 = 255, white; black at alpha 128 gives 0 + 255
      // - 128 = 127. Premultiplied channels do not exceed alpha, so the sum normally stays within
      // 255 and the limit only catches malformed pixels.
      out[x] = static_cast<uchar>(std::min(255, qGray(qRed(p), qGreen(p), qBlue(p)) + 255 - qAlpha(p)));
    }
  }
  return grey;
}

// Formula pictures made so far, by formula and font. The formulas of a
// report are symbolic (they name quantities, not values), so every rebuild
// of a report asks for the same pictures again.
constexpr size_t kKeptFormulas = 512;
// Must be held for every access to the map below, including the copy made of an entry found.
std::mutex g_formula_lock;
std::unordered_map<std::u16string, store::TPicture>& Formulas() {
  static std::unordered_map<std::u16string, store::TPicture> kept;
  return kept;
}

}  // namespace

// Looks the formula up and typesets it only on a miss. An empty formula yields a picture without
// data, and that is kept like the others.
store::TPicture FormulaPicture(const std::u16string& formel, const std::optional<QFont>& font) {
  FormelOptions o;
  o.font = font ? *font : QFont(QStringLiteral("Arial"));
  // Set after the font is chosen, so a given font contributes its family and style but not its
  // size. Because the key is built later, fonts that differ only in size share one entry.
  o.font.setPointSize(10);
  o.greekSymbols = false;
  // The zero character separates the two parts, so that a formula's ending cannot run into the
  // font's description and match another pair.
  const std::u16string key = formel + u'\0' + o.font.key().toStdU16String();
  {
    const std::lock_guard<std::mutex> guard(g_formula_lock);
    // The entry is copied while the lock is still held, so a later clearing of the map cannot
    // affect the caller.
    if (const auto it = Formulas().find(key); it != Formulas().end()) return it->second;
  }
  // Typesetting is slow and runs without the lock. Two threads may therefore make the same picture
  // at once; the first insertion stays, and each caller returns its own copy.
  store::TPicture picture = PictureFromImage(OnWhite(RenderFormel(formel, o)));
  const std::lock_guard<std::mutex> guard(g_formula_lock);
  // The limit is kept by emptying the map, not by dropping single entries: a miss with 512
  // pictures kept leaves just the new one. Pictures already returned are copies and unaffected.
  if (Formulas().size() >= kKeptFormulas) Formulas().clear();
  Formulas().emplace(key, picture);
  return picture;
}

// ---- TReportDataContainer ------------------------------------------------------------

TReportDataContainer::TReportDataContainer(TPrintDLL* print_dll, std::optional<QFont> formula_font)
    : fUniList(std::make_unique<store::TUniversalList>()),
      fFormulaFont(std::move(formula_font)),
      fPrintDLL(print_dll) {}

TReportDataContainer::~TReportDataContainer() = default;

// Moves only the module cursor. In a pipe container the current section stays the earlier one
// until AddSubReport is called, so fields and values added in between still go there.
store::TUniversalObject* TReportDataContainer::AddModule(const std::u16string& module_name) {
  store::TUniversalObject* o = fUniList->NewItem(FreshID(), 0, 0, module_name);
  o->PrepareChildList();
  fCurrentModuleObject = o;
  fCurrentModuleName = module_name;
  return o;
}

// Builds two levels and returns the outer object, while the inner one is remembered as the target
// for AddToContainer. The current module is left alone, and a second call replaces the open
// container without closing the first.
store::TUniversalObject* TReportDataContainer::AddContainer(const std::u16string& module_name) {
  store::TUniversalObject* o = fUniList->NewItem(FreshID(), 0, 0, module_name);
  store::TUniversalObject* inner = o->PrepareChildList()->NewItem(FreshID(), 0, 0, u"SubReport_Container");
  inner->PrepareChildList();
  fCurrentContainer = inner;
  return o;
}

store::TPicture TReportDataContainer::RenderFormel(const std::u16string& formel) const {
  return FormulaPicture(formel, fFormulaFont);
}

// ---- TStaticDataContainer ------------------------------------------------------------

void TStaticDataContainer::AddText(const std::u16string& component_name, const std::u16string& value) {
  if (!fCurrentModuleObject) return;
  store::TUniversalObject* o = fCurrentModuleObject->PrepareChildList()->NewItem(FreshID(), 0, 0, component_name);
  // Property 1 is where both kinds of static value go, text here and pictures below.
  store::SetShortProp_Text(o, value, 1);
}

void TStaticDataContainer::AddPicture(const std::u16string& component_name, const store::TPicture& picture) {
  if (!fCurrentModuleObject) return;
  store::TUniversalObject* o = fCurrentModuleObject->PrepareChildList()->NewItem(FreshID(), 0, 0, component_name);
  store::SetShortProp_Image(o, &picture, 1);
}

void TStaticDataContainer::AddPicture(const std::u16string& component_name, const QImage& picture) {
  AddPicture(component_name, PictureFromImage(picture));
}

// ---- TPipeDataContainer --------------------------------------------------------------

store::TUniversalObject* TPipeDataContainer::AddSubReport(const std::u16string& module_name,
                                                          const std::u16string& sub_report_name) {
  // Each call opens a new module object even if the name was used before, so the section gets a
  // module of its own. That lets AddToContainer move it alone.
  AddModule(module_name);
  return AddSubReport(sub_report_name);
}

// Adds a section to the current module, which may already hold others, and restarts all
// per-section state. Without the reset, new fields would continue the old numbering and static
// values would land in the previous section.
store::TUniversalObject* TPipeDataContainer::AddSubReport(const std::u16string& sub_report_name) {
  if (!fCurrentModuleObject) return nullptr;
  store::TUniversalObject* o = fCurrentModuleObject->PrepareChildList()->NewItem(FreshID(), 0, 0, sub_report_name);
  o->PrepareChildList();
  fCurrentSubReportObject = o;
  fCurrentSubReportName = sub_report_name;
  fCurrentRecordIndex = 0;
  fCurrentFields.clear();
  fStaticKeyObject = nullptr;
  fStaticValueObject = nullptr;
  fCurrentStaticCount = 0;
  return o;
}

// The field's position serves as its id, so ids run from 0 in the order of the calls, and
// AddValues relies on the same order. Fields are therefore declared before the first record is
// added.
void TPipeDataContainer::AddField(const std::u16string& name, TFieldDataType type, std::optional<QFont> formula_font) {
  if (!fCurrentSubReportObject) return;
  const auto id = static_cast<int32_t>(fCurrentFields.size());
  store::TUniversalObject* o = fCurrentSubReportObject->PrepareChildList()->NewItem(id, 0, 0, name);
  // Property -1 tells the kind of the field by the type of its empty value, below the record
  // numbers, which start at 0. Everything other than text, formula types included, is marked as a
  // picture.
  if (type == TFieldDataType::dtText) {
    store::SetShortProp_Text(o, u"", -1);
  } else {
    const store::TPicture empty;
    store::SetShortProp_Image(o, &empty, -1);
  }
  fCurrentFields.push_back(TFieldDefinition{name, type, o, std::move(formula_font)});
}

// With the fields text, picture, text and the values "A", "x", "B" as second record, "A" and "B"
// are stored at property 1 of the first and third field and "x" is dropped. Missing values leave
// their fields without an entry for that record.
void TPipeDataContainer::AddValues(const std::vector<std::u16string>& values) {
  const size_t n = std::min(values.size(), fCurrentFields.size());
  for (size_t i = 0; i < n; ++i)
    if (fCurrentFields[i].DataType == TFieldDataType::dtText)
      store::SetShortProp_Text(fCurrentFields[i].UniObject, values[i], fCurrentRecordIndex);
  // Counts up even when nothing was stored, so that later records keep their numbers.
  ++fCurrentRecordIndex;
}

// Finds the first field of that name, ignoring case, and fills it from id 0 without regard to the
// record counter. The position in the vector must therefore equal the record number, and a second
// call writes from id 0 again.
void TPipeDataContainer::AddPictures(const std::u16string& field_name,
                                     const std::vector<const store::TPicture*>& pictures) {
  for (TFieldDefinition& f : fCurrentFields) {
    // The lengths are compared first because the comparison reads as many characters from the
    // searched name as the field name has.
    if (f.FieldName.size() != field_name.size() ||
        !std::equal(f.FieldName.begin(), f.FieldName.end(), field_name.begin(),
                    [](char16_t a, char16_t b) { return QChar(a).toLower() == QChar(b).toLower(); }))
      continue;
    // The search ends at the first match: a field of another type is left untouched and no later
    // field of the same name is tried.
    if (f.DataType != TFieldDataType::dtPicture) return;
    const store::TPicture empty;
    // A null entry still gets an empty picture, which keeps the following pictures at their own
    // record numbers.
    for (size_t j = 0; j < pictures.size(); ++j)
      store::SetShortProp_Image(f.UniObject, pictures[j] ? pictures[j] : &empty, static_cast<int32_t>(j));
    return;
  }
}

// Creates the two static objects on first use, so a section without static values has neither. The
// caller must have checked that a section is open. The negative ids cannot meet those of fields,
// which start at 0.
void TPipeDataContainer::StaticPair() {
  if (fStaticKeyObject) return;
  store::TUniversalList* children = fCurrentSubReportObject->PrepareChildList();
  fStaticKeyObject = children->NewItem(-1, 0, 0, u"StaticKeys");
  fStaticValueObject = children->NewItem(-2, 0, 0, u"StaticValues");
}

// Key and value are tied together only by using the same property number in both objects, so the
// counter rises once per pair. Texts and pictures share it: a text first and a picture second take
// 0 and 1. Repeating a component name adds another pair and replaces nothing.
void TPipeDataContainer::SetStaticText(const std::u16string& component_name, const std::u16string& value) {
  if (!fCurrentSubReportObject) return;
  StaticPair();
  store::SetShortProp_Text(fStaticKeyObject, component_name, fCurrentStaticCount);
  store::SetShortProp_Text(fStaticValueObject, value, fCurrentStaticCount);
  ++fCurrentStaticCount;
}

void TPipeDataContainer::SetStaticPicture(const std::u16string& component_name, const store::TPicture& picture) {
  if (!fCurrentSubReportObject) return;
  StaticPair();
  store::SetShortProp_Text(fStaticKeyObject, component_name, fCurrentStaticCount);
  store::SetShortProp_Image(fStaticValueObject, &picture, fCurrentStaticCount);
  ++fCurrentStaticCount;
}

void TPipeDataContainer::SetStaticPicture(const std::u16string& component_name, const QImage& picture) {
  SetStaticPicture(component_name, PictureFromImage(picture));
}

void TPipeDataContainer::SetFormel(const std::u16string& component_name, const std::u16string& formel) {
  // Checked here as well as in SetStaticPicture, so that no formula is typeset when there is no
  // section to take it.
  if (!fCurrentSubReportObject) return;
  SetStaticPicture(component_name, RenderFormel(formel));
}

// The argument is ignored: the current module object is moved, together with all sections added to
// it. It must therefore be called before the next module is opened.
int32_t TPipeDataContainer::AddToContainer(store::TUniversalObject* /*sub_report*/) {
  if (!fCurrentContainer) return -2;
  return fUniList->MoveObjectIntoOtherChildList(fCurrentModuleObject, fCurrentContainer->PrepareChildList()) ? 0 : -1;
}

// ---- TOptionList ---------------------------------------------------------------------

TOptionList::TOptionList() : fUniList(std::make_unique<store::TUniversalList>()) {
  // The list's only object; every setter writes to it. An option that is never set has no property
  // in the list.
  fUniObject = fUniList->NewItem(1, 0, 0, u"OptionsData");
}

// The property numbers are the agreement with the library, which gets no names for the options, so
// a number must not be changed or reused on this side alone.
void TOptionList::SetAddUnternehmensprofil(bool v) { store::SetShortProp_Boolean(fUniObject, v, 10); }
void TOptionList::SetAddKatalogseiten(bool v) { store::SetShortProp_Boolean(fUniObject, v, 11); }
void TOptionList::SetAddZulassung(bool v) { store::SetShortProp_Boolean(fUniObject, v, 12); }
void TOptionList::SetAddZertifikat(bool v) { store::SetShortProp_Boolean(fUniObject, v, 13); }
void TOptionList::SetAddSicherheitsdaten(bool v) { store::SetShortProp_Boolean(fUniObject, v, 14); }
void TOptionList::SetStartPageNumber(int32_t v) { store::SetShortProp_LongInt(fUniObject, v, 20); }
void TOptionList::SetPrintOnLastPage(bool v) { store::SetShortProp_Boolean(fUniObject, v, 21); }
void TOptionList::SetFormat(const platform::UniFormatSettings& format) {
  // The separator travels as its character code, a comma as 44, and the date format as text beside
  // it.
  store::SetShortProp_LongInt(fUniObject, static_cast<int32_t>(format.DecimalSeparator), 30);
  store::SetShortProp_Text(fUniObject, format.ShortDateFormat, 31);
}

// ---- TPrintDLL -----------------------------------------------------------------------

TPrintDLL::TPrintDLL(std::filesystem::path dll_path, std::optional<QFont> default_formula_font)
    : FDLLPath(std::move(dll_path)),
      FDefaultFormulaFont(default_formula_font ? std::move(default_formula_font)
                                               : std::optional<QFont>(QFont(QStringLiteral("Arial"), 10))) {
  ClearEntryPoints();
  FErrorCode = TErrorCode::ecNone;
  FReady = false;
  std::error_code ec;
  // The error code overload does not throw; a path that cannot be examined counts as not found.
  if (!std::filesystem::exists(FDLLPath, ec)) {
    FErrorCode = TErrorCode::ecFileNotFound;
    return;
  }
  try {
    FDLLHandle = platform::Library(FDLLPath);
  } catch (const std::exception&) {
    FErrorCode = TErrorCode::ecBadDLL;
    return;
  }
  // Looks up one export and stores it under the slot's own function type. The name is the only
  // link between the two, so a slot whose signature differs from the export would still bind.
  auto bind = [&](const char* name, auto& slot) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(FDLLHandle.FindSymbol(name));
    return slot != nullptr;
  };
  bool all = true;
  all &= bind("AssignStaticValues", FAssignStaticValues);
  all &= bind("CreatePipelines", FCreatePipelines);
  all &= bind("GetReport", FGetReport);
  all &= bind("SetOptions", FSetOptions);
  all &= bind("GetPictureDimensions", FGetPictureDimensions);
  all &= bind("CreateConstFile", FCreateConstFile);
  all &= bind("GetModuleList", FGetModuleList);
  if (all) {
    FReady = true;
  } else {
    // The library stays loaded until the binding is freed.
    ClearEntryPoints();
    FErrorCode = TErrorCode::ecBadDLL;
  }
}

TPrintDLL::~TPrintDLL() {
  ClearEntryPoints();
  // Containers first: nothing of theirs refers into the library.
  FStaticData.reset();
  FPipeData.reset();
  FOptionList.reset();
  // Closed last, after the entry points are cleared, since they would point into unloaded code.
  FDLLHandle.Close();
}

void TPrintDLL::ClearEntryPoints() {
  FGetReport = nullptr;
  FAssignStaticValues = nullptr;
  FCreatePipelines = nullptr;
  FSetOptions = nullptr;
  FGetPictureDimensions = nullptr;
  FCreateConstFile = nullptr;
  FGetModuleList = nullptr;
}

std::u16string TPrintDLL::LoadFailureText() const {
  return u"PrintDLL konnte nicht geladen werden! (" + FDLLPath.u16string() + u")";
}

// The reference is good only until AssignStaticValues, which destroys the container; a caller must
// fetch it anew for the next report. The same holds for the two accessors below and their sends.
TStaticDataContainer& TPrintDLL::StaticData() {
  if (!FStaticData) FStaticData = std::make_unique<TStaticDataContainer>(this, FDefaultFormulaFont);
  return *FStaticData;
}

TPipeDataContainer& TPrintDLL::PipeData() {
  if (!FPipeData) FPipeData = std::make_unique<TPipeDataContainer>(this, FDefaultFormulaFont);
  return *FPipeData;
}

TOptionList& TPrintDLL::Options() {
  if (!FOptionList) FOptionList = std::make_unique<TOptionList>();
  return *FOptionList;
}

// Serialises the list to bytes, copies them into a stream and passes the stream's address to the
// export. Each failure before that call gives -2; otherwise the export's own result is returned.
int32_t TPrintDLL::SendList(store::TUniversalList& list, bool rewind, int32_t (*fn)(VeltaStream**)) {
  OwnedStream stream;
  if (!stream.Valid()) return -2;
  std::vector<uint8_t> image;
  if (!list.SaveTo_ExternMemoryStream(image, false, u"", kListVersion)) return -2;
  if (!AssignStream(*stream.Get(), image)) return -2;
  // Written streams stand at their end; the library reads from 0 anyway.
  if (!rewind) stream.Get()->position = stream.Get()->size;
  return fn(stream.Address());
}

int32_t TPrintDLL::SetOptions() {
  // Taken out of the member before any check, so the list is freed on every path, even when the
  // library is not ready. A second call without new options therefore answers -6.
  std::unique_ptr<TOptionList> options = std::move(FOptionList);
  if (!options) return -6;
  if (!FReady) return kPrintDllNotReady;
  try {
    return SendList(options->UniList(), false, FSetOptions);
  } catch (const std::exception&) {
    return -2;
  }
}

int32_t TPrintDLL::AssignStaticValues() {
  std::unique_ptr<TStaticDataContainer> data = std::move(FStaticData);
  if (!data) return -5;
  if (!FReady) return kPrintDllNotReady;
  try {
    return SendList(data->UniList(), true, FAssignStaticValues);
  } catch (const std::exception&) {
    return -2;
  }
}

int32_t TPrintDLL::CreatePipelines() {
  std::unique_ptr<TPipeDataContainer> data = std::move(FPipeData);
  if (!data) return -6;
  if (!FReady) return kPrintDllNotReady;
  try {
    return SendList(data->UniList(), true, FCreatePipelines);
  } catch (const std::exception&) {
    // An exception gives -3 here, unlike the -2 of the other two sends; a failure that SendList
    // reports itself is still -2.
    return -3;
  }
}

// Fetches the result into a stream of its own and copies it, because the stream is gone after the
// return. On any result other than 0 the caller's archive keeps its old content.
int32_t TPrintDLL::GetReport(std::vector<uint8_t>& archive) {
  if (!FReady) return kPrintDllNotReady;
  OwnedStream stream;
  if (!stream.Valid()) return -3;
  const int32_t r = FGetReport(stream.Address());
  if (r == 0) {
    const auto bytes = stream.Bytes();
    archive.assign(bytes.begin(), bytes.end());
  }
  return r;
}

int32_t TPrintDLL::GetPictureDimensions(const std::u16string& module_name, const std::u16string& picture_name,
                                        int32_t& height, int32_t& width) {
  if (!FReady) return kPrintDllNotReady;
  // The export takes the height before the width. When the library is not ready, both variables
  // keep their values.
  return FGetPictureDimensions(module_name.c_str(), picture_name.c_str(), &height, &width);
}

int32_t TPrintDLL::CreateConstFile(const std::u16string& module_name, const std::u16string& file_path) {
  if (!FReady) return kPrintDllNotReady;
  return FCreateConstFile(module_name.c_str(), file_path.c_str());
}

// Splits the library's text at line feeds and drops carriage returns, so both line endings work:
// "A\r\n\r\nB\r\n" gives "A", "" and "B". On failure, or without a text, the caller's list is left
// as it was.
int32_t TPrintDLL::GetModuleList(std::vector<std::u16string>* module_list) {
  if (!module_list) return -2;
  if (!FReady) return kPrintDllNotReady;
  char16_t* text = nullptr;
  const int32_t r = FGetModuleList(&text);
  if (r == 0 && text) {
    module_list->clear();
    std::u16string line;
    for (const char16_t* p = text; *p; ++p) {
      if (*p == u'\r') continue;
      if (*p == u'\n') {
        module_list->push_back(line);
        line.clear();
      } else {
        line += *p;
      }
    }
    // Picks up a last line without a line feed; a text that ends in one adds no empty name.
    if (!line.empty()) module_list->push_back(line);
  }
  // The text comes from the library but is released here, so both sides must use the same C heap.
  // This runs for failed calls too, and freeing a null pointer does nothing.
  std::free(text);
  return r;
}

}  // namespace velta::print
