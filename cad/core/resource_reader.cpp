/*
 * Keeps one table of embedded resources for the whole process and answers questions about it.
 * Registration appends to the table under its lock; lookup and listing walk it under the same lock
 * and derive name and kind through the same two helpers, so a name and kind taken from a list also
 * work for a lookup. The public read methods of the reader first empty the list and differ only in
 * the condition under which they fill it again. A constant table of kinds serves the conversions
 * between number, text and enum value.
 */
#include "cad/core/resource_reader.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace velta::cad {

namespace {

struct TypeEntry {
  TKRMResourceType type;
  int32_t number;  // -1: no number maps to it
  const char16_t* name;
};

// The order counts: the search by type text looks at the leading kSearchableTypes rows only, so
// rows from RT_HTML on must stay behind them. Numbers with no row, such as 13, come out as
// RT_Unknown.
constexpr TypeEntry kTypes[] = {
    {TKRMResourceType::RT_CURSOR, 1, u"RT_CURSOR"},
    {TKRMResourceType::RT_BITMAP, 2, u"RT_BITMAP"},
    {TKRMResourceType::RT_ICON, 3, u"RT_ICON"},
    {TKRMResourceType::RT_MENU, 4, u"RT_MENU"},
    {TKRMResourceType::RT_DIALOG, 5, u"RT_DIALOG"},
    {TKRMResourceType::RT_STRING, 6, u"RT_STRING"},
    {TKRMResourceType::RT_FONTDIR, 7, u"RT_FONTDIR"},
    {TKRMResourceType::RT_FONT, 8, u"RT_FONT"},
    {TKRMResourceType::RT_ACCELERATOR, 9, u"RT_ACCELERATOR"},
    {TKRMResourceType::RT_RCDATA, 10, u"RT_RCDATA"},
    {TKRMResourceType::RT_MESSAGETABLE, 11, u"RT_MESSAGETABLE"},
    {TKRMResourceType::RT_GROUP_CURSOR, 12, u"RT_GROUP_CURSOR"},
    {TKRMResourceType::RT_GROUP_ICON, 14, u"RT_GROUP_ICON"},
    {TKRMResourceType::RT_VERSION, 16, u"RT_VERSION"},
    {TKRMResourceType::RT_DLGINCLUDE, 17, u"RT_DLGINCLUDE"},
    {TKRMResourceType::RT_PLUGPLAY, 19, u"RT_PLUGPLAY"},
    {TKRMResourceType::RT_VXD, 20, u"RT_VXD"},
    {TKRMResourceType::RT_ANICURSOR, 21, u"RT_ANICURSOR"},
    {TKRMResourceType::RT_ANIICON, 22, u"RT_ANIICON"},
    {TKRMResourceType::RT_HTML, -1, u"RT_HTML"},
    {TKRMResourceType::RT_MANIFEST, -1, u"RT_MANIFEST"},
};
// Must grow with each row added before RT_HTML.
constexpr size_t kSearchableTypes = 19;  // RT_CURSOR .. RT_ANIICON

struct Table {
  std::mutex lock;
  std::vector<TEmbeddedResource> items;
};
// The table is built on the first call, so modules can register from their own static
// initialisers, whatever order those run in.
Table& OwnTable() {
  static Table t;
  return t;
}

// Strips spaces only, not tabs; a text of nothing but spaces becomes empty.
std::u16string Trimmed(const std::u16string& s) {
  const auto b = s.find_first_not_of(u' ');
  if (b == std::u16string::npos) return {};
  const auto e = s.find_last_not_of(u' ');
  return s.substr(b, e - b + 1);
}

std::u16string NumberText(int32_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// A number in range wins over the name: 101 is listed as "101" even if Name is set, while -1 with
// " LOGO " gives "LOGO".
std::u16string ListedName(const TEmbeddedResource& r) {
  return (r.Number >= 0 && r.Number <= 65535) ? NumberText(r.Number) : Trimmed(r.Name);
}

// A named type is RT_Unknown even when TypeNumber would map to a kind.
TKRMResourceType ListedType(const TEmbeddedResource& r) {
  return r.TypeName.empty() ? ResourceTypeOfNumber(r.TypeNumber) : TKRMResourceType::RT_Unknown;
}

}  // namespace

TKRMResourceType ResourceTypeOfNumber(int32_t number) {
  for (const auto& t : kTypes) {
    // The first test keeps a caller's -1 from matching the RT_HTML row.
    if (t.number >= 0 && t.number == number) return t.type;
  }
  return TKRMResourceType::RT_Unknown;
}

std::u16string ResourceTypeName(TKRMResourceType type) {
  for (const auto& t : kTypes) {
    if (t.type == type) return t.name;
  }
  return u"RT_UNKNOWN";
}

void TKRMResource::SetResourceTypeName(const std::u16string& name) {
  for (const auto& t : kTypes) {
    if (name == t.name) {
      ResourceType = t.type;
      return;
    }
  }
  // RT_Unknown has no row in kTypes, so its text needs a test of its own.
  if (name == u"RT_UNKNOWN") ResourceType = TKRMResourceType::RT_Unknown;
}

TKRMResource* TKRMResourceList::GetItem(int32_t index) const {
  return (index >= 0 && index < Count()) ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

int32_t TKRMResourceList::Add(std::unique_ptr<TKRMResource> resource) {
  if (!resource) return -1;
  FItems.push_back(std::move(resource));
  return Count() - 1;
}

// Destroys the entry and moves later ones down by one, so pointers to it and higher indexes held
// elsewhere become stale. The overload taking a pointer relies on the range check: a resource not
// in the list arrives as -1.
void TKRMResourceList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  FItems.erase(FItems.begin() + index);
}

// Compares addresses, not contents; an equal copy is not found.
int32_t TKRMResourceList::IndexOf(const TKRMResource* resource) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FItems[static_cast<size_t>(i)].get() == resource) return i;
  }
  return -1;
}

