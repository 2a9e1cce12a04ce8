// The structured property kinds: link, picture, stream, condition, choice,
// multi-list, graphic link, error, and the table kind with its rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectstore/kinds.h"
#include "objectstore/numberlist.h"
#include "objectstore/property.h"

namespace velta::store {

// Declarations are enough because this header reaches both list classes only through pointers,
// references and a ConstOwner. Code that calls into such a list needs the full definition as well.
class TUniversalList;
class TUniversalSaveList;

// A picture as the store keeps it: the graphic's own bytes and its format
// (1 bitmap, 2 Windows metafile, 3 JPEG, 4 icon, 10 any other graphic).
struct TPicture {
  // These bytes alone decide whether the picture is empty; format is not looked at. A default
  // TPicture is therefore Empty() although its format is already 10.
  std::vector<uint8_t> data;
  // The default lies outside the kinds 1 to 4 that ReadPictureField loads, so set one of those for
  // a picture that has to come back from a saved field.
  uint8_t format = 10;
  bool Empty() const { return data.empty(); }
  // Memberwise comparison: bytes and format must both match. The same bytes held once as format 1
  // and once as format 3 are two different pictures.
  bool operator==(const TPicture&) const = default;
};

// Picture field: blob (-1 for none) and a kind byte; only kinds 1 to 4 load.
void WritePictureField(platform::ByteWriter& w, const TPicture* picture);
std::unique_ptr<TPicture> ReadPictureField(platform::ByteReader& r);
// Blob field: -1 for none, else the size and the bytes.
void WriteBlobField(platform::ByteWriter& w, const std::vector<uint8_t>* blob);
// nullopt for -1; an empty vector for 0.
std::optional<std::vector<uint8_t>> ReadBlobField(platform::ByteReader& r);

// ---- link --------------------------------------------------------------------------

class TPr_Link_Short : public TPr_Text_Short {
 public:
  // The short classes here are built from a source definition and a parent, the full ones from an
  // id and a parent. The link text has no field of its own: it sits in value_ of the text base,
  // and this class adds the type byte and two document ids. The kind is a defaulted parameter, so
  // a value of another kind can be built on the same class.
  TPr_Link_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkLink);
  const std::u16string& Value_Link() const { return value_; }
  // Goes through the text setter instead of writing value_ directly, so a link text is stored by
  // the same rules as any other short text.
  void SetValue_Link(const std::u16string& v) { SetValue_Text(v); }
  uint8_t LinkTyp() const { return link_typ_; }
  // The comma runs both steps: store, then mark. There is no comparison with the old value, so
  // setting the type it already has still counts as a change. The setters written this way
  // throughout the header behave alike; test for a difference first if an unchanged value must not
  // be marked.
  void SetLinkTyp(uint8_t v) { link_typ_ = v, SetStatus_Changed(true); }
  int32_t DocumentID() const { return document_id_; }
  void SetDocumentID(int32_t v) { document_id_ = v, SetStatus_Changed(true); }
  int32_t DocumentID2() const { return document_id2_; }
  void SetDocumentID2(int32_t v) { document_id2_ = v, SetStatus_Changed(true); }
  int CompareValue(const TCustomPropertyObject* other) const override;
  bool AssignValue(const TCustomPropertyObject* source) override;
  void SetStandardValue() override;
  bool Assign(const TPropertyObject_Short& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  // One unit per UTF-16 code unit of the text plus a fixed 9, so a text of three gives 12. The
  // length is widened to 64 bits before the addition, so the sum is formed without overflow and
  // ClampSize is what brings it back to 32 bits. Keep this in step with WriteValue when a field is
  // added.
  int32_t ValueSaveSize() const override { return platform::ClampSize(static_cast<int64_t>(value_.size()) + 9); }
  uint8_t link_typ_ = 1;
  int32_t document_id_ = 0;
  int32_t document_id2_ = 0;
};

class TPr_Link : public TPr_Text {
 public:
  // The definition side of a link. It shares no link base with TPr_Link_Short, because one derives
  // from TPr_Text and the other from TPr_Text_Short. A new link field therefore has to be added to
  // both classes, with its setter, its reading and writing, its Assign and its size.
  TPr_Link(int32_t id, const std::u16string& name, TUniversalObject* parent);
  const std::u16string& Value_Link() const { return value_; }
  uint8_t LinkTyp() const { return link_typ_; }
  void SetLinkTyp(uint8_t v) { link_typ_ = v, SetStatus_Changed(true); }
  int32_t DocumentID() const { return document_id_; }
  void SetDocumentID(int32_t v) { document_id_ = v, SetStatus_Changed(true); }
  int32_t DocumentID2() const { return document_id2_; }
  void SetDocumentID2(int32_t v) { document_id2_ = v, SetStatus_Changed(true); }
  bool AssignValue(const TCustomPropertyObject* source) override;
  bool Assign(const TPropertyObject& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  int32_t ValueSaveSize() const override { return platform::ClampSize(static_cast<int64_t>(value_.size()) + 9); }
  uint8_t link_typ_ = 1;
  int32_t document_id_ = 0;
  int32_t document_id2_ = 0;
};

// ---- picture ----------------------------------------------------------------------------

class TPr_Image_Short : public TPropertyObject_Short {
 public:
  TPr_Image_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkImage);
  // The held picture (not a copy); nil when none.
  const TPicture* Value_Image() const { return value_.get(); }
  // Copies the picture in (an empty picture for nil) and marks the value changed.
  void SetValue_Image(const TPicture* picture);
  // Works on the same picture field as the TPr_Image method of this name. The result tells whether
  // the field could be read, so check it before relying on Value_Image().
  bool SetValue_ImageAsStream(std::span<const uint8_t> field);
  void GetValue_ImageAsStream(std::vector<uint8_t>& out) const;
  std::u16string GetValueAsString() const override;
  void SetStandardValue() override;
  bool Assign(const TPropertyObject_Short& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int) const override { WritePictureField(w, value_.get()); }
  // The new picture replaces the old one, which the unique_ptr frees; any pointer obtained earlier
  // from Value_Image() is then dangling. A nil result leaves the value without a picture. The
  // assignment bypasses SetValue_Image, so this step does not mark the value changed.
  void ReadValue(platform::ByteReader& r, int) override { value_ = ReadPictureField(r); }
  int32_t ValueSaveSize() const override {
    // The blob's size number takes 4 bytes and is there even without a picture; the kind byte is
    // counted only together with a picture. No picture gives 4, a picture of 10 bytes gives 4 + 10
    // + 1 = 15.
    return platform::ClampSize(4 + (value_ ? static_cast<int64_t>(value_->data.size()) + 1 : 0));
  }
  std::unique_ptr<TPicture> value_;
};

class TPr_Image : public TPropertyObject {
 public:
  TPr_Image(int32_t id, const std::u16string& name, TUniversalObject* parent);
  // The pointer stays owned by the property and is good only until the picture is replaced or the
  // property is destroyed. Copy the TPicture if it has to last longer.
  const TPicture* Value_Image() const { return value_.get(); }
  void SetValue_Image(const TPicture* picture);
  // Reads a picture field (empty: no picture); False for a damaged field.
  bool SetValue_ImageAsStream(std::span<const uint8_t> field);
  // Writes the held picture as a picture field.
  void GetValue_ImageAsStream(std::vector<uint8_t>& out) const;
  int32_t FormatDef() const { return format_def_; }
  void SetFormatDef(int32_t v) { format_def_ = v, SetStatus_Changed(true); }
  uint16_t MaxWidth() const { return max_width_; }
  void SetMaxWidth(uint16_t v) { max_width_ = v, SetStatus_Changed(true); }
  uint16_t MaxHeight() const { return max_height_; }
  void SetMaxHeight(uint16_t v) { max_height_ = v, SetStatus_Changed(true); }
  std::u16string GetValueAsString() const override;
  bool Assign(const TPropertyObject& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  int32_t ValueSaveSize() const override {
    return platform::ClampSize(12 + (value_ ? static_cast<int64_t>(value_->data.size()) : 0));
  }
  std::unique_ptr<TPicture> value_;
  int32_t format_def_ = 0;
  uint16_t max_width_ = 35;
  uint16_t max_height_ = 45;
};

// ---- stream --------------------------------------------------------------------------------

class TPr_Stream_Short : public TPropertyObject_Short {
 public:
  TPr_Stream_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkStream);
  // Nil and an empty vector are different values: nil means there is no stream, an empty vector is
  // a stream of length 0. The blob field keeps them apart as -1 and 0, so test the pointer before
  // the size.
  const std::vector<uint8_t>* Value_Stream() const { return value_.get(); }
  // Copies the bytes in (nil drops the stream) and marks the value changed.
  void SetValue_Stream(const std::vector<uint8_t>* bytes);
  // Returns a reference, so there is a stream afterwards even where Value_Stream() gave nil
  // before. Use it to fill the bytes in place instead of building a vector and having
  // SetValue_Stream copy it.
  std::vector<uint8_t>& PrepareStream();
  std::u16string GetValueAsString() const override;
  void SetStandardValue() override;
  // Copies the stream of a source held const (it keeps its stream).
  bool Assign(const TPropertyObject_Short& source) override;
  // From a source held writable whose object lies in a list in extended
  // stream assignment mode, takes the source's stream over instead (the
  // source is left without); otherwise as above.
  bool Assign(TPr_Stream_Short& source);

