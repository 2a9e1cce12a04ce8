#include "cad/entities/block_list.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "cad/core/document_base.h"
#include "cad/core/material_library.h"
#include "cad/entities/insert.h"
#include "cad/gl/texture_image.h"
#include "geometry/xml/xml_values.h"
#include "platform/files.h"
#include "platform/keyed_hash.h"

namespace velta::cad {

namespace {

std::u16string Upper(const std::u16string& s) {
  std::u16string r = s;
  for (auto& c : r) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
  return r;
}

}  // namespace

TCAD_Block::TCAD_Block(TCAD_BlockList* parent)
    : FParent(parent),
      FEntityList(std::make_unique<TCAD_EntityList>(parent ? parent->Document() : nullptr, TEntityListType::eltBlock)) {
  FEntityList->OnDataChange = [this](CadObject*) { Changed(); };
}

TCAD_Block::~TCAD_Block() { FEntityList->OnDataChange = nullptr; }

void TCAD_Block::Changed() {
  if (FParent) {
    FParent->SetChanged(true);
    FParent->BlocksChanged();
  }
}

void TCAD_Block::SetHandle(const std::u16string& v) {
  FHandle = v;
  Changed();
}
void TCAD_Block::SetBlockFlag(uint8_t v) {
  FBlockFlag = v;
  Changed();
}
void TCAD_Block::SetDescription(const std::u16string& v) {
  FDescription = v;
  Changed();
}
void TCAD_Block::SetBlockName(const std::u16string& v) {
  FBlockName = v;
  Changed();
}
void TCAD_Block::SetLayerName(const std::u16string& v) {
  FLayerName = v;
  Changed();
}
void TCAD_Block::SetXRefPath(const std::u16string& v) {
  FXRefPath = v;
  Changed();
}
void TCAD_Block::SetBasePoint(const geo::TPoint3D& p) {
  FBasePoint = p;
  FTransMatrix = geo::TranslationMatrix(geo::VectorNegate(p));
  Changed();
}
void TCAD_Block::SetEntityList(const TCAD_EntityList& list) {
  FEntityList->assign(&list);
  Changed();
}

void TCAD_Block::Render(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  for (int32_t i = 0; i < FEntityList->Count(); ++i) {
    TCAD_Entity* e = FEntityList->GetEntity(i);
    if (e->EntityKind() != ekAttdef) e->Render(rci, pds);
  }
}

bool TCAD_Block::SaveToXML(pugi::xml_node parent, const std::u16string& name) {
  pugi::xml_node n = parent.append_child("block");
  geo::XMLSetName(n, name);
  geo::XMLAddStr(FBlockName, n, u"FBlockName");
  return FEntityList->SaveToXML(n, u"FEntityList");
}

bool TCAD_Block::LoadFromXML(pugi::xml_node node) {
  if (!node || std::string(node.name()) != "block") return false;
  bool ok = true;
  for (pugi::xml_node c : node.children()) {
    std::u16string name;
    if (!geo::XMLGetName(c, name)) continue;
    if (name == u"FHandle") {
      geo::XMLGetStr(c, u"", FHandle);
    } else if (name == u"FDescription") {
      geo::XMLGetStr(c, u"", FDescription);
    } else if (name == u"FBlockName") {
      geo::XMLGetStr(c, u"", FBlockName);
    } else if (name == u"FLayerName") {
      geo::XMLGetStr(c, u"", FLayerName);
    } else if (name == u"FXRefPath") {
      geo::XMLGetStr(c, u"", FXRefPath);
    } else if (name == u"FBlockFlag") {
      FBlockFlag = static_cast<uint8_t>(geo::XMLGetIntChecked(c, 0, 0, UINT8_MAX));
    } else if (name == u"FBasePoint") {
      FBasePoint = geo::XMLGetPoint3DChecked(c);
      FTransMatrix = geo::TranslationMatrix(geo::VectorNegate(FBasePoint));
    } else if (name == u"FEntityList") {
      ok = FEntityList->LoadFromXML(c) && ok;
    }
  }
  // The name and the entities were stored without the change handler.
  if (FParent) FParent->BlocksChanged();
  return ok;
}

TCAD_BlockList::~TCAD_BlockList() {
  FBlocks.clear();
  FBlockLists.clear();
}

TCAD_Block* TCAD_BlockList::GetBlock(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FBlocks[static_cast<size_t>(index)].get();
}

TCAD_Block* TCAD_BlockList::NewItem() {
  FBlocks.push_back(std::make_unique<TCAD_Block>(this));
  FBlockLists.insert(&FBlocks.back()->EntityList());
  SetChanged(true);
  BlocksChanged();
  return FBlocks.back().get();
}

void TCAD_BlockList::AddBlock(std::unique_ptr<TCAD_Block> block) {
  if (!block) return;
  FBlocks.push_back(std::move(block));
  FBlockLists.insert(&FBlocks.back()->EntityList());
  SetChanged(true);
  BlocksChanged();
}

std::unique_ptr<TCAD_Block> TCAD_BlockList::Remove(const TCAD_Block* block) {
  auto it = std::find_if(FBlocks.begin(), FBlocks.end(), [&](const auto& b) { return b.get() == block; });
  if (it == FBlocks.end()) return nullptr;
  std::unique_ptr<TCAD_Block> out = std::move(*it);
  FBlocks.erase(it);
  FBlockLists.erase(&out->EntityList());
  SetChanged(true);
  SetStatus_Changed(true);
  BlocksChanged();
  return out;
}

std::unique_ptr<TCAD_Block> TCAD_BlockList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return nullptr;
  return Remove(FBlocks[static_cast<size_t>(index)].get());
}