int32_t TKRMResourceList::FindIndexByName(const std::u16string& name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FItems[static_cast<size_t>(i)]->ResourceName == name) return i;
  }
  return -1;
}

std::unique_ptr<TKRMResourceList> TKRMResourceList::FindByType(TKRMResourceType type) const {
  auto out = std::make_unique<TKRMResourceList>();
  for (const auto& r : FItems) {
    if (r->ResourceType == type) out->Add(std::make_unique<TKRMResource>(*r));
  }
  return out;
}

std::unique_ptr<TKRMResourceList> TKRMResourceList::FindByType(const std::u16string& type_name) const {
  TKRMResourceType t = TKRMResourceType::RT_Unknown;
  for (size_t i = 0; i < kSearchableTypes; ++i) {
    // "RT_HTML" lies past the searched rows, so it selects the entries of kind RT_Unknown, not an
    // empty list.
    if (type_name == kTypes[i].name) t = kTypes[i].type;
  }
  return FindByType(t);
}

// Copies the entry but not its bytes: Data is a span, so the memory behind it must outlive every
// use of the table. Duplicates are kept, and lookup returns the one registered first.
void RegisterEmbeddedResource(const TEmbeddedResource& resource) {
  Table& t = OwnTable();
  std::lock_guard<std::mutex> g(t.lock);
  t.items.push_back(resource);
}

// A numbered resource is asked for by its decimal text, such as "101". The name argument is not
// trimmed, unlike the names in the table.
std::span<const uint8_t> FindEmbeddedResource(TKRMResourceType type, const std::u16string& name) {
  Table& t = OwnTable();
  std::lock_guard<std::mutex> g(t.lock);
  for (const auto& r : t.items) {
    if (ListedType(r) == type && ListedName(r) == name) return r.Data;
  }
  return {};
}

// Appends to FResources without clearing it; the callers do that beforehand.
void TKRMResourceReader::ListOwnResources() {
  Table& t = OwnTable();
  std::lock_guard<std::mutex> g(t.lock);
  for (const auto& r : t.items) {
    auto e = std::make_unique<TKRMResource>();
    e->ResourceName = ListedName(r);
    e->ResourceType = ListedType(r);
    FResources.Add(std::move(e));
  }
}

void TKRMResourceReader::ReadFromFile(const std::string& file) {
  FResources.Clear();
  // Only the running program's own file: its table is already in memory.
  // Nothing is opened, mapped or loaded.
  std::error_code ec1, ec2;
  const auto self = std::filesystem::canonical("/proc/self/exe", ec1);
  // Both paths are resolved through symbolic links and relative parts, so any spelling of the
  // executable's path matches. A file that does not exist sets ec2 and leaves the list empty.
  const auto asked = std::filesystem::canonical(file, ec2);
  if (ec1 || ec2 || self != asked) return;
  ListOwnResources();
}

void TKRMResourceReader::ReadFromModule(intptr_t module) {
  FResources.Clear();
  // The module is remembered even when it is not 0 and lists nothing.
  Module = module;
  if (module == 0) ListOwnResources();
}

void TKRMResourceReader::ReadFromCurrentInstance() {
  FResources.Clear();
  Module = 0;
  ListOwnResources();
}

}  // namespace velta::cad