 protected:
  void WriteValue(platform::ByteWriter& w, int) const override { WriteBlobField(w, value_.get()); }
  void ReadValue(platform::ByteReader& r, int) override;
  int32_t ValueSaveSize() const override {
    // Nil and an empty stream both come to 4, since the size number is written either way (-1 or
    // 0). A stream of 10 bytes gives 14.
    return platform::ClampSize(4 + (value_ ? static_cast<int64_t>(value_->size()) : 0));
  }
  // TPr_Stream derives from TPropertyObject and not from this class, so without the friendship it
  // could reach the stream only through the public accessors, which copy the bytes in and give
  // them out const.
  friend class TPr_Stream;
  std::unique_ptr<std::vector<uint8_t>> value_;
};

class TPr_Stream : public TPropertyObject {
 public:
  // Holds its stream in the same form as the short property: a unique_ptr, nil for no stream.
  // Because ownership is exclusive, a stream can either be copied or handed over, never shared
  // between two properties, and the assignment methods below differ in just that.
  TPr_Stream(int32_t id, const std::u16string& name, TUniversalObject* parent);
  const std::vector<uint8_t>* Value_Stream() const { return value_.get(); }
  void SetValue_Stream(const std::vector<uint8_t>* bytes);
  std::vector<uint8_t>& PrepareStream();
  std::u16string GetValueAsString() const override;
  // As the short property's: a source held const keeps its stream; one held
  // writable in a list in extended stream assignment mode gives it away.
  bool Assign(const TPropertyObject& source) override;
  // Not virtual: overload resolution picks it at compile time. A non-const TPr_Stream binds here,
  // while a const one, or the same object seen through a TPropertyObject reference, goes to the
  // copying overload above. Changing the constness or static type of an argument can therefore
  // change whether the source keeps its stream.
  bool Assign(TPr_Stream& source);
  // Moves the source's stream into this property, whatever the list's mode.
  void AssignEx(TPr_Stream& source);