void TCAD_BlockList::Clear() {
  FBlocks.clear();
  FBlockLists.clear();
  SetChanged(true);
  BlocksChanged();
}

TCAD_Block* TCAD_BlockList::GetBlockByName(const std::u16string& name) const {
  for (const auto& b : FBlocks) {
    if (b->BlockName() == name) return b.get();
  }
  return nullptr;
}

TCAD_Block* TCAD_BlockList::GetBlockByHandle(const std::u16string& handle) const {
  const std::u16string u = Upper(handle);
  for (const auto& b : FBlocks) {
    if (Upper(b->Handle()) == u) return b.get();
  }
  return nullptr;
}

std::u16string TCAD_BlockList::GetBlockNameByHandle(const std::u16string& handle) const {
  for (const auto& b : FBlocks) {
    if (b->Handle() == handle) return b->BlockName();
  }
  return {};
}

std::u16string TCAD_BlockList::GetUniqueName() const {
  for (int n = 1;; ++n) {
    std::u16string name = u"D";
    for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
    if (GetBlockByName(name) == nullptr) return name;
  }
}

bool TCAD_BlockList::Reaches(TCAD_Block* from, const TCAD_EntityList* list) {
  if (from == nullptr || list == nullptr) return false;
  if (&from->EntityList() == list) return true;
  // Only the lists of this list's blocks can be reached: a block being read
  // beside the list (a block file) is answered without a walk.
  if (FBlockLists.count(list) == 0) return false;
  // The kept answers hold while neither the blocks nor the drawing changed
  // (an insert that gets another block name changes the drawing). Without a
  // document nothing is kept.
  const uint64_t revision = FDocument != nullptr ? FDocument->DrawingRevision() + FChanges : 0;
  if (FDocument == nullptr || revision != FReachRevision) {
    FReach.clear();
    FReachSize = 0;
    FReachRevision = revision;
  }
  auto kept = FReach.find(from);
  if (kept == FReach.end()) {
    std::unordered_set<const TCAD_EntityList*> lists;
    // The first block of each name, as GetBlockByName finds it, made once
    // the first insert is met.
    // The names come from files: keyed hash.
    platform::KeyedU16StringMap<TCAD_Block*> by_name;
    std::unordered_set<const TCAD_Block*> seen{from};
    std::vector<TCAD_Block*> todo{from};
    while (!todo.empty()) {
      TCAD_Block* b = todo.back();
      todo.pop_back();
      TCAD_EntityList& l = b->EntityList();
      lists.insert(&l);
      for (int32_t i = 0; i < l.Count(); ++i) {
        const auto* insert = dynamic_cast<const TInsert_*>(l.GetEntity(i));
        if (insert == nullptr) continue;
        if (by_name.empty()) {
          for (const auto& block : FBlocks) by_name.try_emplace(block->BlockName(), block.get());
        }
        const auto next = by_name.find(insert->BlockName());
        if (next != by_name.end() && seen.insert(next->second).second) todo.push_back(next->second);
      }
    }
    const bool reached = lists.count(list) != 0;
    if (FDocument == nullptr) return reached;
    // A bound on what is kept: a drawing of many blocks, each reaching many
    // others, starts over rather than growing without end.
    constexpr size_t kMaxKept = size_t{1} << 20;
    if (FReachSize + lists.size() > kMaxKept) {
      FReach.clear();
      FReachSize = 0;
    }
    FReachSize += lists.size();
    kept = FReach.emplace(from, std::move(lists)).first;
  }
  return kept->second.count(list) != 0;
}

