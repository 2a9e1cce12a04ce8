// Block definitions of a document: named entity lists (type eltBlock) with
// a base point, drawn by block inserts and dimensions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "cad/entities/entity_list.h"

namespace velta::cad {

class TCAD_BlockList;

class TCAD_Block : public CadObject {
 public:
  explicit TCAD_Block(TCAD_BlockList* parent);
  ~TCAD_Block() override;

  TCAD_BlockList* ParentBlockList() const { return FParent; }
  const std::u16string& Handle() const { return FHandle; }
  void SetHandle(const std::u16string& v);
  uint8_t BlockFlag() const { return FBlockFlag; }
  void SetBlockFlag(uint8_t v);
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(const std::u16string& v);
  const std::u16string& BlockName() const { return FBlockName; }
  void SetBlockName(const std::u16string& v);
  const std::u16string& LayerName() const { return FLayerName; }
  void SetLayerName(const std::u16string& v);
  const geo::TPoint3D& BasePoint() const { return FBasePoint; }
  void SetBasePoint(const geo::TPoint3D& p);
  const std::u16string& XRefPath() const { return FXRefPath; }
  void SetXRefPath(const std::u16string& v);
  TCAD_EntityList& EntityList() { return *FEntityList; }
  // The block's list takes over the given list's content.
  void SetEntityList(const TCAD_EntityList& list);
  // The translation by the negated base point.
  geo::Matrix TranslationMatrix() const { return FTransMatrix; }

  // Draws every entity except attribute definitions, with no layer filter.
  void Render(TRenderContextInfo& rci, const TParentDrawStates& pds);
  bool SaveToXML(pugi::xml_node parent, const std::u16string& name);
  bool LoadFromXML(pugi::xml_node node);

 private:
  void Changed();

  TCAD_BlockList* FParent;
  std::u16string FHandle;
  uint8_t FBlockFlag = 0;
  std::u16string FDescription, FBlockName, FLayerName;
  geo::TPoint3D FBasePoint;
  std::unique_ptr<TCAD_EntityList> FEntityList;
  std::u16string FXRefPath;
  geo::Matrix FTransMatrix = geo::UnitMatrix;
};

class TCAD_BlockList {
 public:
  explicit TCAD_BlockList(TCAD_DocumentBase* document) : FDocument(document) {}
  ~TCAD_BlockList();
  TCAD_BlockList(const TCAD_BlockList&) = delete;
  TCAD_BlockList& operator=(const TCAD_BlockList&) = delete;

  TCAD_DocumentBase* Document() const { return FDocument; }
  double LastUpdate = 0;
  int16_t UpdateNr = 0;
  // A TServerInfo (siNone ... siLocalAlreadyExisting), stored and written only.
  uint8_t Serverinfo = 0;
  static constexpr int32_t kServerInfoCount = 22;
  int32_t SecurityValue = 0;
  int32_t SortOrder = 0;
  uint8_t StatusDef = 0;
  int32_t UniObjectID = -4;
  int32_t CustomStatus = 8;
  bool Changed() const { return (CustomStatus & 8) != 0; }
  void SetChanged(bool v) { CustomStatus = v ? (CustomStatus | 8) : (CustomStatus & ~8); }
  void SetStatus_Changed(bool v) { StatusDef = v ? (StatusDef | 8) : (StatusDef & ~8); }

  int32_t Count() const { return static_cast<int32_t>(FBlocks.size()); }
  TCAD_Block* GetBlock(int32_t index) const;
  TCAD_Block* NewItem();
  void AddBlock(std::unique_ptr<TCAD_Block> block);
  // Removes without freeing: the block goes back to the caller.
  std::unique_ptr<TCAD_Block> Remove(const TCAD_Block* block);
  std::unique_ptr<TCAD_Block> Delete(int32_t index);
  void Clear();
  TCAD_Block* GetBlockByName(const std::u16string& name) const;
  // Handles compared ignoring case.
  TCAD_Block* GetBlockByHandle(const std::u16string& handle) const;
  // Handles compared exactly.
  std::u16string GetBlockNameByHandle(const std::u16string& handle) const;
  // "D" and the smallest number n >= 1 no block name uses.
  std::u16string GetUniqueName() const;
  bool IsLayerUsed(int32_t layer_id) const;
  // Whether list is the entity list of the block from, or of a block that
  // from inserts at any depth (each insert's block found by its name, as
  // the insert finds it); only blocks of this list are followed. The blocks
  // reached from a block are kept until the drawing changes, so that the
  // inserts of one block ask in constant time after the first.
  bool Reaches(TCAD_Block* from, const TCAD_EntityList* list);
  void AddRange(const TCAD_BlockList& source);
  // A block read from its element, appended (the list marked changed); null
  // when it cannot be loaded. A block that is not read, or whose value is
  // refused, leaves the list as it was, its own values included.
  TCAD_Block* NewItemFromXML(pugi::xml_node node);
  // A block read from a block file (its root element a "block"): null when
  // the file does not exist or its block cannot be loaded. Every other
  // failure (a file that cannot be read or parsed, one larger than
  // kMaxBlockFileBytes or with more than kMaxBlockFileElements elements, a
  // value that cannot be taken, a brush picture that cannot be read or would
  // exceed the texture budget) raises geo::XmlValueError naming the file.
  // Whenever no block is returned, nothing was added: no block, no texture
  // material, and the list's own values are as they were.
  TCAD_Block* NewItemFromXMLFile(const std::filesystem::path& file);
  static constexpr uint64_t kMaxBlockFileBytes = uint64_t{64} << 20;
  static constexpr size_t kMaxBlockFileElements = 200000;
  bool SaveToXML(pugi::xml_node parent, const std::u16string& name);
  // Clears the list, then reads the element "blocklist": its blocks and the
  // list's own values. A value of a block or of the list that is not a
  // number, or that does not fit its field, raises geo::XmlValueError naming
  // the element; the blocks read before it stay. A block that cannot be
  // loaded is left out and the answer is false. The list's own values are
  // those of the element whatever its blocks do: reading a block marks the
  // list neither changed nor its status.
  bool LoadFromXML(pugi::xml_node node);

 private:
  friend class TCAD_Block;
  // A change of the blocks: the kept answers of Reaches no longer hold.
  void BlocksChanged() { ++FChanges; }

  TCAD_DocumentBase* FDocument;
  std::vector<std::unique_ptr<TCAD_Block>> FBlocks;
  // The entity lists of the blocks in FBlocks.
  std::unordered_set<const TCAD_EntityList*> FBlockLists;
  // Entity lists reached from a block, for the drawing revision FReachRevision.
  std::unordered_map<const TCAD_Block*, std::unordered_set<const TCAD_EntityList*>> FReach;
  size_t FReachSize = 0;
  uint64_t FReachRevision = 0;
  uint64_t FChanges = 0;
};

}  // namespace velta::cad