 protected:
  // A nil value_ is passed on as nil, which writes -1. Replacing it with an empty vector here
  // would turn a missing stream into an existing one on the next load.
  void WriteValue(platform::ByteWriter& w, int) const override { WriteBlobField(w, value_.get()); }
  void ReadValue(platform::ByteReader& r, int) override;
  int32_t ValueSaveSize() const override {
    return platform::ClampSize(4 + (value_ ? static_cast<int64_t>(value_->size()) : 0));
  }
  std::unique_ptr<std::vector<uint8_t>> value_;
};

// ---- condition ----------------------------------------------------------------------------

class TPr_Condition_Short : public TPropertyObject_Short {
 public:
  TPr_Condition_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkCondition);
  bool Value_Condition() const { return value_; }
  void SetValue_Condition(bool v) { value_ = v, SetStatus_Changed(true); }
  int CompareValue(const TCustomPropertyObject* other) const override;
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  void SetStandardValue() override;
  bool Assign(const TPropertyObject_Short& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int) const override { w.Bool(value_); }
  // Any nonzero byte reads as true. The field is set directly, so unlike SetValue_Condition this
  // step does not mark the value changed.
  void ReadValue(platform::ByteReader& r, int) override { value_ = r.U8() != 0; }
  int32_t ValueSaveSize() const override { return 1; }
  bool value_ = false;
};

class TPr_Condition : public TPropertyObject {
 public:
  TPr_Condition(int32_t id, const std::u16string& name, TUniversalObject* parent);
  bool Value_Condition() const { return value_; }
  void SetValue_Condition(bool v) { value_ = v, SetStatus_Changed(true); }
  uint8_t ConditionTyp() const { return typ_; }
  void SetConditionTyp(uint8_t v) { typ_ = v, SetStatus_Changed(true); }
  int32_t ConditionFormat() const { return format_; }
  void SetConditionFormat(int32_t v) { format_ = v, SetStatus_Changed(true); }
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  bool Assign(const TPropertyObject& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int) const override;
  void ReadValue(platform::ByteReader& r, int) override;
  // The widths of the three fields: 1 for the flag, 1 for the type byte and 4 for the format. It
  // is a constant, so it has to be raised by hand when a field is added to WriteValue.
  int32_t ValueSaveSize() const override { return 6; }
  bool value_ = false;
  uint8_t typ_ = 1;
  int32_t format_ = 0;
};

// ---- choice -----------------------------------------------------------------------------------

class TPr_Choose_Short : public TPropertyObject_Short {
 public:
  TPr_Choose_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkChoose);
  // The first id of the list stands for the choice. An empty list and a list starting with 0 both
  // give 0, so ask ValueIDList().Count() where the difference matters.
  int32_t ValueID() const { return ids_.Count() ? ids_[0] : 0; }
  void SetValueID(int32_t id);
  // Gives out the list itself for editing. The accessor does not set the changed flag, in contrast
  // to EditConstructionIDList() of the graphic link.
  TIntegerList& ValueIDList() { return ids_; }
  const TIntegerList& ValueIDList() const { return ids_; }
  // A reference, never owned, reached const from every value.
  const TPropertyObject_Short* SourceValueRef() const { return source_value_ref_; }
  // Stores the bare pointer and leaves the changed flag alone, since the reference is no part of
  // the saved value: WriteValue writes only the ids. The property pointed to must outlive the
  // reference, or the reference must be set to nil first.
  void SetSourceValueRef(const TPropertyObject_Short* p) { source_value_ref_ = p; }
  int CompareValue(const TCustomPropertyObject* other) const override;
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  void SetStandardValue() override;
  bool Assign(const TPropertyObject_Short& source) override;

 protected:
  // The value consists of the id list alone, and ValueSaveSize takes the size from the same list,
  // so the two stay in step without a constant to maintain.
  void WriteValue(platform::ByteWriter& w, int) const override { ids_.SaveTo_MemoryStream(w); }
  void ReadValue(platform::ByteReader& r, int version) override;
  int32_t ValueSaveSize() const override { return ids_.GetSaveSize(); }
  TIntegerList ids_;
  const TPropertyObject_Short* source_value_ref_ = nullptr;
};

