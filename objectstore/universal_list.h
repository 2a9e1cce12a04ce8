// The object list of the store and its image entry points (files, memory
// streams, byte arrays). See universal_object.h for an example.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "objectstore/universal_object.h"

namespace velta::store {

enum TUniListStatus : uint8_t { lsReady, lsSaving, lsLoading, lsUpdating, lsDestroying, lsCreating };
enum TOrderKind : uint8_t { orNormal, orDeletedLast };

// Result codes of reading an image.
inline constexpr int kLoadOk = 0;
inline constexpr int kLoadVersionTooNew = -2;
inline constexpr int kLoadVersionTooOld = -3;
inline constexpr int kLoadNoListTag = -4;
inline constexpr int kLoadDamaged = -5;
inline constexpr int kLoadNoMagic = -6;
inline constexpr int kLoadBadPassword = -7;
// Largest image read from a file (projects, catalogue files): packed on
// disk and unpacked in memory.
inline constexpr size_t kMaxImageFileSize = size_t{256} << 20;

inline constexpr uint32_t kUniListMagic = 0x4EF4AD45;

using TUOCustomSortProc = std::function<bool(TUniversalObject* item1, TUniversalObject* item2, int32_t param)>;

class TUniversalSaveList;

class TUniversalList {
 public:
  explicit TUniversalList(TUniversalObject* parent_object = nullptr);
  virtual ~TUniversalList();
  TUniversalList(const TUniversalList&) = delete;
  TUniversalList& operator=(const TUniversalList&) = delete;
  // Made and freed for every list image: from the store's small-block cache.
  static void* operator new(std::size_t n) { return detail::PoolAllocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { detail::PoolFree(p, n); }

  // ---- header fields ----
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // A const list gives out only const objects, lists and properties;
  // nothing reachable from it can change it.
  const TUniversalObject* ParentObject() const { return parent_object_; }
  TUniversalObject* ParentObject() { return parent_object_; }
  void SetParentObject(TUniversalObject* p) { parent_object_ = p; }
  double LastUpdate() const { return last_update_; }
  void SetLastUpdate(double v) { last_update_ = v; }
  int16_t UpdateNr() const { return update_nr_; }
  void SetUpdateNr(int16_t v) { update_nr_ = v; }
  int32_t ZuordnungNr() const { return zuordnung_nr_; }
  void SetZuordnungNr(int32_t v) { zuordnung_nr_ = v; }
  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& f) { file_name_ = f; }
  bool SuperProtection() const { return super_protection_; }
  void SetSuperProtection(bool v) { super_protection_ = v; }
  TUniListStatus ListStatus() const { return status_; }
  // In this mode a stream property of the list's objects that is held
  // writable gives its stream away to the property assigned from it
  // (TPr_Stream_Short::Assign, TPr_Stream::Assign with a writable source)
  // instead of a copy: set it only on a list that is being taken apart. A
  // source held const, as in every copy of an object or a list, keeps its
  // stream.
  bool ExtendedStreamAssignMode() const { return extended_stream_assign_; }
  void SetExtendedStreamAssignMode(bool v) { extended_stream_assign_ = v; }
  std::function<void(TUniversalList*)> BeforeDirectSaveToFile;
  int32_t GetParentID() const;
  uint8_t GetParentID2() const;

  void Clear();
  // Empties the list and answers its objects to the caller.
  std::vector<std::unique_ptr<TUniversalObject>> ClearListOnly();

  // ---- item access ----
  const TUniversalObject* GetItem(int32_t index) const;  // index-checked
  TUniversalObject* GetItem(int32_t index);
  const TUniversalObject* At(int32_t index) const { return items_[static_cast<size_t>(index)].get(); }
  TUniversalObject* At(int32_t index) { return items_[static_cast<size_t>(index)].get(); }
  const TUniversalObject* operator[](int32_t index) const { return GetItem(index); }
  TUniversalObject* operator[](int32_t index) { return GetItem(index); }
  int32_t IndexOfObject(const TUniversalObject* obj) const;
  int32_t IndexOfID(int32_t id, uint8_t id2) const;
  int32_t IndexOfName(const std::u16string& name) const;
  std::u16string NameOfTypID(int32_t typ_id, bool only_one_level) const;
  int32_t TypIDOfName(const std::u16string& name, bool only_one_level) const;
  const TUniversalList* TopList() const;
  TUniversalList* TopList();
  const TUniversalObject* TopItem() const;
  TUniversalObject* TopItem();
  const TUniversalObject* LastItem() const { return items_.empty() ? nullptr : items_.back().get(); }
  TUniversalObject* LastItem() { return items_.empty() ? nullptr : items_.back().get(); }