bool TCAD_BlockList::IsLayerUsed(int32_t layer_id) const {
  for (const auto& b : FBlocks) {
    TCAD_EntityList& l = b->EntityList();
    for (int32_t i = 0; i < l.Count(); ++i) {
      if (l.GetEntity(i)->LayerID() == layer_id) return true;
    }
  }
  return false;
}

void TCAD_BlockList::AddRange(const TCAD_BlockList& source) {
  if (&source == this) return;
  for (const auto& src : source.FBlocks) {
    TCAD_Block* b = NewItem();
    b->SetBlockName(src->BlockName());
    TCAD_EntityList& from = src->EntityList();
    for (int32_t i = 0; i < from.Count(); ++i) {
      if (TCAD_Entity* e = b->EntityList().NewItem(from.GetEntity(i)->EntityKind()))
        e->AssignEntity(*from.GetEntity(i));
    }
  }
}

TCAD_Block* TCAD_BlockList::NewItemFromXML(pugi::xml_node node) {
  // A block that is not read leaves the list as it was, its own values too:
  // the block was never part of it, so taking it out again is no removal
  // (which would set the status's changed bit, a value the list saves).
  const int32_t custom_status = CustomStatus;
  const uint8_t status = StatusDef;
  TCAD_Block* b = NewItem();
  const auto take_back = [&] {
    Remove(b);  // the returned owner frees it
    CustomStatus = custom_status;
    StatusDef = status;
  };
  bool loaded = false;
  try {
    loaded = b->LoadFromXML(node);
  } catch (const platform::FileError& e) {
    // A brush picture the block names that cannot be read is a value of
    // the block that cannot be taken, as in a block file.
    take_back();
    throw geo::XmlValueError(std::string("a brush picture of the block cannot be read: ") + e.what());
  } catch (const gl::PictureError& e) {
    take_back();
    throw geo::XmlValueError(std::string("a brush picture of the block cannot be read: ") + e.what());
  } catch (...) {
    take_back();  // a value that cannot be taken leaves no half-read block
    throw;
  }
  if (!loaded) {
    take_back();
    return nullptr;
  }
  return b;
}