class TPr_Choose : public TPropertyObject {
 public:
  TPr_Choose(int32_t id, const std::u16string& name, TUniversalObject* parent);
  int32_t ChooseObjectID() const { return choose_object_id_; }
  void SetChooseObjectID(int32_t v) { choose_object_id_ = v, SetStatus_Changed(true); }
  // The object of the choice table: a reference, never owned, reached const
  // from every definition (a copy carries it too).
  const TUniversalObject* ChooseObjectRef() const { return choose_ref_; }
  // Only choose_object_id_ counts as a change of the definition; the pointer is a shortcut to the
  // object and does not mark anything. Setting a new id does not move the pointer, so after
  // SetChooseObjectID the reference has to be brought up to date separately.
  void SetChooseObjectRef(const TUniversalObject* o) { choose_ref_ = o; }
  // Like ValueID() of the short property, this gives 0 for an empty list as well as for a list
  // that starts with 0.
  int32_t DefaultValueID() const { return ids_.Count() ? ids_[0] : 0; }
  void SetDefaultValueID(int32_t id);
  TIntegerList& DefaultValueIDList() { return ids_; }
  const TIntegerList& DefaultValueIDList() const { return ids_; }
  void UpdateObjectRef(const TUniversalList* choose_object_list);
  // Fills items with one text per row of the choice table; the position of
  // the row with chosen_id, -1 when none or when the choice cannot be resolved.
  int32_t UpdateComboItems(std::vector<std::u16string>* items, const TUniversalList* choose_object_list,
                           int32_t chosen_id,
                           const std::function<std::u16string(const TPropertyObject_Short*)>& to_text);
  std::u16string GetChoosedText(const TUniversalList*) const { return {}; }
  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  bool Assign(const TPropertyObject& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  // The 4 is choose_object_id_; the object reference is not counted. The braces widen the list
  // size to 64 bits before the addition, which keeps a very large size from overflowing on its way
  // into ClampSize.
  int32_t ValueSaveSize() const override { return platform::ClampSize(4 + int64_t{ids_.GetSaveSize()}); }
  int32_t choose_object_id_ = 0;
  const TUniversalObject* choose_ref_ = nullptr;
  TIntegerList ids_;
};

// ---- multi-list ------------------------------------------------------------------------------

// The six optional lists of a multi-list value.
struct MultiListValues {
  // Constructor and destructor are only declared here because TUniversalList is an incomplete type
  // in this header, and destroying its owner needs the full definition. Do not default them
  // inline. The declared destructor also means the struct gets no implicit move operations;
  // AssignFrom takes over the lists of another value.
  MultiListValues();
  ~MultiListValues();
  ConstOwner<TUniversalList> uni_list;
  ConstOwner<TIntegerList> integer_list;
  ConstOwner<TIntegerList2D> integer_list2d;
  ConstOwner<TDoubleList> double_list;
  ConstOwner<TDoubleList2D> double_list2d;
  ConstOwner<TIntegerDoubleList> integer_double_list;

  void Write(platform::ByteWriter& w, int version) const;
  void Read(platform::ByteReader& r, int version);
  void AssignFrom(const MultiListValues& src);
  int32_t SaveSize() const;
  void ResetStatus();
};

// One implementation for the value and the definition of a multi-list. The inherited constructors
// bring in whichever signature Base has, (source, parent, kind) or (id, name, parent, kind), and
// the two classes below add just their constructor and the Assign that fits their base. Keep
// anything both need in MultiListValues, so that reading, writing, size and reset cover it for
// both.
template <typename Base>
class TPr_MultiListOf : public Base {
 public:
  using Base::Base;
  // A const value gives out only const lists.
  const TUniversalList* Value_UniList() const { return values_.uni_list.get(); }
  // Can be nil, as each of the six lists is optional; the same holds for the other Value_
  // accessors. Editing a list through the pointer does not pass through the property, so the
  // accessor marks nothing as changed.
  TUniversalList* Value_UniList() { return values_.uni_list.get(); }
  const TIntegerList* Value_IntegerList() const { return values_.integer_list.get(); }
  TIntegerList* Value_IntegerList() { return values_.integer_list.get(); }
  const TIntegerList2D* Value_IntegerList2D() const { return values_.integer_list2d.get(); }
  TIntegerList2D* Value_IntegerList2D() { return values_.integer_list2d.get(); }
  const TDoubleList* Value_DoubleList() const { return values_.double_list.get(); }
  TDoubleList* Value_DoubleList() { return values_.double_list.get(); }
  const TDoubleList2D* Value_DoubleList2D() const { return values_.double_list2d.get(); }
  TDoubleList2D* Value_DoubleList2D() { return values_.double_list2d.get(); }
  const TIntegerDoubleList* Value_IntegerDoubleList() const { return values_.integer_double_list.get(); }
  TIntegerDoubleList* Value_IntegerDoubleList() { return values_.integer_double_list.get(); }
  // The Prepare methods return references, so the list exists once they return, where the matching
  // Value_ accessor may still give nil. Use them when about to fill a list and the Value_
  // accessors when only looking. The two-dimensional lists additionally need their column count.
  TUniversalList& PrepareUniList();
  TIntegerList& PrepareIntegerList();
  TIntegerList2D& PrepareIntegerList2D(int32_t cols);
  TDoubleList& PrepareDoubleList();
  TDoubleList2D& PrepareDoubleList2D(int32_t cols);
  TIntegerDoubleList& PrepareIntegerDoubleList();
  void MultiListPropValuesResetStatus() { values_.ResetStatus(); }
  std::u16string GetValueAsString() const override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override { values_.Write(w, version); }
  void ReadValue(platform::ByteReader& r, int version) override { values_.Read(r, version); }
  int32_t ValueSaveSize() const override { return values_.SaveSize(); }
  void ResetOwnValues(bool multilist) override {
    // Without the flag the lists keep their own change status, even though the reset has reached
    // this property. MultiListPropValuesResetStatus() resets them unconditionally.
    if (multilist) values_.ResetStatus();
  }
  MultiListValues values_;
};

class TPr_MultiList_Short : public TPr_MultiListOf<TPropertyObject_Short> {
 public:
  TPr_MultiList_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkMultilist)
      : TPr_MultiListOf(source, parent, kind) {}
  bool Assign(const TPropertyObject_Short& source) override;
  TUniversalSaveList& PrepareUniSaveList();
};