  // ---- adding ----
  TUniversalObject* Add(std::unique_ptr<TUniversalObject> item, bool change_parent_list = true);
  TUniversalObject* NewItem(int32_t id, uint8_t id2, int32_t typ_id, const std::u16string& name);
  TUniversalObject* NewItem(TUniversalList* list_for_start_auto_id_search, int32_t typ_id, const std::u16string& name);
  TUniversalObject* CopyItem(const TUniversalObject* item, bool copy_properties, bool copy_child_lists,
                             int32_t max_child_level);
  bool Insert(int32_t index, std::unique_ptr<TUniversalObject> item);
  bool CopyRetureItems(const TUniversalObject* item, bool copy_properties, TUniversalList& destination) const;

  // ---- removing and reordering ----
  // Removes and frees the object at index.
  bool Delete(int32_t index);
  // Removes the object at index and answers it to the caller.
  std::unique_ptr<TUniversalObject> Extract(int32_t index);
  // Removes and frees, in one pass over the list, every object whose index
  // (counted before anything is removed) drop answers true for; the others
  // keep their order. Answers how many were removed.
  int32_t DeleteIf(const std::function<bool(int32_t index)>& drop);
  int32_t Remove(int32_t id, uint8_t id2, int32_t typ_id);
  int32_t Remove_Objekt(TUniversalObject* item);
  bool Exchange(int32_t a, int32_t b);
  bool Exchange(TUniversalObject* a, TUniversalObject* b);
  void Move(int32_t cur, int32_t to);
  bool MoveObjectIntoOtherChildList(TUniversalObject* obj, TUniversalList* destination);
  bool ReserveCapacity(int32_t n);
  void ResetAllCapacity(bool with_props);

  // ---- searches (depth-first in list order; the first match) ----
  const TUniversalObject* SearchObject(int32_t id, uint8_t id2, int32_t typ_id, bool only_one_level = false) const;
  TUniversalObject* SearchObject(int32_t id, uint8_t id2, int32_t typ_id, bool only_one_level = false);
  const TUniversalObject* SearchObjectByID(int32_t id, uint8_t id2, bool only_one_level = false) const;
  TUniversalObject* SearchObjectByID(int32_t id, uint8_t id2, bool only_one_level = false);
  const TUniversalObject* SearchObjectByParentID(int32_t pid, uint8_t pid2, bool only_one_level = false) const;
  TUniversalObject* SearchObjectByParentID(int32_t pid, uint8_t pid2, bool only_one_level = false);
  const TUniversalObject* SearchObjectByParent(int32_t pid, uint8_t pid2, int32_t typ_id,
                                               bool only_one_level = false) const;
  TUniversalObject* SearchObjectByParent(int32_t pid, uint8_t pid2, int32_t typ_id, bool only_one_level = false);
  const TUniversalObject* SearchObjectByTypID(int32_t typ_id, bool only_one_level = false) const;
  TUniversalObject* SearchObjectByTypID(int32_t typ_id, bool only_one_level = false);
  const TUniversalObject* SearchObjectBySecurityValue(int32_t v, bool only_one_level = false) const;
  TUniversalObject* SearchObjectBySecurityValue(int32_t v, bool only_one_level = false);
  const TUniversalObject* SearchObjectBySortOrder(int32_t v, bool only_one_level = false) const;
  TUniversalObject* SearchObjectBySortOrder(int32_t v, bool only_one_level = false);
  const TUniversalObject* SearchObjectByZuordnungNr(int32_t v, bool only_one_level = false) const;
  TUniversalObject* SearchObjectByZuordnungNr(int32_t v, bool only_one_level = false);
  const TUniversalObject* SearchObjectByImageIndex(uint16_t v, bool only_one_level = false) const;
  TUniversalObject* SearchObjectByImageIndex(uint16_t v, bool only_one_level = false);
  const TUniversalObject* SearchObjectBySelectedIndex(uint16_t v, bool only_one_level = false) const;
  TUniversalObject* SearchObjectBySelectedIndex(uint16_t v, bool only_one_level = false);
  const TUniversalObject* SearchObjectByData(const void* data, bool only_one_level = false) const;
  TUniversalObject* SearchObjectByData(const void* data, bool only_one_level = false);
  const TUniversalObject* SearchObjectByName(const std::u16string& name, bool only_one_level = false,
                                             bool compare_lower_case = false) const;
  TUniversalObject* SearchObjectByName(const std::u16string& name, bool only_one_level = false,
                                       bool compare_lower_case = false);
  const TUniversalObject* SearchObjectByNameAndParentID(const std::u16string& name, int32_t parent_id,
                                                        bool only_one_level = false,
                                                        bool compare_lower_case = false) const;
  TUniversalObject* SearchObjectByNameAndParentID(const std::u16string& name, int32_t parent_id,
                                                  bool only_one_level = false, bool compare_lower_case = false);
  const TUniversalObject* SearchObjectByNameAndSelectedIndex(const std::u16string& name, uint16_t selected_index,
                                                             bool only_one_level = false,
                                                             bool compare_lower_case = false) const;
  TUniversalObject* SearchObjectByNameAndSelectedIndex(const std::u16string& name, uint16_t selected_index,
                                                       bool only_one_level = false, bool compare_lower_case = false);
  // Generic depth-first search with a predicate.
  const TUniversalObject* SearchObjectIf(const std::function<bool(const TUniversalObject&)>& pred,
                                         bool only_one_level) const;
  TUniversalObject* SearchObjectIf(const std::function<bool(const TUniversalObject&)>& pred, bool only_one_level);

