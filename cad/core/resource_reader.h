// The resource list of the program: named resources (bitmaps, raw data and
// the other kinds) compiled into the program and registered in one table at
// start-up. The reader lists that table only. It never loads a file or a
// library to list resources: a file other than the program's own
// executable lists nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velta::cad {

// The kinds with the type numbers that map to them.
enum class TKRMResourceType : uint8_t {
  RT_CURSOR,
  RT_BITMAP,
  RT_ICON,
  RT_MENU,
  RT_DIALOG,
  RT_STRING,
  RT_FONTDIR,
  RT_FONT,
  RT_ACCELERATOR,
  RT_RCDATA,
  RT_MESSAGETABLE,
  RT_GROUP_CURSOR,
  RT_GROUP_ICON,
  RT_VERSION,
  RT_DLGINCLUDE,
  RT_PLUGPLAY,
  RT_VXD,
  RT_ANICURSOR,
  RT_ANIICON,
  RT_HTML,
  RT_MANIFEST,
  RT_Unknown,
};

// The kind of a type number; RT_Unknown for numbers not in the table.
TKRMResourceType ResourceTypeOfNumber(int32_t number);
// "RT_CURSOR" .. "RT_MANIFEST", "RT_UNKNOWN".
std::u16string ResourceTypeName(TKRMResourceType t);

class TKRMResource {
 public:
  std::u16string ResourceName;
  TKRMResourceType ResourceType = TKRMResourceType::RT_Unknown;
  void Assign(const TKRMResource& source) { *this = source; }
  std::u16string GetResourceTypeName() const { return ResourceTypeName(ResourceType); }
  // The member whose type name equals the text exactly; unchanged otherwise.
  void SetResourceTypeName(const std::u16string& name);
};

class TKRMResourceList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TKRMResource* GetItem(int32_t index) const;
  void Clear() { FItems.clear(); }
  // -1 for null, else the index.
  int32_t Add(std::unique_ptr<TKRMResource> resource);
  // Ignored out of range.
  void Delete(int32_t index);
  void Delete(const TKRMResource* resource) { Delete(IndexOf(resource)); }
  int32_t IndexOf(const TKRMResource* resource) const;
  // Exact, case-sensitive.
  int32_t FindIndexByName(const std::u16string& name) const;
  TKRMResource* FindByName(const std::u16string& name) const { return GetItem(FindIndexByName(name)); }
  // New lists owned by the caller, with copies of the entries of the kind.
  std::unique_ptr<TKRMResourceList> FindByType(TKRMResourceType type) const;
  // Among RT_CURSOR .. RT_ANIICON; RT_Unknown for any other text.
  std::unique_ptr<TKRMResourceList> FindByType(const std::u16string& type_name) const;

 private:
  std::vector<std::unique_ptr<TKRMResource>> FItems;
};

// One embedded resource: a type number (or a type name) and a number (or a
// name), with its bytes.
struct TEmbeddedResource {
  int32_t TypeNumber = 0;   // 0 with a named type
  std::u16string TypeName;  // named types only
  int32_t Number = -1;      // 0 .. 65535 for numbered resources
  std::u16string Name;      // named resources
  std::span<const uint8_t> Data;
};

// Adds a resource to the program's table (called by the module that
// embeds it, at start-up).
void RegisterEmbeddedResource(const TEmbeddedResource& resource);
// The bytes of the resource of that kind and name; empty when none.
std::span<const uint8_t> FindEmbeddedResource(TKRMResourceType type, const std::u16string& name);

class TKRMResourceReader {
 public:
  TKRMResourceList& Resources() { return FResources; }
  intptr_t Module = 0;

  // Lists the program's own resources when the file is the program's own
  // executable; any other file lists nothing (it is never loaded).
  void ReadFromFile(const std::string& file);
  // The program's resources for module 0; other modules list nothing.
  void ReadFromModule(intptr_t module);
  void ReadFromCurrentInstance();

 private:
  void ListOwnResources();
  TKRMResourceList FResources;
};

}  // namespace velta::cad