class TPr_MultiList : public TPr_MultiListOf<TPropertyObject> {
 public:
  TPr_MultiList(int32_t id, const std::u16string& name, TUniversalObject* parent)
      : TPr_MultiListOf(id, name, parent, pkMultilist) {}
  bool Assign(const TPropertyObject& source) override;
};

// ---- graphic link ------------------------------------------------------------------------------

struct GraphicLinkValues {
  TIntegerList construction_ids;
  int32_t zeichnungs_id = 0;
  int32_t link_property_page_id = 0;
  uint8_t priority = 0;
  uint8_t graphic_typ = 0;
  uint8_t zeichnungs_priority = 0;
  int32_t pref_value1 = 0;
  uint8_t graphic_status = 0;

  // Write takes no version while Read does: one layout is written whatever version the caller
  // passes to WriteValue, and telling layouts apart is left to reading. A new field therefore
  // needs a place in Write, a version case in Read and its width in ValueSaveSize.
  void Write(platform::ByteWriter& w) const;
  void Read(platform::ByteReader& r, int version);
};

// Shares the graphic link fields between value and definition in the way TPr_MultiListOf does for
// lists. Because Base is a template parameter, its members are found only through this->; a bare
// SetStatus_Changed(true) in these setters would not be looked up in the base.
template <typename Base>
class TPr_GraphicLinkOf : public Base {
 public:
  using Base::Base;
  // Reads 0 both for an empty id list and for a first id of 0. Further ids in the list are not
  // visible here.
  int32_t ConstructionID() const { return v_.construction_ids.Count() ? v_.construction_ids[0] : 0; }
  void SetConstructionID(int32_t id) {
    // The whole list is replaced, not just its first entry: with ids 5, 6 and 7 stored, setting 9
    // leaves only 9. Use EditConstructionIDList() to change one id and keep the rest.
    v_.construction_ids.Clear();
    v_.construction_ids.NewItem(id);
    this->SetStatus_Changed(true);
  }
  const TIntegerList& ConstructionIDList() const { return v_.construction_ids; }
  // Changes of the id list through this accessor mark the value changed.
  TIntegerList& EditConstructionIDList() {
    // Marked before the caller has touched the list, so merely asking for it counts as a change.
    // Code that only reads should call ConstructionIDList().
    this->SetStatus_Changed(true);
    return v_.construction_ids;
  }
  int32_t ZeichnungsID() const { return v_.zeichnungs_id; }
  void SetZeichnungsID(int32_t v) { v_.zeichnungs_id = v, this->SetStatus_Changed(true); }
  int32_t LinkPropertyPageID() const { return v_.link_property_page_id; }
  void SetLinkPropertyPageID(int32_t v) { v_.link_property_page_id = v, this->SetStatus_Changed(true); }
  uint8_t Priority() const { return v_.priority; }
  void SetPriority(uint8_t v) { v_.priority = v, this->SetStatus_Changed(true); }
  uint8_t GraphicTyp() const { return v_.graphic_typ; }
  void SetGraphicTyp(uint8_t v) { v_.graphic_typ = v, this->SetStatus_Changed(true); }
  uint8_t ZeichnungsPriority() const { return v_.zeichnungs_priority; }
  void SetZeichnungsPriority(uint8_t v) { v_.zeichnungs_priority = v, this->SetStatus_Changed(true); }
  int32_t PrefValue1() const { return v_.pref_value1; }
  void SetPrefValue1(int32_t v) { v_.pref_value1 = v, this->SetStatus_Changed(true); }
  uint8_t GraphicStatus_AsByte() const { return v_.graphic_status; }
  void SetGraphicStatus_AsByte(uint8_t v) { v_.graphic_status = v; }
  const GraphicLinkValues& Values() const { return v_; }
  std::u16string GetValueAsString() const override;