  const TUniversalObject* SearchObjectByConstruction(int32_t construction_id, int32_t zeichnungs_id,
                                                     bool only_one_level = false) const;
  TUniversalObject* SearchObjectByConstruction(int32_t construction_id, int32_t zeichnungs_id,
                                               bool only_one_level = false);
  // Objects whose reference list equals ref entry by entry.
  const TUniversalObject* SearchObjectByRef(const TPropertyList_Short* ref, bool only_one_level = false) const;
  TUniversalObject* SearchObjectByRef(const TPropertyList_Short* ref, bool only_one_level = false);
  const TPropertyObject* SearchPropertyByName(const std::u16string& name, bool only_one_level = false) const;
  TPropertyObject* SearchPropertyByName(const std::u16string& name, bool only_one_level = false);
  const TPropertyObject* SearchPropertyByID(int32_t typ_id, int32_t prop_id, bool only_one_level = false) const;
  TPropertyObject* SearchPropertyByID(int32_t typ_id, int32_t prop_id, bool only_one_level = false);
  const TPropertyObject_Short* SearchShortPropertyByID(int32_t typ_id, int32_t prop_id, bool only_one_level,
                                                       bool use_typ_id) const;
  TPropertyObject_Short* SearchShortPropertyByID(int32_t typ_id, int32_t prop_id, bool only_one_level, bool use_typ_id);
  void GetAllTypID(TIntegerList* typ_ids, bool only_one_level) const;
  bool SearchNameEx(const TUniversalObject& search_object, TUniversalList& result_list, int32_t& result_count,
                    uint16_t object_art_as_selected_index, int32_t object_zuordnung_typ) const;
  bool SearchRefEx(const TUniversalObject& search_object, TUniversalList& result_list, int32_t& result_count,
                   uint16_t object_art_as_selected_index, int32_t object_zuordnung_typ) const;
  bool SearchPropNameEx(const TUniversalObject& search_object, TUniversalList& result_list, int32_t& result_count,
                        uint16_t object_art_as_selected_index, bool search_in_table_cols) const;
  // The parent objects of start's list up to the top (top first with
  // start_at_top_list), as const as start.
  bool GetParentOfParent_ObjectList(const TUniversalObject* start, std::vector<const TUniversalObject*>& parents,
                                    bool start_at_top_list) const;
  bool GetParentOfParent_ObjectList(TUniversalObject* start, std::vector<TUniversalObject*>& parents,
                                    bool start_at_top_list) const;
  double MaxItemDateByParent(int32_t parent_id) const;

