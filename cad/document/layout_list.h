// The layouts of a drawing: the sheet descriptions of exchange-format
// drawings (paper limits, extents, insertion point, user coordinate system
// and the handles that tie a layout to its paper space, block and last
// active viewport), and the table that owns them, finds them by name or
// handle and passes their changes on. A layout writes itself into a stream
// in a fixed binary form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/core/scene_object.h"
#include "geometry/types.h"
#include "platform/byte_io.h"

namespace velta::cad {

class TCAD_Document;

class TCAD_Layout {
 public:
  explicit TCAD_Layout(TCAD_Document* document) : FDocument(document) {}

  TNotifyEvent OnChange, OnAfterSaveToStream, OnAfterLoadFromStream, OnBeforeSaveToStream, OnBeforeLoadFromStream;

  // Every setter stores and reports the change, also for an equal value.
#define VELTA_LAYOUT_FIELD(Type, Name)         \
  const Type& Name() const { return F##Name; } \
  void Set##Name(const Type& v) {              \
    F##Name = v;                               \
    Changed();                                 \
  }
  VELTA_LAYOUT_FIELD(double, Elev)
  VELTA_LAYOUT_FIELD(int16_t, Flag)
  VELTA_LAYOUT_FIELD(int16_t, UCSOrthoViewType)
  VELTA_LAYOUT_FIELD(int16_t, TabOrder)
  VELTA_LAYOUT_FIELD(std::u16string, Name)
  VELTA_LAYOUT_FIELD(geo::TPoint2D, LimMin)
  VELTA_LAYOUT_FIELD(geo::TPoint2D, LimMax)
  VELTA_LAYOUT_FIELD(geo::TPoint3D, ExtMin)
  VELTA_LAYOUT_FIELD(geo::TPoint3D, InsPt)
  VELTA_LAYOUT_FIELD(geo::TPoint3D, ExtMax)
  VELTA_LAYOUT_FIELD(geo::TPoint3D, UCSOrg)
  VELTA_LAYOUT_FIELD(geo::TPoint3D, UCSXDir)
  VELTA_LAYOUT_FIELD(geo::TPoint3D, UCSYDir)
  VELTA_LAYOUT_FIELD(std::u16string, UCSObjHandle)
  VELTA_LAYOUT_FIELD(std::u16string, PaperSpaceBlockHandle)
  VELTA_LAYOUT_FIELD(std::u16string, BaseUCSObjHandle)
  VELTA_LAYOUT_FIELD(std::u16string, LastActiveVPort)
  VELTA_LAYOUT_FIELD(std::u16string, LayoutHandle)
#undef VELTA_LAYOUT_FIELD

  TCAD_Document* Document() const { return FDocument; }
  // Copies every value (not the events or the document), then reports.
  void assign(const TCAD_Layout& source);
  // The binary form, appended: the marker 0x69, the numbers, the five
  // handles and the name as string fields of the given format version.
  void SaveTo_MemoryStream(platform::ByteWriter& w, int save_to_version);
  // 190 plus the characters of the name and the five handles.
  int32_t GetSaveSize() const;
  // Whether a paper space of the document names this layout (handles
  // compared ignoring case).
  bool IsLayoutUsed() const;

 private:
  void Changed() {
    if (OnChange) OnChange(nullptr);
  }
  double FElev = 0;
  int16_t FFlag = 0, FUCSOrthoViewType = 0, FTabOrder = 0;
  std::u16string FName;
  geo::TPoint2D FLimMin{}, FLimMax{};
  geo::TPoint3D FExtMin{}, FInsPt{}, FExtMax{}, FUCSOrg{}, FUCSXDir{}, FUCSYDir{};
  std::u16string FUCSObjHandle, FPaperSpaceBlockHandle, FBaseUCSObjHandle, FLastActiveVPort, FLayoutHandle;
  TCAD_Document* FDocument;
};

class TCAD_LayoutList {
 public:
  explicit TCAD_LayoutList(TCAD_Document* document) : FDocument(document) {}
  TCAD_LayoutList(const TCAD_LayoutList&) = delete;
  TCAD_LayoutList& operator=(const TCAD_LayoutList&) = delete;

  int32_t UniObjectID = -7;
  int32_t SecurityValue = 2147483647;
  int32_t SortOrder = 0;
  int16_t UpdateNr = 0;
  double LastUpdate = 0;
  uint8_t Serverinfo = 0;
  uint8_t StatusDef = 0;
  // Fired with the changed layout (or null for the whole list).
  std::function<void(TCAD_Layout*)> OnChange;
  TNotifyEvent OnAfterSaveToStream, OnAfterLoadFromStream, OnBeforeSaveToStream, OnBeforeLoadFromStream;

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  TCAD_Layout* GetItem(int32_t index) const;
  // -1 for null.
  int32_t Add(std::unique_ptr<TCAD_Layout> layout);
  TCAD_Layout* NewItem(const std::u16string& name);
  int32_t Create_Or_Find_Layout(const std::u16string& name);
  // Names ignoring case, handles exactly.
  int32_t IndexOfName(const std::u16string& name) const;
  int32_t IndexOfHandle(const std::u16string& handle) const;
  TCAD_Layout* GetLayout(const std::u16string& name) const { return GetItem(IndexOfName(name)); }
  TCAD_Layout* GetLayout_ByHandle(const std::u16string& handle) const { return GetItem(IndexOfHandle(handle)); }
  void Delete(int32_t index);
  int32_t Remove(const std::u16string& name);
  void Clear();
  void Assign(const TCAD_LayoutList& source);
  int32_t Savesize() const;
  bool Status_Changed() const { return (StatusDef & 8) != 0; }
  bool Status_Deleted() const { return (StatusDef & 16) != 0; }

 private:
  void Hook(TCAD_Layout& layout);
  TCAD_Document* FDocument;
  std::vector<std::unique_ptr<TCAD_Layout>> FList;
};

}  // namespace velta::cad