 protected:
  void WriteValue(platform::ByteWriter& w, int) const override { v_.Write(w); }
  void ReadValue(platform::ByteReader& r, int version) override { v_.Read(r, version); }
  int32_t ValueSaveSize() const override {
    // The 16 covers the fixed fields beside the id list: three 32-bit numbers (12) and four single
    // bytes (4). An added field must raise it by its width.
    return platform::ClampSize(int64_t{v_.construction_ids.GetSaveSize()} + 16);
  }
  GraphicLinkValues v_;
};

class TPr_GraphicLink_Short : public TPr_GraphicLinkOf<TPropertyObject_Short> {
 public:
  TPr_GraphicLink_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkGraphicLink)
      : TPr_GraphicLinkOf(source, parent, kind) {}
  void SetStandardValue() override;
  bool Assign(const TPropertyObject_Short& source) override;
};

class TPr_GraphicLink : public TPr_GraphicLinkOf<TPropertyObject> {
 public:
  TPr_GraphicLink(int32_t id, TUniversalObject* parent) : TPr_GraphicLinkOf(id, u"", parent, pkGraphicLink) {}
  bool Assign(const TPropertyObject& source) override;
};

// ---- error -------------------------------------------------------------------------------------

class TPr_Error : public TPropertyObject {
 public:
  explicit TPr_Error(TUniversalObject* parent);
  // The error data are plain public members, so writing to them does not set the changed flag as
  // the setters of the other kinds do. Code that fills them in has to mark the property itself if
  // the change is to be noticed.
  int32_t FehlerNummer = 0;
  uint8_t Schweregrad = 0;
  std::u16string Sender;
  uint8_t FehlerObjektOrt = 0;
  int32_t FehlerObjektIndex = 0;
  std::u16string FehlermeldungEinfach;
  std::u16string FehlermeldungErweitert;
  std::u16string GetValueAsString() const override;
  bool Assign(const TPropertyObject& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  int32_t ValueSaveSize() const override {
    // Of the 22 fixed bytes, 10 are the numbers (4 + 1 + 1 + 4) and the other 12 come to 4 for
    // each of the three texts. Texts of 3, 5 and 0 code units give 8 + 22 = 30.
    return platform::ClampSize(
        static_cast<int64_t>(Sender.size() + FehlermeldungEinfach.size() + FehlermeldungErweitert.size()) + 22);
  }
};

// ---- table -------------------------------------------------------------------------------------

class TPr_Table_Short;

// One row of a table value: its cells are the items of the list.
class TRowPropertyList_Short : public TPropertyList_Short {
 public:
  // A row is a property list with a status of its own, kept apart from that of its cells. The
  // table holds the row in rows_, and the row points back to the table through owner_; the back
  // pointer does not keep the table alive.
  TRowPropertyList_Short(TUniversalObject* parent, TPr_Table_Short* owner);

  int32_t RowID() const { return row_id_; }
  void SetRowID(int32_t v) { row_id_ = v, SetStatus_Changed(true); }
  int32_t RowHeight() const { return row_height_; }
  void SetRowHeight(int32_t v) { row_height_ = v, SetStatus_Changed(true); }
  const TPr_Table_Short* OwnerTableShort() const { return owner_; }
  TPr_Table_Short* OwnerTableShort() { return owner_; }
  int16_t PropSortOrder() const { return sort_order_; }
  void SetPropSortOrder(int16_t v);
  // Stores the number and nothing else, so the status bits of the row stay as they are.
  void SetPropSortOrderRaw(int16_t v) { sort_order_ = v; }
  TServerInfo PropServerInfo() const { return server_info_; }
  // Server info, last update and update number are set without touching the status bits, so
  // recording them does not make the row look edited.
  void SetPropServerInfo(TServerInfo v) { server_info_ = v; }
  double LastUpdate() const { return last_update_; }
  void SetLastUpdate(double v) { last_update_ = v; }
  int16_t UpdateNr() const { return update_nr_; }
  void SetUpdateNr(int16_t v) { update_nr_ = v; }
  bool Status_Changed() const { return (status_ & 1) != 0; }
  void SetStatus_Changed(bool v) { SetBit_Byte(status_, 0, v); }
  bool Status_Deleted() const { return (status_ & 2) != 0; }
  void SetStatus_Deleted(bool v) {
    SetBit_Byte(status_, 1, v);
    // A deletion is itself a change, so the changed bit goes along with it. Clearing the deleted
    // bit leaves the changed bit as it is. The row is only flagged here and stays in the table's
    // rows, so code that walks the rows has to test Status_Deleted() itself.
    if (v) SetStatus_Changed(true);
  }
  bool Empty() const { return (status_ & 4) != 0; }
  // Both directions mark the row changed, not only setting the flag to true. This is a stored flag
  // and not a count of the cells: a row may hold cells and still be flagged empty.
  void SetEmpty(bool v) { SetBit_Byte(status_, 2, v), SetStatus_Changed(true); }
  bool Status_New() const { return (status_ & 8) != 0; }
  void SetStatus_New(bool v) { SetBit_Byte(status_, 3, v); }