  // ---- identifier replacement (True when something was replaced) ----
  bool FindAndReplace_ShortPropID(int32_t typ_id, int32_t old_prop_id, int32_t new_prop_id, bool set_status_changed,
                                  bool use_typ_id);
  bool FindAndReplace_TypID(int32_t old_typ_id, int32_t new_typ_id, bool set_status_changed);
  bool FindAndReplace_ObjectID(int32_t old_id, int32_t new_id, uint8_t old_id2, uint8_t new_id2,
                               bool set_status_changed);
  bool FindAndReplace_ZuordnungNr(int32_t old_nr, int32_t new_nr, bool set_status_changed);
  // Answers whether any object of the tree was changed.
  bool FindAndReplace_ParentID(int32_t old_pid, uint8_t old_pid2, int32_t new_pid, uint8_t new_pid2,
                               bool set_status_changed, bool stop_after_first_object);
  bool FindAndReplace_SortOrder(int32_t typ_id, int32_t old_sort, int32_t new_sort, bool set_status_changed);
  bool FindAndReplace_UnitDefID(int32_t old_id, int32_t new_id, bool set_status_changed,
                                bool edit_only_not_server_saved);
  bool FindAndReplace_ChooseID(int32_t old_id, int32_t new_id, bool set_status_changed);
  bool FindAndReplace_GraphicLink_ID(uint8_t graphic_typ, int32_t old_id, int32_t new_id, bool set_status_changed,
                                     bool edit_only_not_server_saved);
  bool FindAndReplace_ChooseRowIDValues(int32_t choose_id, int32_t table_id, int32_t old_row_id, int32_t new_row_id,
                                        bool set_status_changed, TUniversalList* typ_list,
                                        bool edit_only_not_server_saved);
  bool FindAndReplace_DocumentID(uint8_t link_typ, int32_t old_doc_id, int32_t new_doc_id, int32_t old_doc_id2,
                                 int32_t new_doc_id2, bool set_status_changed, bool edit_only_not_server_saved);
  bool ConvertPropertyKind_ImagesToStreams();
  bool ConvertPropertyKind_StreamsToImages();

  // ---- identifiers ----
  // The next free (negative) identifier pair of this list's tree.
  void FindNextFreeID(int32_t& id, uint8_t& id2) const;
  int32_t FindNextFreeTypID() const;
  int32_t FindNextFreeID_OnlyID1() const;
  std::u16string FindName_AlsEindeutig(const std::u16string& name, bool only_one_level, bool compare_lower_case,
                                       bool must_number_extension_to_first_name) const;
  std::u16string FindName_AlsEindeutig_WithParentID(const std::u16string& name, int32_t parent_id,
                                                    bool only_one_level) const;
  std::u16string FindName_AlsEindeutig_WithSelectedIndex(const std::u16string& name, uint16_t selected_index,
                                                         bool only_one_level) const;
  int32_t Level() const;
  int32_t MaxLevel() const;
  double MaxItemDate(bool test_only_objects, bool only_one_level) const;
  int32_t CountOfAllObjects() const;

  // ---- sorts (the one Shell sort) ----
  void CustomSort(const TUOCustomSortProc& must_follow, bool only_one_level, int32_t param);
  void SortOrderSort(bool only_one_level, bool sort_ascending);
  void AlphaSort(bool a_to_z, bool only_one_level);
  void RefSort(bool only_one_level);

  // ---- copying and merging ----
  void Assign(const TUniversalList* source, bool only_one_level, bool copy_properties, int32_t max_child_level,
              bool only_append_new_items);
  TUniversalObject* AddOrUpdate(const TUniversalObject* item, bool with_properties, bool is_typ_object,
                                bool do_reset_status);
  TUniversalObject* AddOrUpdate_WithTime(const TUniversalObject* item, bool with_properties,
                                         bool use_last_update_time_properties, bool use_last_update_time_tables,
                                         bool is_typ_object, bool& new_object_created, bool& list_object_changed,
                                         bool assign_image_index, bool& image_index_changed,
                                         bool& only_security_changed, TUniversalObject* searched_object_to_update,
                                         bool test_only_last_update);
  // Copies the objects of another list in as new objects.
  void AddAsNewItems(const TUniversalList* items, bool with_properties, bool with_child_lists, bool auto_id,
                     bool property_auto_id, bool name_nicht_mehrfach, bool property_id_unveraendert,
                     const std::function<void(const std::u16string&)>& status_label,
                     const std::function<void()>& progress_step, TUniversalList* main_top_list);
  void UpdateImageIndex_WithTypList(const TUniversalList* typ_list, bool only_one_level);
  void Update_WithOtherList(const TUniversalList* other, bool is_typ_list, bool accept_id_0, bool accept_typ_id_0,
                            bool search_parent_object);