TCAD_Block* TCAD_BlockList::NewItemFromXMLFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return nullptr;
  const auto fail = [&](const std::string& why) {
    return geo::XmlValueError("block file \"" + file.string() + "\" cannot be read: " + why);
  };
  std::vector<uint8_t> bytes;
  try {
    bytes = platform::ReadFileBytes(file, kMaxBlockFileBytes);
  } catch (const std::exception& e) {
    throw fail(e.what());
  }
  // Every element costs at least one "<": the count bounds what the parser
  // would make before it makes it.
  const size_t tags = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), uint8_t{'<'}));
  if (tags > 2 * kMaxBlockFileElements + 16)
    throw fail("more than " + std::to_string(kMaxBlockFileElements) + " elements");
  pugi::xml_document xml;
  const pugi::xml_parse_result r =
      xml.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  if (!r) throw fail(r.description());
  bytes = {};
  size_t elements = 0;
  struct Counter : pugi::xml_tree_walker {
    size_t* n;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_element) ++*n;
      return *n <= TCAD_BlockList::kMaxBlockFileElements;
    }
  } counter;
  counter.n = &elements;
  xml.traverse(counter);
  if (elements > kMaxBlockFileElements) {
    throw fail("more than " + std::to_string(kMaxBlockFileElements) + " elements");
  }

  // The block is read beside the list and joins it only when it was read
  // whole; texture materials its brushes brought go again when it was not.
  // The block's entities mark the list changed while they are read: the
  // list's values go back too.
  TGLMaterialLibrary* library = FDocument != nullptr ? FDocument->MaterialLibrary() : nullptr;
  const int32_t materials = library != nullptr ? library->Count() : 0;
  const int32_t custom_status = CustomStatus;
  const uint8_t status = StatusDef;
  auto block = std::make_unique<TCAD_Block>(this);
  const auto drop = [&] {
    block.reset();
    if (library != nullptr) library->Truncate(materials);
    CustomStatus = custom_status;
    StatusDef = status;
  };
  bool loaded = false;
  try {
    loaded = block->LoadFromXML(xml.document_element());
  } catch (const std::exception& e) {
    drop();
    throw fail(e.what());
  }
  if (!loaded) {
    drop();
    return nullptr;
  }
  TCAD_Block* added = block.get();
  AddBlock(std::move(block));
  return added;
}

bool TCAD_BlockList::SaveToXML(pugi::xml_node parent, const std::u16string& name) {
  pugi::xml_node n = parent.append_child("blocklist");
  geo::XMLSetName(n, name);
  geo::XMLAddInt(UpdateNr, n, u"FUpdateNr");
  geo::XMLAddInt(SecurityValue, n, u"FSecurityValue");
  geo::XMLAddInt(SortOrder, n, u"FSortOrder");
  geo::XMLAddInt(StatusDef, n, u"FStatusDef");
  geo::XMLAddInt(UniObjectID, n, u"FUniObjectID");
  geo::XMLAddInt(CustomStatus, n, u"FCustomStatus");
  geo::XMLAddInt(Serverinfo, n, u"FServerinfo");
  bool ok = true;
  for (auto& b : FBlocks) ok = b->SaveToXML(n, u"") && ok;
  return ok;
}

bool TCAD_BlockList::LoadFromXML(pugi::xml_node node) {
  Clear();
  if (!node || std::string(node.name()) != "blocklist") return false;
  bool ok = true;
  for (pugi::xml_node c : node.children()) {
    std::u16string name;
    if (!geo::XMLGetName(c, name)) {
      if (std::string(c.name()) == "block") {
        // A block of the element is what the drawing holds, not a change of
        // the list: the list's changed bit stays as its element gives it
        // (before the blocks, as the list saves it, or after them).
        const int32_t custom_status = CustomStatus;
        const bool read = NewItemFromXML(c) != nullptr;
        CustomStatus = custom_status;
        ok = read && ok;
      }
      continue;
    }
    // A value that is not a number, or does not fit its field, refuses the
    // list naming the element, as the values of the blocks do.
    if (name == u"FUpdateNr") {
      UpdateNr = static_cast<int16_t>(geo::XMLGetIntChecked(c, 0, INT16_MIN, INT16_MAX));
    } else if (name == u"FSecurityValue") {
      SecurityValue = geo::XMLGetIntChecked(c, 0);
    } else if (name == u"FSortOrder") {
      SortOrder = geo::XMLGetIntChecked(c, 0);
    } else if (name == u"FStatusDef") {
      StatusDef = static_cast<uint8_t>(geo::XMLGetIntChecked(c, 0, 0, UINT8_MAX));
    } else if (name == u"FUniObjectID") {
      UniObjectID = geo::XMLGetIntChecked(c, 0);
    } else if (name == u"FCustomStatus") {
      CustomStatus = geo::XMLGetIntChecked(c, 0);
    } else if (name == u"FServerinfo") {
      Serverinfo = static_cast<uint8_t>(geo::XMLGetIntChecked(c, 0, 0, kServerInfoCount - 1));
    }
  }
  return ok;
}

}  // namespace velta::cad