  bool HasRowChanges(TSearchTyp st) const;
  // infos is a set with one bit per server info value; the row matches when its own bit is in the
  // set. An empty set (0) matches no row.
  bool HasRowServerInfo(TServerInfos infos) const { return (infos & ServerInfoBit(server_info_)) != 0; }
  // The row stores no position of its own, so treat the result as valid only until rows are
  // inserted, deleted or sorted. Use the row id to recognise a row over a longer time.
  int32_t GetListIndex() const;

  int32_t GetSaveSize() const override { return platform::ClampSize(int64_t{TPropertyList_Short::GetSaveSize()} + 30); }
  void WriteToStream(platform::ByteWriter& w, int version) const override;
  void ReadFromStream(platform::ByteReader& r, int version) override;
  void Assign(const TPropertyList_Short& source, bool do_reset_status) override;
  void ResetStatus() override;
  bool HasListChanges(TSearchTyp st) const override;
  bool HasListServerInfo(TServerInfos infos) const override;

 private:
  int32_t row_id_ = 0;
  int32_t row_height_ = -1;
  ConstLink<TPr_Table_Short> owner_;
  int16_t sort_order_ = 0;
  TServerInfo server_info_ = siNone;
  // Bit values: 1 changed, 2 deleted, 4 empty, 8 new. The start value 0x09 is 8 + 1, so a fresh
  // row is new and changed; flagging it deleted gives 0x0B. The setters address the same bits by
  // number, 0 to 3, so masks and numbers must be altered together.
  uint8_t status_ = 0x09;
  double last_update_ = 36526.0;
  int16_t update_nr_ = 0;
};

class TPr_Table_Short : public TPropertyObject_Short {
 public:
  TPr_Table_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind = pkTable);
  int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
  // A const table gives out only const rows.
  const TRowPropertyList_Short* GetRow(int32_t index) const;  // index-checked
  TRowPropertyList_Short* GetRow(int32_t index);
  // No range check: the index must lie in 0 to RowCount() - 1. A negative index turns into a huge
  // unsigned number in the cast and reads outside the vector. Meant for loops bounded by
  // RowCount().
  const TRowPropertyList_Short* Row(int32_t index) const { return rows_[static_cast<size_t>(index)].get(); }
  TRowPropertyList_Short* Row(int32_t index) { return rows_[static_cast<size_t>(index)].get(); }
  int16_t ViewHeight() const { return view_height_; }
  void SetViewHeight(int16_t v) { view_height_ = v, SetStatus_Changed(true); }

  // Destroys the rows with their cells, so every row or cell pointer taken from this table before
  // is invalid afterwards.
  void Clear() { rows_.clear(); }
  TRowPropertyList_Short* NewRow(bool with_next_free_row_id, int32_t start_id_search = -1);
  TRowPropertyList_Short* NewRow_WithDefaultValues(int32_t start_id_search = -1);
  // The table takes the row over; the caller's unique_ptr is empty after the move. Work on with
  // the returned pointer, which does not own the row.
  TRowPropertyList_Short* AddRow(std::unique_ptr<TRowPropertyList_Short> row);
  TRowPropertyList_Short* InsertRow(int32_t index);
  bool DeleteRow(int32_t index);
  int32_t RemoveRow(TRowPropertyList_Short* row);
  const TRowPropertyList_Short* SearchRowByRowID(int32_t row_id) const;
  TRowPropertyList_Short* SearchRowByRowID(int32_t row_id);
  int32_t FindNextFreeRowID(int32_t start_id_search) const;
  int32_t IndexOfRow(const TRowPropertyList_Short* row) const;
  int32_t IndexOfRowID(int32_t row_id) const;
  bool ReserveRowCapacity(int32_t n);
  int16_t MaxPropSortOrder() const;
  int32_t CalcMaxRowID() const;
  void UpdateRowSortOrder();
  void RowSortOrderSort();
  using TChooseCompareProc = std::function<int(int32_t choose_id, int32_t row1, int32_t row2, bool ascending)>;
  using TRowCustomSortProc =
      std::function<bool(TRowPropertyList_Short*, TRowPropertyList_Short*, int32_t, const TChooseCompareProc&)>;
  void RowCustomSort(const TRowCustomSortProc& proc, int32_t col_id, const TChooseCompareProc& choose_compare);
  void RowSortByCol(int32_t col_id, bool ascending, const TChooseCompareProc& choose_compare);
  // Multi-column sort by the definition's sort indexes. False (reported) when a step failed.
  bool RowSortByTypDefinition(const TChooseCompareProc& choose_compare);
  bool ReferenzUpdate(const TPropertyObject* referenz_table_property);
  int32_t CountOfExistingValues(int32_t col_index, const TPropertyObject_Short* searched) const;
  int32_t UpdateColComboItems(std::vector<std::u16string>& items, int32_t chosen_id,
                              const std::function<std::u16string(const TPropertyObject_Short*)>& to_text) const;
  void ResetStatusTableValues();
  void SetSourcePropertyNil() override;