  // ---- change tests and iteration ----
  bool HasListChanges(TSearchTyp st, bool test_all_child_lists) const;
  bool HasListServerInfo(TServerInfos infos, bool test_all_child_lists) const;
  void ResetStatus(bool with_props, bool with_childs);
  struct ObjectStatusCounts {
    int32_t all_objects = 0, status_new = 0, status_changed = 0, status_deleted = 0;
    int32_t only_status_new = 0, only_changed = 0, only_status_deleted = 0, only_deleted_child = 0;
  };
  ObjectStatusCounts CountOfAllObjectStatus(bool is_typ_list) const;
  int32_t CalcListWithChanges(TSearchTyp st) const;
  // Collects copies of the changed objects (with their changed properties) into destination.
  bool GetList_With_Changes(TUniversalSaveList& destination, TSearchTyp st, int32_t max_search_item_count);
  void InitializeSearchNext(TSearchTyp st, TOrderKind order);
  TUniversalObject* GetNextObject();
  void SkipChildObjects();
  void DeInitializeSearchNext();
  void EnumItems(const TUniEnumProc& proc, bool with_childs, bool with_props, std::u16string* uni_txt);

  // ---- image (files, memory streams, byte arrays) ----
  int32_t GetSaveSize() const;
  int32_t SaveSize() const { return GetSaveSize(); }
  // The list frame (tag 1 to tag 2); the reader is called after the start tag.
  void WriteToStream(platform::ByteWriter& w, int version) const;
  void ReadFromStream(platform::ByteReader& r, int version);

  bool SaveTo_File(const std::string& file_name, bool use_packer, const std::u16string& passwort, bool save_file_name,
                   int16_t save_to_version);
  bool SaveTo_DefaultFile(bool use_packer, const std::u16string& passwort);
  // The stream's previous content is replaced by the image.
  bool SaveTo_ExternMemoryStream(std::vector<uint8_t>& extern_stream, bool use_packer, const std::u16string& passwort,
                                 int16_t save_to_version);
  // The image as a byte array; 101 zero bytes when the save is refused.
  std::vector<uint8_t> SaveTo_OleVariant(bool use_packer, const std::u16string& passwort, int16_t save_to_version);
  bool SaveTo_OleVariantEx(std::vector<uint8_t>& ole_var_list, bool use_packer, const std::u16string& passwort,
                           int16_t save_to_version);

  bool LoadFrom_File(const std::string& file_name, const std::u16string& passwort, bool save_file_name);
  bool LoadFrom_FileEx(const std::string& file_name, const std::u16string& passwort, int16_t& stream_version,
                       bool save_file_name);
  // The caller's buffer is read in place and never changed (modify_stream_allowed
  // is accepted for the callers' sake; nothing needs it).
  bool LoadFrom_ExternMemoryStream(std::vector<uint8_t>& extern_stream, const std::u16string& passwort,
                                   bool modify_stream_allowed);
  // 0 when loaded; the header or body code otherwise.
  int LoadFrom_OleVariant(std::span<const uint8_t> ole_var_array, const std::u16string& passwort);
  std::vector<uint8_t> CopyUniListFile_ToOleVariant(const std::string& file_name, int& error_code);

  // Reads an image into this list; on any failure the list keeps what it held.
  // Answers the result code; failures of the envelope raise EUniListReadError.
  int LoadImage(std::span<const uint8_t> image, const std::u16string& passwort, int16_t* stream_version,
                size_t max_unpacked = 0xFFFFFFFFu);

  // True when LoadFrom_OleVariant (empty password) reads the image without an
  // error: a plain image of the current version holding objects, child lists
  // and short properties of the value kinds (numbers, dates, texts, Boolean)
  // only. False for every other image, also for many that it reads, which the
  // caller then reads to find out. Checks without making a list.
  static bool IsPlainReadableImage(std::span<const uint8_t> image);

 private:
  friend class TUniversalObject;
  TUniversalObject* AppendObject(std::unique_ptr<TUniversalObject> obj);
  void ReindexFrom(int32_t index);
  void SwapContent(TUniversalList& other);
  std::vector<uint8_t> BuildImage(bool use_packer, const std::u16string& passwort, int16_t save_to_version);

  std::vector<ConstOwner<TUniversalObject>> items_;
  ConstLink<TUniversalObject> parent_object_;
  TSearchTyp search_typ_ = stAll;
  std::vector<TUniversalObject*> search_array_;
  int32_t search_last_index_ = -1;
  int32_t search_next_kind_ = 0;
  double last_update_ = 36526.0;
  int16_t update_nr_ = 0;
  int32_t zuordnung_nr_ = 0;
  std::string file_name_;
  bool super_protection_ = false;
  TUniListStatus status_ = lsReady;
  bool extended_stream_assign_ = false;
};

// Save-version check: 0 becomes 17; 15 to 17 pass; anything else is refused.
int16_t CheckSaveVersion(int16_t version);

}  // namespace velta::store
