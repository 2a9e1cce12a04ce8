/*
 * Holds, copies, compares and serialises the property values that are more than a plain number or
 * text: links, pictures, byte streams, conditions, choices, multi-lists, graphic links and error
 * records. Most kinds exist twice, as a full property with its own settings and as a short one
 * that takes its default from the full property in source_ through SetStandardValue. The two
 * factories at the end turn a kind into an object, which ReadValue then fills. The fields carry
 * almost no marks of their own, so each ReadValue must take them in exactly the order WriteValue
 * put them, with version checks supplying defaults for older data. Assign expects a source of the
 * same class and raises std::bad_cast otherwise, while AssignValue tests the source and answers
 * false when it does not fit.
 */
#include "objectstore/structured.h"

#include <algorithm>

#include "objectstore/save_list.h"
#include "objectstore/shell_sort.h"
#include "objectstore/universal_list.h"

namespace velta::store {

// ---- fields ----------------------------------------------------------------------------

void WriteBlobField(platform::ByteWriter& w, const std::vector<uint8_t>* blob) {
  // A missing blob is stored as size -1 and an empty one as size 0, so a reader can tell them
  // apart. Three bytes, for example, become the size 3 followed by the bytes.
  if (!blob) {
    w.I32(-1);
    return;
  }
  w.I32(static_cast<int32_t>(blob->size()));
  w.Bytes(*blob);
}

// Returns nullopt for a field that is absent, either because the stream has already ended or
// because the size is negative. Size 0 gives an empty vector instead, and callers such as
// TPr_Stream::ReadValue rely on that difference.
std::optional<std::vector<uint8_t>> ReadBlobField(platform::ByteReader& r) {
  if (r.AtEnd()) return std::nullopt;
  const int32_t size = r.I32();
  if (size < 0) return std::nullopt;
  auto bytes = r.Bytes(static_cast<size_t>(size));
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WritePictureField(platform::ByteWriter& w, const TPicture* picture) {
  // No picture and an empty picture are written alike, as -1 alone. The format byte follows only
  // after real data, which is why ReadPictureField must not ask for it in the other case.
  if (!picture || picture->Empty()) {
    w.I32(-1);
    return;
  }
  WriteBlobField(w, &picture->data);
  w.U8(picture->format);
}

std::unique_ptr<TPicture> ReadPictureField(platform::ByteReader& r) {
  auto blob = ReadBlobField(r);
  // Leaves before the format byte is read: after a -1 the next byte already belongs to the
  // following field, and taking it would shift everything behind it.
  if (!blob || blob->empty()) return nullptr;
  const uint8_t kind = r.U8();
  // Formats 1 to 4 are accepted. For any other value the picture is dropped, but its data and
  // format byte have been consumed, so the reader still stands at the next field.
  if (kind < 1 || kind > 4) return nullptr;
  auto p = std::make_unique<TPicture>();
  p->data = std::move(*blob);
  p->format = kind;
  return p;
}

namespace {
// Replaces the ids with those of the stream. Above version 10 a whole list is stored behind a tag
// byte, which is skipped unchecked because ReadBody starts after it; up to version 10 there is one
// bare id, which becomes a list with a single entry.
void ReadIdList(platform::ByteReader& r, int version, TIntegerList& ids) {
  ids.Clear();
  if (version > 10) {
    r.U8();  // tag 21
    ids.ReadBody(r);
  } else {
    ids.NewItem(r.I32());
  }
}
}  // namespace

// ---- link ------------------------------------------------------------------------------

TPr_Link_Short::TPr_Link_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : TPr_Text_Short(source, parent, kind) {}

void TPr_Link_Short::WriteValue(platform::ByteWriter& w, int version) const {
  TPr_Text_Short::WriteValue(w, version);
  w.U8(link_typ_);
  w.I32(document_id_);
  w.I32(document_id2_);
}
void TPr_Link_Short::ReadValue(platform::ByteReader& r, int version) {
  TPr_Text_Short::ReadValue(r, version);
  // Link data grew in steps: version 6 added the type and the first document id, version 7 the
  // second id. A version 6 stream thus gives type and first id with a second id of 0, and a
  // version 5 stream gives type 1 with both ids 0, without reading a byte beyond the text.
  link_typ_ = version > 5 ? r.U8() : uint8_t{1};
  document_id_ = version > 5 ? r.I32() : 0;
  document_id2_ = version > 6 ? r.I32() : 0;
}
int TPr_Link_Short::CompareValue(const TCustomPropertyObject* other) const {
  if (auto* l = dynamic_cast<const TPr_Link_Short*>(other)) {
    // The link type of this object chooses what is compared: the text for types 1 and 5, the pair
    // of document ids for the others. In the id case -1 means only "different", not "smaller": ids
    // 7/0 against 7/3 give -1 in both directions, so the result cannot serve as a sort order.
    if (link_typ_ == 1 || link_typ_ == 5) return CompareTextCase(value_, l->value_);
    return document_id_ == l->document_id_ && document_id2_ == l->document_id2_ ? 0 : -1;
  }
  return TPr_Text_Short::CompareValue(other);
}
// Accepts the short and the full form of a link, so a value can pass between the two. Any other
// source, null included, leaves the object unchanged and returns false.
bool TPr_Link_Short::AssignValue(const TCustomPropertyObject* source) {
  if (auto* l = dynamic_cast<const TPr_Link_Short*>(source)) {
    link_typ_ = l->link_typ_, document_id_ = l->document_id_, document_id2_ = l->document_id2_;
    value_ = l->value_;
    return true;
  }
  if (auto* l = dynamic_cast<const TPr_Link*>(source)) {
    link_typ_ = l->LinkTyp(), document_id_ = l->DocumentID(), document_id2_ = l->DocumentID2();
    value_ = l->Value_Text();
    return true;
  }
  return false;
}
void TPr_Link_Short::SetStandardValue() {
  // The cast also yields null when source_ is null, so a short link without a matching full
  // property keeps its present value.
  if (auto* l = dynamic_cast<const TPr_Link*>(source_)) {
    value_ = l->Value_Text();
    link_typ_ = l->LinkTyp(), document_id_ = l->DocumentID(), document_id2_ = l->DocumentID2();
  }
}
bool TPr_Link_Short::Assign(const TPropertyObject_Short& source) {
  // The reference cast comes first so that a source of another class throws before any field has
  // changed. The text and the common part are then copied by the base.
  const auto& s = dynamic_cast<const TPr_Link_Short&>(source);
  link_typ_ = s.link_typ_, document_id_ = s.document_id_, document_id2_ = s.document_id2_;
  return TPr_Text_Short::Assign(source);
}

TPr_Link::TPr_Link(int32_t id, const std::u16string& name, TUniversalObject* parent)
    : TPr_Text(id, name, parent, pkLink) {}
void TPr_Link::WriteValue(platform::ByteWriter& w, int version) const {
  TPr_Text::WriteValue(w, version);
  w.U8(link_typ_);
  w.I32(document_id_);
  w.I32(document_id2_);
}
void TPr_Link::ReadValue(platform::ByteReader& r, int version) {
  TPr_Text::ReadValue(r, version);
  // The same version steps as in TPr_Link_Short::ReadValue; both forms share one layout for these
  // three fields, so a change to it must be made in both.
  link_typ_ = version > 5 ? r.U8() : uint8_t{1};
  document_id_ = version > 5 ? r.I32() : 0;
  document_id2_ = version > 6 ? r.I32() : 0;
}
bool TPr_Link::AssignValue(const TCustomPropertyObject* source) {
  if (auto* l = dynamic_cast<const TPr_Link_Short*>(source)) {
    link_typ_ = l->LinkTyp(), document_id_ = l->DocumentID(), document_id2_ = l->DocumentID2();
    value_ = l->Value_Text();
    return true;
  }
  if (auto* l = dynamic_cast<const TPr_Link*>(source)) {
    link_typ_ = l->link_typ_, document_id_ = l->document_id_, document_id2_ = l->document_id2_;
    value_ = l->value_;
    return true;
  }
  return false;
}
bool TPr_Link::Assign(const TPropertyObject& source) {
  const auto& s = dynamic_cast<const TPr_Link&>(source);
  link_typ_ = s.link_typ_, document_id_ = s.document_id_, document_id2_ = s.document_id2_;
  return TPr_Text::Assign(source);
}

// ---- picture ---------------------------------------------------------------------------------

TPr_Image_Short::TPr_Image_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : TPropertyObject_Short(source, parent, kind) {}
// Stores a copy, so the caller keeps its picture. Null is turned into an empty TPicture, which
// means value_ is set after this call in either case. The copy is complete before the old picture
// is released, so passing the object's own picture works.
void TPr_Image_Short::SetValue_Image(const TPicture* picture) {
  value_ = std::make_unique<TPicture>(picture ? *picture : TPicture{});
  SetStatus_Changed(true);
}
namespace {
// Reads one picture field into value (none for an empty field); False, and no
// picture, when the field is damaged.
bool ReadPictureFromField(std::span<const uint8_t> field, std::unique_ptr<TPicture>& value) {
  // The old picture goes first, so it does not survive an empty or damaged field. A true result
  // does not promise a picture: a field with size -1 or an unknown format is read without an
  // exception and leaves value empty.
  value.reset();
  if (field.empty()) return true;
  try {
    platform::ByteReader r(field);
    value = ReadPictureField(r);
    return true;
  } catch (const std::exception&) {
    value.reset();
    return false;
  }
}
void WritePictureToField(const TPicture* value, std::vector<uint8_t>& out) {
  platform::ByteWriter w;
  WritePictureField(w, value);
  // The buffer can be moved out because the writer ends here. Without a picture the result is not
  // an empty vector but the four bytes of -1, which ReadPictureFromField reads back as no picture.
  out = std::move(w.Buffer());
}
}  // namespace

// Loads the picture from a stored field. Unlike SetValue_Image it does not set the changed status,
// and it can leave value_ null.
bool TPr_Image_Short::SetValue_ImageAsStream(std::span<const uint8_t> field) {
  return ReadPictureFromField(field, value_);
}
void TPr_Image_Short::GetValue_ImageAsStream(std::vector<uint8_t>& out) const {
  WritePictureToField(value_.get(), out);
}
std::u16string TPr_Image_Short::GetValueAsString() const {
  std::u16string s = u"Image";
  // The fixed word is only the starting text; DoGetValueAsString receives it before it is
  // returned. The other kinds here build their text the same way.
  DoGetValueAsString(s);
  return s;
}
void TPr_Image_Short::SetStandardValue() {
  // Goes through SetValue_Image, so taking the default copies the picture and marks the property
  // as changed. The link form of this method writes its fields directly and does not do so.
  if (auto* i = dynamic_cast<const TPr_Image*>(source_)) SetValue_Image(i->Value_Image());
}
bool TPr_Image_Short::Assign(const TPropertyObject_Short& source) {
  const auto& s = dynamic_cast<const TPr_Image_Short&>(source);
  // A source without a picture gives this object an empty TPicture rather than null. The picture
  // is copied, so the two properties do not share data afterwards.
  value_ = std::make_unique<TPicture>(s.value_ ? *s.value_ : TPicture{});
  AssignBase(source);
  return true;
}

TPr_Image::TPr_Image(int32_t id, const std::u16string& name, TUniversalObject* parent)
    : TPropertyObject(id, name, parent, pkImage) {}
void TPr_Image::SetValue_Image(const TPicture* picture) {
  value_ = std::make_unique<TPicture>(picture ? *picture : TPicture{});
  SetStatus_Changed(true);
}
bool TPr_Image::SetValue_ImageAsStream(std::span<const uint8_t> field) { return ReadPictureFromField(field, value_); }
void TPr_Image::GetValue_ImageAsStream(std::vector<uint8_t>& out) const { WritePictureToField(value_.get(), out); }
std::u16string TPr_Image::GetValueAsString() const {
  std::u16string s = u"Image";
  DoGetValueAsString(s);
  return s;
}
bool TPr_Image::Assign(const TPropertyObject& source) {
  const auto& s = dynamic_cast<const TPr_Image&>(source);
  value_ = std::make_unique<TPicture>(s.value_ ? *s.value_ : TPicture{});
  format_def_ = s.format_def_, max_width_ = s.max_width_, max_height_ = s.max_height_;
  return TPropertyObject::Assign(source);
}
void TPr_Image::WriteValue(platform::ByteWriter& w, int) const {
  WritePictureField(w, value_.get());
  w.I32(format_def_);
  w.U16(max_width_);
  w.U16(max_height_);
}
void TPr_Image::ReadValue(platform::ByteReader& r, int version) {
  value_ = ReadPictureField(r);
  format_def_ = r.I32();
  // The size limits are in the stream only above version 10. Older data gets 35 by 45, and nothing
  // more may be read for it, since the next field follows directly.
  if (version > 10) {
    max_width_ = r.U16();
    max_height_ = r.U16();
  } else {
    max_width_ = 35;
    max_height_ = 45;
  }
}

// ---- stream ----------------------------------------------------------------------------------

namespace {
// Tells whether a stream may be taken from the source instead of copied. The switch sits on the
// list that holds the source's parent object; a property without a parent, or whose parent is in
// no list, is always copied.
bool MovesStreams(const TCustomPropertyObject& source) {
  const TUniversalObject* o = source.ParentObject();
  return o && o->ParentList() && o->ParentList()->ExtendedStreamAssignMode();
}
}  // namespace

TPr_Stream_Short::TPr_Stream_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : TPropertyObject_Short(source, parent, kind) {}
void TPr_Stream_Short::SetValue_Stream(const std::vector<uint8_t>* bytes) {
  // Null removes the stream, while an empty vector is kept as an existing stream of length 0. The
  // old vector is replaced, not refilled, so a reference obtained earlier from PrepareStream is no
  // longer valid.
  value_ = bytes ? std::make_unique<std::vector<uint8_t>>(*bytes) : nullptr;
  SetStatus_Changed(true);
}
// Creates the stream on first use and lets the caller edit it in place. Writing through the
// reference does not set the changed status as SetValue_Stream does.
std::vector<uint8_t>& TPr_Stream_Short::PrepareStream() {
  if (!value_) value_ = std::make_unique<std::vector<uint8_t>>();
  return *value_;
}
std::u16string TPr_Stream_Short::GetValueAsString() const {
  std::u16string s = u"Stream";
  DoGetValueAsString(s);
  return s;
}
void TPr_Stream_Short::SetStandardValue() {
  if (auto* s = dynamic_cast<const TPr_Stream*>(source_)) SetValue_Stream(s->Value_Stream());
}
bool TPr_Stream_Short::Assign(const TPropertyObject_Short& source) {
  const auto& s = dynamic_cast<const TPr_Stream_Short&>(source);
  value_ = s.value_ ? std::make_unique<std::vector<uint8_t>>(*s.value_) : nullptr;
  AssignBase(source);
  return true;
}
bool TPr_Stream_Short::Assign(TPr_Stream_Short& source) {
  // The cast to the const base selects the copying overload. Without it the call would resolve to
  // this same method again and recurse without end.
  if (!source.value_ || !MovesStreams(source)) return Assign(static_cast<const TPropertyObject_Short&>(source));
  // From here the source has lost its stream: the bytes change owner without being copied, which
  // spares a second copy of large data but makes the source unfit for further use of its value.
  value_ = std::move(source.value_);
  AssignBase(source);
  return true;
}
void TPr_Stream_Short::ReadValue(platform::ByteReader& r, int) {
  auto blob = ReadBlobField(r);
  // Here an empty blob counts as no stream, so sizes -1 and 0 both end as null.
  // TPr_Stream::ReadValue differs: it keeps size 0 as an existing, empty stream.
  value_ = blob && !blob->empty() ? std::make_unique<std::vector<uint8_t>>(std::move(*blob)) : nullptr;
}

TPr_Stream::TPr_Stream(int32_t id, const std::u16string& name, TUniversalObject* parent)
    : TPropertyObject(id, name, parent, pkStream) {}
void TPr_Stream::SetValue_Stream(const std::vector<uint8_t>* bytes) {
  value_ = bytes ? std::make_unique<std::vector<uint8_t>>(*bytes) : nullptr;
  SetStatus_Changed(true);
}
std::vector<uint8_t>& TPr_Stream::PrepareStream() {
  if (!value_) value_ = std::make_unique<std::vector<uint8_t>>();
  return *value_;
}
std::u16string TPr_Stream::GetValueAsString() const {
  std::u16string s = u"Stream";
  DoGetValueAsString(s);
  return s;
}
bool TPr_Stream::Assign(const TPropertyObject& source) {
  const auto& s = dynamic_cast<const TPr_Stream&>(source);
  value_ = s.value_ ? std::make_unique<std::vector<uint8_t>>(*s.value_) : nullptr;
  return TPropertyObject::Assign(source);
}
bool TPr_Stream::Assign(TPr_Stream& source) {
  if (!source.value_ || !MovesStreams(source)) return Assign(static_cast<const TPropertyObject&>(source));
  // The bytes are held aside while the base copies the common part and are put in place only
  // afterwards. The source is left without a stream.
  auto taken = std::move(source.value_);
  const bool ok = TPropertyObject::Assign(source);
  value_ = std::move(taken);
  return ok;
}
// Moves the stream whatever the list's mode is. Because the bytes are taken out first, the copying
// Assign finds no stream in the source and copies only the rest; it also sets value_ to null, so
// the taken bytes must be put back after it, not before.
void TPr_Stream::AssignEx(TPr_Stream& source) {
  auto taken = std::move(source.value_);
  Assign(static_cast<const TPropertyObject&>(source));
  value_ = std::move(taken);
}
void TPr_Stream::ReadValue(platform::ByteReader& r, int) {
  auto blob = ReadBlobField(r);
  value_ = blob ? std::make_unique<std::vector<uint8_t>>(std::move(*blob)) : nullptr;
}

// ---- condition -------------------------------------------------------------------------------

TPr_Condition_Short::TPr_Condition_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : TPropertyObject_Short(source, parent, kind) {}
int TPr_Condition_Short::CompareValue(const TCustomPropertyObject* other) const {
  auto* o = dynamic_cast<const TPr_Condition_Short*>(other);
  // -2 marks a source of another class, apart from the ordering results: true sorts after false,
  // so true against false gives 1 and the reverse -1.
  if (!o) return -2;
  if (o->value_ == value_) return 0;
  return value_ ? 1 : -1;
}
bool TPr_Condition_Short::AssignValue(const TCustomPropertyObject* source) {
  // ViewOf reduces the source to a common scalar view, so a plain boolean property is accepted as
  // well as a condition. Other families change nothing and return false.
  const ScalarView s = ViewOf(source);
  if (s.family != ValueFamily::Boolean && s.family != ValueFamily::Condition) return false;
  SetValue_Condition(s.boolean);
  return true;
}
std::u16string TPr_Condition_Short::GetValueAsString() const {
  std::u16string s = BoolToJaNein(value_);
  DoGetValueAsString(s);
  return s;
}
void TPr_Condition_Short::SetStandardValue() {
  if (auto* c = dynamic_cast<const TPr_Condition*>(source_)) value_ = c->Value_Condition();
}
bool TPr_Condition_Short::Assign(const TPropertyObject_Short& source) {
  AssignBase(source);
  value_ = dynamic_cast<const TPr_Condition_Short&>(source).value_;
  return true;
}

TPr_Condition::TPr_Condition(int32_t id, const std::u16string& name, TUniversalObject* parent)
    : TPropertyObject(id, name, parent, pkCondition) {}
bool TPr_Condition::AssignValue(const TCustomPropertyObject* source) {
  const ScalarView s = ViewOf(source);
  if (s.family != ValueFamily::Boolean && s.family != ValueFamily::Condition) return false;
  SetValue_Condition(s.boolean);
  return true;
}
std::u16string TPr_Condition::GetValueAsString() const {
  std::u16string s = BoolToJaNein(value_);
  DoGetValueAsString(s);
  return s;
}
bool TPr_Condition::Assign(const TPropertyObject& source) {
  TPropertyObject::Assign(source);
  const auto& s = dynamic_cast<const TPr_Condition&>(source);
  value_ = s.value_, typ_ = s.typ_, format_ = s.format_;
  return true;
}
void TPr_Condition::WriteValue(platform::ByteWriter& w, int) const {
  w.Bool(value_);
  w.U8(typ_);
  w.I32(format_);
}
void TPr_Condition::ReadValue(platform::ByteReader& r, int) {
  // Any non-zero byte counts as true.
  value_ = r.U8() != 0;
  typ_ = r.U8();
  format_ = r.I32();
}

// ---- choice ----------------------------------------------------------------------------------

TPr_Choose_Short::TPr_Choose_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : TPropertyObject_Short(source, parent, kind) {}
void TPr_Choose_Short::SetValueID(int32_t id) {
  // The value is a list of ids; setting one id replaces all that were chosen before. Without the
  // Clear the new id would be added to them.
  ids_.Clear();
  ids_.NewItem(id);
  SetStatus_Changed(true);
}
int TPr_Choose_Short::CompareValue(const TCustomPropertyObject* other) const {
  auto* o = dynamic_cast<const TPr_Choose_Short*>(other);
  if (!o) return -2;
  // CompareList only answers equal or not, so -1 means a different choice and gives no order; -2
  // again means a source of another class.
  return ids_.CompareList(o->ids_) ? 0 : -1;
}
bool TPr_Choose_Short::AssignValue(const TCustomPropertyObject* source) {
  if (auto* s = dynamic_cast<const TPr_Choose_Short*>(source)) {
    ids_.Clear();
    for (int32_t v : s->ids_.Items()) ids_.NewItem(v);
    return true;
  }
  if (auto* s = dynamic_cast<const TPr_Choose*>(source)) {
    ids_.Clear();
    for (int32_t v : s->DefaultValueIDList().Items()) ids_.NewItem(v);
    return true;
  }
  return false;
}
std::u16string TPr_Choose_Short::GetValueAsString() const {
  std::u16string s = u"Auswahleigenschaft";
  DoGetValueAsString(s);
  return s;
}
void TPr_Choose_Short::SetStandardValue() {
  if (auto* c = dynamic_cast<const TPr_Choose*>(source_)) ids_ = c->DefaultValueIDList();
}
bool TPr_Choose_Short::Assign(const TPropertyObject_Short& source) {
  AssignBase(source);
  ids_ = dynamic_cast<const TPr_Choose_Short&>(source).ids_;
  return true;
}
void TPr_Choose_Short::ReadValue(platform::ByteReader& r, int version) {
  ReadIdList(r, version, ids_);
  // The reference belongs to the ids held before the read and is dropped with them.
  source_value_ref_ = nullptr;
}

TPr_Choose::TPr_Choose(int32_t id, const std::u16string& name, TUniversalObject* parent)
    : TPropertyObject(id, name, parent, pkChoose) {}
void TPr_Choose::SetDefaultValueID(int32_t id) {
  ids_.Clear();
  ids_.NewItem(id);
  SetStatus_Changed(true);
}
// Looks up the object named by choose_object_id_ and keeps the result. Only the id is stored in
// the stream, so after ReadValue the reference stays null until this is called; a null list clears
// it as well.
void TPr_Choose::UpdateObjectRef(const TUniversalList* list) {
  choose_ref_ = list ? list->SearchObjectByID(choose_object_id_, 0, false) : nullptr;
}
// Fills the entries of a combo box from the table that this property points to and returns what
// the table's UpdateColComboItems reports. Each failure returns -1. A null items or list leaves
// the caller's entries alone; every later failure leaves them empty, so entries of an earlier
// choice do not remain.
int32_t TPr_Choose::UpdateComboItems(std::vector<std::u16string>* items, const TUniversalList* list, int32_t chosen_id,
                                     const std::function<std::u16string(const TPropertyObject_Short*)>& to_text) {
  if (!items || !list) return -1;
  items->clear();
  if (choose_object_id_ == 0) return -1;
  UpdateObjectRef(list);
  if (!choose_ref_) {
    // A missing choice object is no error here: it is shown only while UniValueMessages is on for
    // this thread, and otherwise the -1 is the only sign.
    if (UniSettings().UniValueMessages) {
      ShowUniMessage(U16("Die Verknüpfung zu der gewünschten Auswahleigenschaft wurde nicht gefunden!"), kDlgWarning,
                     kBtnOk);
    }
    return -1;
  }
  // The choice object's first short property must be a table value.
  const TPropertyList_Short* sp = choose_ref_->ShortProps();
  // The count is tested before At(0), and the cast rejects a first property of another kind, so an
  // object with no short properties or with the wrong one ends in -1.
  const auto* table = sp && sp->Count() ? dynamic_cast<const TPr_Table_Short*>(sp->At(0)) : nullptr;
  if (!table) return -1;
  return table->UpdateColComboItems(*items, chosen_id, to_text);
}
bool TPr_Choose::AssignValue(const TCustomPropertyObject* source) {
  if (auto* s = dynamic_cast<const TPr_Choose_Short*>(source)) {
    ids_ = s->ValueIDList();
    return true;
  }
  if (auto* s = dynamic_cast<const TPr_Choose*>(source)) {
    ids_ = s->ids_;
    return true;
  }
  return false;
}
std::u16string TPr_Choose::GetValueAsString() const {
  std::u16string s = u"Auswahleigenschaft";
  DoGetValueAsString(s);
  return s;
}
bool TPr_Choose::Assign(const TPropertyObject& source) {
  TPropertyObject::Assign(source);
  const auto& s = dynamic_cast<const TPr_Choose&>(source);
  choose_object_id_ = s.choose_object_id_;
  choose_ref_ = s.choose_ref_;
  ids_ = s.ids_;
  return true;
}
void TPr_Choose::WriteValue(platform::ByteWriter& w, int) const {
  w.I32(choose_object_id_);
  ids_.SaveTo_MemoryStream(w);
}
void TPr_Choose::ReadValue(platform::ByteReader& r, int version) {
  choose_object_id_ = r.I32();
  ReadIdList(r, version, ids_);
  // The reference may still point to the object of the previous id, so it is cleared until
  // UpdateObjectRef finds the new one.
  choose_ref_ = nullptr;
}

// ---- multi-list ------------------------------------------------------------------------------

MultiListValues::MultiListValues() = default;
// Defined here because destroying the owned lists needs their complete types, which the includes
// above provide.
MultiListValues::~MultiListValues() = default;

// Writes only the lists that exist, in a fixed order, and closes with the byte 26. Read depends on
// both: it tests the tags once each in this order, so a list written out of turn would not be
// recognised.
void MultiListValues::Write(platform::ByteWriter& w, int version) const {
  if (uni_list) uni_list->WriteToStream(w, version);
  if (integer_list) integer_list->SaveTo_MemoryStream(w);
  if (integer_list2d) integer_list2d->SaveTo_MemoryStream(w);
  if (double_list) double_list->SaveTo_MemoryStream(w);
  if (double_list2d) double_list2d->SaveTo_MemoryStream(w);
  if (integer_double_list) integer_double_list->SaveTo_MemoryStream(w);
  w.U8(26);
}

void MultiListValues::Read(platform::ByteReader& r, int version) {
  // Works with one tag read ahead. Each block that matches reads its list and then fetches the
  // next tag; a block that does not match passes the tag on. With an integer list and a 2D double
  // list, the second and fourth block take them, the others are skipped, and the tag fetched last
  // is the closing 26.
  uint8_t tag = r.U8();
  if (tag == kTagListStart) {
    uni_list = std::make_unique<TUniversalList>();
    uni_list->ReadFromStream(r, version);
    tag = r.U8();
  }
  if (tag == kTagIntegerList) {
    integer_list = std::make_unique<TIntegerList>();
    integer_list->ReadBody(r);
    tag = r.U8();
  }
  if (tag == kTagIntegerList2D) {
    integer_list2d = std::make_unique<TIntegerList2D>(1);
    integer_list2d->ReadBody(r);
    tag = r.U8();
  }
  if (tag == kTagDoubleList) {
    double_list = std::make_unique<TDoubleList>();
    double_list->ReadBody(r);
    tag = r.U8();
  }
  if (tag == kTagDoubleList2D) {
    double_list2d = std::make_unique<TDoubleList2D>(1);
    double_list2d->ReadBody(r);
    tag = r.U8();
  }
  if (tag == kTagIntegerDoubleList) {
    integer_double_list = std::make_unique<TIntegerDoubleList>();
    integer_double_list->ReadBody(r);
    // No test follows, so this byte is only consumed. Together with the reads above it ensures
    // that the closing byte is taken whichever lists were present, and the reader stands at the
    // next field.
    r.U8();
  }
}

void MultiListValues::AssignFrom(const MultiListValues& s) {
  // All lists are emptied first, so one that the source lacks ends up empty instead of keeping old
  // entries. It still exists afterwards, though, and Write will store it as an empty list.
  if (uni_list) uni_list->Clear();
  if (integer_list) integer_list->Clear();
  if (integer_list2d) integer_list2d->Clear();
  if (double_list) double_list->Clear();
  if (double_list2d) double_list2d->Clear();
  if (integer_double_list) integer_double_list->Clear();
  if (s.uni_list) {
    if (!uni_list) uni_list = std::make_unique<TUniversalList>();
    // The object list is filled in place, so it keeps its class, such as the TUniversalSaveList
    // made by PrepareUniSaveList, and references to it stay valid. The number lists below are
    // replaced by new copies, which ends references obtained from their Prepare methods.
    uni_list->Assign(s.uni_list.get(), false, true, 0, false);
  }
  if (s.integer_list) integer_list = std::make_unique<TIntegerList>(*s.integer_list);
  if (s.integer_list2d) integer_list2d = std::make_unique<TIntegerList2D>(*s.integer_list2d);
  if (s.double_list) double_list = std::make_unique<TDoubleList>(*s.double_list);
  if (s.double_list2d) double_list2d = std::make_unique<TDoubleList2D>(*s.double_list2d);
  if (s.integer_double_list) integer_double_list = std::make_unique<TIntegerDoubleList>(*s.integer_double_list);
}

int32_t MultiListValues::SaveSize() const {
  // The sizes are summed in 64 bits so that several large lists cannot overflow on the way;
  // ClampSize then brings the sum into the 32-bit result.
  int64_t n = 0;
  if (uni_list) n += uni_list->GetSaveSize();
  if (integer_list) n += integer_list->GetSaveSize();
  if (integer_list2d) n += integer_list2d->GetSaveSize();
  if (double_list) n += double_list->GetSaveSize();
  if (double_list2d) n += double_list2d->GetSaveSize();
  if (integer_double_list) n += integer_double_list->GetSaveSize();
  return platform::ClampSize(n);
}

void MultiListValues::ResetStatus() {
  // Only the object list has entries with a status of their own; the other lists hold plain
  // numbers and need nothing.
  if (!uni_list) return;
  for (int32_t i = 0; i < uni_list->Count(); ++i) uni_list->At(i)->ResetStatus(true);
}

// Like the other Prepare methods, creates its list on the first call and returns the same one
// later. The call itself makes the list exist, so Write stores it even if nothing is added.
template <typename Base>
TUniversalList& TPr_MultiListOf<Base>::PrepareUniList() {
  if (!values_.uni_list) values_.uni_list = std::make_unique<TUniversalList>();
  return *values_.uni_list;
}
template <typename Base>
TIntegerList& TPr_MultiListOf<Base>::PrepareIntegerList() {
  if (!values_.integer_list) values_.integer_list = std::make_unique<TIntegerList>();
  return *values_.integer_list;
}
template <typename Base>
TIntegerList2D& TPr_MultiListOf<Base>::PrepareIntegerList2D(int32_t cols) {
  // The column count matters only when the list is created; an existing list keeps its columns
  // even if another count is passed.
  if (!values_.integer_list2d) values_.integer_list2d = std::make_unique<TIntegerList2D>(cols);
  return *values_.integer_list2d;
}
template <typename Base>
TDoubleList& TPr_MultiListOf<Base>::PrepareDoubleList() {
  if (!values_.double_list) values_.double_list = std::make_unique<TDoubleList>();
  return *values_.double_list;
}
template <typename Base>
TDoubleList2D& TPr_MultiListOf<Base>::PrepareDoubleList2D(int32_t cols) {
  if (!values_.double_list2d) values_.double_list2d = std::make_unique<TDoubleList2D>(cols);
  return *values_.double_list2d;
}
template <typename Base>
TIntegerDoubleList& TPr_MultiListOf<Base>::PrepareIntegerDoubleList() {
  if (!values_.integer_double_list) values_.integer_double_list = std::make_unique<TIntegerDoubleList>();
  return *values_.integer_double_list;
}
template <typename Base>
std::u16string TPr_MultiListOf<Base>::GetValueAsString() const {
  std::u16string s = u"Multiliste";
  this->DoGetValueAsString(s);
  return s;
}
// The member templates are defined in this source file, so they must be instantiated here for each
// base in use. A further base class would need its own line, or linking fails.
template class TPr_MultiListOf<TPropertyObject_Short>;
template class TPr_MultiListOf<TPropertyObject>;

bool TPr_MultiList_Short::Assign(const TPropertyObject_Short& source) {
  values_.AssignFrom(dynamic_cast<const TPr_MultiList_Short&>(source).values_);
  AssignBase(source);
  return true;
}
TUniversalSaveList& TPr_MultiList_Short::PrepareUniSaveList() {
  // A plain list cannot become a save list, so an existing one is discarded with its entries and a
  // new, empty save list is made. After this check the static_cast below is valid, as any list
  // still present is a TUniversalSaveList.
  if (values_.uni_list && !dynamic_cast<TUniversalSaveList*>(values_.uni_list.get())) values_.uni_list.reset();
  if (!values_.uni_list) values_.uni_list = std::make_unique<TUniversalSaveList>();
  return static_cast<TUniversalSaveList&>(*values_.uni_list);
}
bool TPr_MultiList::Assign(const TPropertyObject& source) {
  values_.AssignFrom(dynamic_cast<const TPr_MultiList&>(source).values_);
  return TPropertyObject::Assign(source);
}

// ---- graphic link ------------------------------------------------------------------------------

void GraphicLinkValues::Write(platform::ByteWriter& w) const {
  w.I32(zeichnungs_id);
  w.I32(link_property_page_id);
  w.U8(priority);
  w.U8(graphic_typ);
  w.U8(zeichnungs_priority);
  w.I32(pref_value1);
  w.U8(graphic_status);
  construction_ids.SaveTo_MemoryStream(w);
}

void GraphicLinkValues::Read(platform::ByteReader& r, int version) {
  construction_ids.Clear();
  // Up to version 10 there was one construction id, stored in front of the other fields, and the
  // page id came only with version 9. The three fields unknown to that layout are set to 0, so
  // reading into a used object leaves nothing of its old values. A version 8 stream therefore
  // yields one construction id and page id 0.
  if (version <= 10) {
    construction_ids.NewItem(r.I32());
    zeichnungs_id = r.I32();
    link_property_page_id = version > 8 ? r.I32() : 0;
    priority = r.U8();
    graphic_typ = r.U8();
    zeichnungs_priority = 0;
    pref_value1 = 0;
    graphic_status = 0;
    return;
  }
  zeichnungs_id = r.I32();
  link_property_page_id = r.I32();
  priority = r.U8();
  graphic_typ = r.U8();
  zeichnungs_priority = r.U8();
  pref_value1 = r.I32();
  graphic_status = r.U8();
  r.U8();  // tag 21
  // In the newer layout the construction ids are a full list at the end, and ReadBody expects its
  // tag byte to be consumed already.
  construction_ids.ReadBody(r);
}

template <typename Base>
std::u16string TPr_GraphicLinkOf<Base>::GetValueAsString() const {
  std::u16string s = u"Grafikverknüpfung";
  this->DoGetValueAsString(s);
  return s;
}
template class TPr_GraphicLinkOf<TPropertyObject_Short>;
template class TPr_GraphicLinkOf<TPropertyObject>;

void TPr_GraphicLink_Short::SetStandardValue() {
  if (auto* g = dynamic_cast<const TPr_GraphicLink*>(source_)) v_ = g->Values();
}
bool TPr_GraphicLink_Short::Assign(const TPropertyObject_Short& source) {
  v_ = dynamic_cast<const TPr_GraphicLink_Short&>(source).v_;
  AssignBase(source);
  return true;
}
bool TPr_GraphicLink::Assign(const TPropertyObject& source) {
  v_ = dynamic_cast<const TPr_GraphicLink&>(source).v_;
  return TPropertyObject::Assign(source);
}

// ---- error ----------------------------------------------------------------------------------------

TPr_Error::TPr_Error(TUniversalObject* parent) : TPropertyObject(999, u"Fehler", parent, pkError) {}
// Starts from the simple message; the extended one does not appear in the text.
std::u16string TPr_Error::GetValueAsString() const {
  std::u16string s = FehlermeldungEinfach;
  DoGetValueAsString(s);
  return s;
}
bool TPr_Error::Assign(const TPropertyObject& source) {
  const auto& s = dynamic_cast<const TPr_Error&>(source);
  FehlerNummer = s.FehlerNummer, Schweregrad = s.Schweregrad, Sender = s.Sender;
  FehlerObjektOrt = s.FehlerObjektOrt, FehlerObjektIndex = s.FehlerObjektIndex;
  FehlermeldungEinfach = s.FehlermeldungEinfach, FehlermeldungErweitert = s.FehlermeldungErweitert;
  return TPropertyObject::Assign(source);
}
void TPr_Error::WriteValue(platform::ByteWriter& w, int version) const {
  w.I32(FehlerNummer);
  w.U8(Schweregrad);
  WriteStringField(w, Sender, version);
  w.U8(FehlerObjektOrt);
  w.I32(FehlerObjektIndex);
  WriteStringField(w, FehlermeldungEinfach, version);
  WriteStringField(w, FehlermeldungErweitert, version);
}
// Follows WriteValue field by field. The version goes on to the string fields, so it must be that
// of the stream being read, not a current one.
void TPr_Error::ReadValue(platform::ByteReader& r, int version) {
  FehlerNummer = r.I32();
  Schweregrad = r.U8();
  Sender = ReadStringField(r, version);
  FehlerObjektOrt = r.U8();
  FehlerObjektIndex = r.I32();
  FehlermeldungEinfach = ReadStringField(r, version);
  FehlermeldungErweitert = ReadStringField(r, version);
}

// ---- factories --------------------------------------------------------------------------------------

std::unique_ptr<TPropertyObject_Short> CreateStructuredShort(TPropertyKind kind, const TPropertyObject* source,
                                                             TUniversalObject* parent) {
  // Kinds without a class here, pkError among them since it has only a full form, give nullptr,
  // which the caller has to expect. The new object belongs to the caller; parent is only passed on
  // to it.
  switch (kind) {
    case pkLink: return std::make_unique<TPr_Link_Short>(source, parent);
    case pkImage: return std::make_unique<TPr_Image_Short>(source, parent);
    case pkTable: return std::make_unique<TPr_Table_Short>(source, parent);
    case pkChoose: return std::make_unique<TPr_Choose_Short>(source, parent);
    case pkStream: return std::make_unique<TPr_Stream_Short>(source, parent);
    case pkGraphicLink: return std::make_unique<TPr_GraphicLink_Short>(source, parent);
    case pkCondition: return std::make_unique<TPr_Condition_Short>(source, parent);
    case pkMultilist: return std::make_unique<TPr_MultiList_Short>(source, parent);
    default: return nullptr;
  }
}

std::unique_ptr<TPropertyObject> CreateStructuredFull(TPropertyKind kind, int32_t id, const std::u16string& name,
                                                      TUniversalObject* parent) {
  switch (kind) {
    case pkLink: return std::make_unique<TPr_Link>(id, name, parent);
    case pkImage: return std::make_unique<TPr_Image>(id, name, parent);
    case pkTable: return std::make_unique<TPr_Table>(id, name, parent);
    case pkChoose: return std::make_unique<TPr_Choose>(id, name, parent);
    case pkStream: return std::make_unique<TPr_Stream>(id, name, parent);
    // An error record sets its own id and name, so the arguments id and name have no effect for
    // this kind; for a graphic link the name alone is left out.
    case pkError: return std::make_unique<TPr_Error>(parent);
    case pkGraphicLink: return std::make_unique<TPr_GraphicLink>(id, parent);
    case pkCondition: return std::make_unique<TPr_Condition>(id, name, parent);
    case pkMultilist: return std::make_unique<TPr_MultiList>(id, name, parent);
    default: return nullptr;
  }
}

}  // namespace velta::store