  bool AssignValue(const TCustomPropertyObject* source) override;
  std::u16string GetValueAsString() const override;
  bool Assign(const TPropertyObject_Short& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  int32_t ValueSaveSize() const override;
  // The flag is ignored: a table resets the status of its contents on each such call, whereas a
  // multi-list does so only when the flag is true.
  void ResetOwnValues(bool) override { ResetStatusTableValues(); }
  bool HasInnerServerInfo(TServerInfos infos) const override;
  bool HasRowChanges(TSearchTyp st) const override;

 private:
  void SortRange(int32_t first, int32_t count, int32_t col_id, bool ascending,
                 const TChooseCompareProc& choose_compare);
  // Each row is a separate object behind its owner, so growing or reordering the vector moves the
  // owners and not the rows. A row pointer therefore survives a sort or an insertion, while a row
  // index does not.
  std::vector<ConstOwner<TRowPropertyList_Short>> rows_;
  int16_t view_height_ = -1;
};

class TPr_Table : public TPropertyObject {
 public:
  // The definition of a table: its columns are full properties held in the list that HeaderRow()
  // gives out, while the rows of a value live in TPr_Table_Short. Widths and sort indexes lie in
  // lists of their own beside the columns, so a column added through HeaderRow() alone brings no
  // entry in them.
  TPr_Table(int32_t id, const std::u16string& name, TUniversalObject* parent);
  TPropertyList& HeaderRow() { return *cols_; }
  const TPropertyList& HeaderRow() const { return *cols_; }
  TIntegerList& ColWidths() { return widths_; }
  TIntegerList& ColSortIndexes() { return sort_indexes_; }
  const TIntegerList& ColSortIndexes() const { return sort_indexes_; }
  int32_t ColCount() const { return cols_->Count(); }
  int32_t HeaderRowHeight() const { return header_row_height_; }
  void SetHeaderRowHeight(int32_t v) { header_row_height_ = v, SetStatus_Changed(true); }
  int32_t DefaultColWidth() const { return default_col_width_; }
  void SetDefaultColWidth(int32_t v) { default_col_width_ = v, SetStatus_Changed(true); }
  int32_t DefaultRowHeight() const { return default_row_height_; }
  void SetDefaultRowHeight(int32_t v) { default_row_height_ = v, SetStatus_Changed(true); }
  int16_t ViewHeight() const { return view_height_; }
  void SetViewHeight(int16_t v) { view_height_ = v, SetStatus_Changed(true); }
  int32_t FormatDef() const { return format_def_; }
  // The four switches share format_def_, one bit each, numbered 1 to 4. Changing one leaves the
  // others as they are.
  bool ShowVerticalGridLines() const { return IsBitSet_Integer(format_def_, 1); }
  void SetShowVerticalGridLines(bool v) { SetBit_Integer(format_def_, 1, v); }
  bool ShowHorizontalGridLines() const { return IsBitSet_Integer(format_def_, 2); }
  void SetShowHorizontalGridLines(bool v) { SetBit_Integer(format_def_, 2, v); }
  bool RowSizing() const { return IsBitSet_Integer(format_def_, 3); }
  void SetRowSizing(bool v) { SetBit_Integer(format_def_, 3, v); }
  bool ColSizing() const { return IsBitSet_Integer(format_def_, 4); }
  void SetColSizing(bool v) { SetBit_Integer(format_def_, 4, v); }

  void MoveCol(int32_t from, int32_t to);
  void SortHeader();
  void DeleteColByID(int32_t col_id);
  void UpdateColWidthMemory();
  bool ExistsStaticSortOrder() const;
  void ResetStatusTableValues();
  void SetSourcePropertyNil() override;
  std::u16string GetValueAsString() const override;
  bool Assign(const TPropertyObject& source) override;

 protected:
  void WriteValue(platform::ByteWriter& w, int version) const override;
  void ReadValue(platform::ByteReader& r, int version) override;
  int32_t ValueSaveSize() const override;
  void ResetOwnValues(bool) override { ResetStatusTableValues(); }
  bool HasInnerServerInfo(TServerInfos infos) const override { return cols_->HasListServerInfo(infos); }
  // The base asks for changes in the columns and the table passes the question on to its column
  // list, as it does for server info above. A change inside a column definition is thus found
  // without the table's own flag being set.
  bool HasColumnChanges(TSearchTyp st) const override { return cols_->HasListChanges(st); }

 private:
  // Must hold a list from construction on: HeaderRow(), ColCount() and the inner checks
  // dereference it without testing for nil.
  ConstOwner<TPropertyList> cols_;
  TIntegerList widths_;
  TIntegerList sort_indexes_;
  int32_t header_row_height_ = 24;
  // 30 is 2 + 4 + 8 + 16, that is bits 1 to 4 counted from zero, the numbers the four switches
  // above use.
  int32_t format_def_ = 30;
  int32_t default_col_width_ = 64;
  int32_t default_row_height_ = 24;
  int16_t view_height_ = -1;
};

// Both factories hand the new property to the caller as a unique_ptr. The parent is passed as a
// plain pointer and is not taken over. The short form needs the definition it belongs to, the full
// form below an id and a name.
std::unique_ptr<TPropertyObject_Short> CreateStructuredShort(TPropertyKind kind, const TPropertyObject* source,
                                                             TUniversalObject* parent);
std::unique_ptr<TPropertyObject> CreateStructuredFull(TPropertyKind kind, int32_t id, const std::u16string& name,
                                                      TUniversalObject* parent);

}  // namespace velta::store
