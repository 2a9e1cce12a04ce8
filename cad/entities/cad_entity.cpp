/*
 * Keeps the attributes shared by drawable entities and turns a change to them into cache
 * invalidation and notifications. Most setters end in Notify, which drops the dash expansion,
 * marks the matrix and extents dirty, and reports to the owning list and the document. Matrix and
 * extents are then rebuilt on demand: GetOCS_WCS derives the matrix from the extrusion, and
 * max_min_extents calls the subclass's CalcExtents. Colour entries and materials are borrowed from
 * the document reached through the parent list, so an entity without a list has neither. Memory
 * for entities is recycled through a per-thread store behind operator new and delete.
 */
#include "cad/entities/cad_entity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "cad/core/document_base.h"
#include "cad/core/material_library.h"
#include "cad/core/resource_reader.h"
#include "cad/entities/entity_list.h"
#include "geometry/xml/xml_values.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velta::cad {

namespace {

// The function-local static is constructed on first use, so a module may install its expander
// during static initialisation, whatever order the source files are initialised in. All entities
// share this one expander.
TCAD_Entity::LinetypeExpander& Expander() {
  static TCAD_Entity::LinetypeExpander expander;
  return expander;
}

}  // namespace

void TCAD_Entity::SetLinetypeExpander(LinetypeExpander expander) { Expander() = std::move(expander); }

// --- memory -------------------------------------------------------------------

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer sees every entity's memory come and go.
constexpr bool kKeepMemory = false;
#else
constexpr bool kKeepMemory = true;
#endif

// Kept blocks per size (in steps of 16 bytes, entities up to 2 kB).
constexpr size_t kStep = 16, kSizes = 128, kMaxKeptBytes = size_t{32} << 20;

// Whether this thread's store exists (trivially destructible, so that an
// entity freed after the store went away at thread end still asks it).
thread_local bool t_store_alive = false;

// Freed entity blocks, indexed by their size in 16-byte steps; bytes is the sum of the rounded
// sizes held. The flag is cleared before the blocks are released, so an entity deleted later
// during thread exit goes straight to the heap instead of into a destroyed store.
struct KeptMemory {
  KeptMemory() { t_store_alive = true; }
  ~KeptMemory() {
    t_store_alive = false;
    for (auto& blocks : kept)
      for (void* p : blocks) ::operator delete(p);
  }
  std::array<std::vector<void*>, kSizes> kept;
  size_t bytes = 0;
};

KeptMemory& Store() {
  thread_local KeptMemory store;
  return store;
}

}  // namespace

// Sizes are rounded up to whole steps, so classes of nearly equal size share blocks: 200 bytes
// give (200 + 15) / 16 = 13 steps, a block of 208 bytes. From 2033 bytes on the result is 128
// steps or more, and the general heap serves the request directly.
void* TCAD_Entity::operator new(std::size_t size) {
  const size_t steps = (size + kStep - 1) / kStep;
  if (!kKeepMemory || steps >= kSizes) return ::operator new(size);
  KeptMemory& store = Store();
  std::vector<void*>& blocks = store.kept[steps];
  if (!blocks.empty()) {
    void* p = blocks.back();
    blocks.pop_back();
    store.bytes -= steps * kStep;
    return p;
  }
  // The full rounded size is allocated, not the requested one, because the block may later be
  // handed to a larger class that falls into the same step count.
  return ::operator new(steps* kStep);
}

// The size must lead to the same step count as in operator new; the virtual destructor makes the
// compiler pass the size of the real class. A block joins the store of the thread that frees it,
// which need not be the one that allocated it. Once the 32 MB limit would be passed, or if this
// thread has no store, it returns to the heap.
void TCAD_Entity::operator delete(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  const size_t steps = (size + kStep - 1) / kStep;
  if (kKeepMemory && steps < kSizes && t_store_alive) {
    KeptMemory& store = Store();
    if (store.bytes + steps * kStep <= kMaxKeptBytes) {
      // push_back may need memory and throw, which would end the program in a noexcept function.
      // The byte count is raised after it succeeds, so a failed attempt leaves the total right.
      try {
        store.kept[steps].push_back(p);
        store.bytes += steps * kStep;
        return;
      } catch (...) {
        // No room to remember it: it goes back to the heap.
      }
    }
  }
  ::operator delete(p);
}

// A line type scale of 0 is taken as 1. The colour goes through SetColIndex instead of the
// initialiser list because a palette entry must be fetched with it; index 0 equals the initial
// value, so it returns early and fetches none.
TCAD_Entity::TCAD_Entity(const TEntityArgs& a)
    : FEntityKind(a.EntityKind),
      FParentEntityList(a.ParentEntityList),
      FLayerID(a.LayerID),
      FLineTypID(a.LinetypeID),
      FLineTypScale(a.LineTypeScale == 0 ? 1.0 : a.LineTypeScale),
      FVisibility(a.Visibility),
      FLineWidth(a.LineWidth),
      FEntityHandle(a.Entityhandle),
      FExtrusion(a.Extrusion),
      FThickness(a.Thickness) {
  FObjectStyle |= osDirectDraw;
  SetColIndex(a.ColIndex);
}

// Defined here, where TCAD_EntityList is a complete type, as the owned dash list needs that to be
// deleted. The palette belongs to the document, so the document must still exist when its entities
// are destroyed.
TCAD_Entity::~TCAD_Entity() {
  // The palette reference is released whether or not the document has a
  // view, so documents drawn without a view free their entries too.
  if (FEntityGLColor != nullptr && FPalette != nullptr) FPalette->EndUse(FEntityGLColor);
  FEntityGLColor = nullptr;
  FLTypeElist.reset();
  FMaterialInfo = {};
}

TCAD_DocumentBase* TCAD_Entity::Document() const { return FParentEntityList ? FParentEntityList->Document() : nullptr; }

void TCAD_Entity::SetOption(TEntityOption o, bool on) {
  if (on) {
    FEntityOptions = static_cast<TEntityOptions>(FEntityOptions | o);
  } else {
    FEntityOptions = static_cast<TEntityOptions>(FEntityOptions & ~o);
  }
}

// Runs both chains: NotifyChange invalidates the caches and calls OnChange, NotifyEntityDataChange
// calls OnDataChange. Setters that leave the geometry alone, such as SetColIndex and SetLineWidth,
// call the second without the first, so the cached extents survive them.
void TCAD_Entity::Notify() {
  NotifyChange(this);
  NotifyEntityDataChange(this);
}

// --- setters -----------------------------------------------------------------

void TCAD_Entity::SetParentEntityList(TCAD_EntityList* list) {
  if (list == FParentEntityList) return;
  FParentEntityList = list;
  if (list) {
    // The handler holds the list as a plain pointer, so the list must outlive the entity or be
    // replaced first. It is installed before Notify, which makes the new list, not the old one,
    // hear about the move.
    OnChange = [list](CadObject* s) { list->EntityChanged(s); };
  } else {
    OnChange = nullptr;
  }
  Notify();
}

void TCAD_Entity::SetColIndex(int16_t v) {
  if (v == FColIndex) return;
  FColIndex = v;
  // BeginUse and EndUse must stay paired. The old entry goes back to the palette it came from
  // before FPalette is pointed at that of the current document.
  if (FEntityGLColor != nullptr && FPalette != nullptr) FPalette->EndUse(FEntityGLColor);
  FEntityGLColor = nullptr;
  FPalette = nullptr;
  if (TCAD_DocumentBase* doc = Document()) {
    FPalette = &doc->ColorLibrary();
    FEntityGLColor = FPalette->BeginUse(v);
  }
  StructureChanged();
  NotifyEntityDataChange(this);
}

void TCAD_Entity::SetLayerID(int32_t v) {
  if (v == FLayerID) return;
  FLayerID = v;
  Notify();
}

void TCAD_Entity::SetLinetypeID(int32_t v) {
  if (v == FLineTypID) return;
  FLineTypID = v;
  Notify();
}

void TCAD_Entity::SetLineTypeScale(double v) {
  if (v == FLineTypScale) return;
  FLineTypScale = v;
  Notify();
}

void TCAD_Entity::SetVisibility(bool v) {
  if (v == FVisibility) return;
  FVisibility = v;
  Notify();
}

void TCAD_Entity::SetLineWidth(uint8_t v) {
  if (v == FLineWidth) return;
  FLineWidth = v;
  DeleteLineTypeEntityList();
  StructureChanged();
  NotifyEntityDataChange(this);
}

void TCAD_Entity::SetEntityhandle(const std::u16string& v) {
  if (v == FEntityHandle) return;
  FEntityHandle = v;
  Notify();
}

// The direction is compared before it is scaled to length 1, so (0, 0, 2) on an entity with (0, 0,
// 1) passes the test, is stored as (0, 0, 1) and still notifies.
void TCAD_Entity::SetExtrusion(const geo::TPoint3D& v) {
  if (geo::PointsEqual(v, FExtrusion, 1e-10)) return;
  const double len = geo::VectorLength(v);
  // A zero direction cannot be normalised: it is kept as given.
  const geo::TPoint3D n = len > 0 ? geo::VectorScale(v, 1.0 / len) : v;
  FExtrusion = n;
  init_OCS_WCS_matrix(n);
  Notify();
}

void TCAD_Entity::SetZQFlag(int32_t v) {
  if (v == FZQFlag) return;
  FZQFlag = v;
  Notify();
}

// Changes bit 0x200 of FZQFlag and keeps the others. Unlike SetZQFlag it notifies even when the
// bit already has the wanted value.
void TCAD_Entity::SetChoosed(bool v) {
  if (v) {
    FZQFlag |= 0x200;
  } else {
    FZQFlag &= ~0x200;
  }
  Notify();
}

void TCAD_Entity::SetThickness(double v) {
  if (v == FThickness) return;
  FThickness = v;
  Notify();
}

// FPrivateBrush must already hold the name, because LoadPrivateBrushTexture reads it from there
// and not from the argument. The second Find picks up what was just loaded; if nothing was,
// LibMaterial stays null. The info is emptied first, so an error raised while loading leaves no
// material bound.
void TCAD_Entity::BindMaterial(const std::u16string& name) {
  FMaterialInfo = {};
  TCAD_DocumentBase* doc = Document();
  if (doc == nullptr || doc->MaterialLibrary() == nullptr) return;
  if (!name.empty() && doc->MaterialLibrary()->Find(name) == nullptr) LoadPrivateBrushTexture();
  FMaterialInfo.MaterialLibrary = doc->MaterialLibrary();
  FMaterialInfo.LibMaterial = name.empty() ? nullptr : doc->MaterialLibrary()->Find(name);
}

namespace {

// A regular file opened for reading, with its identity: device, inode, size
// and modification time, from the open descriptor.
struct BrushFile {
  explicit BrushFile(const std::filesystem::path& f) : file(f) {
    struct stat st {};
    fd = platform::OpenRegularFile(file, 0, &st);
    size = static_cast<uint64_t>(st.st_size);
    identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  ~BrushFile() { ::close(fd); }
  BrushFile(const BrushFile&) = delete;
  BrushFile& operator=(const BrushFile&) = delete;

  // The bytes, at most max_size.
  std::vector<uint8_t> Read(uint64_t max_size) const {
    if (size > max_size) throw platform::FileError("\"" + file.string() + "\" is too large for a picture");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    size_t got = 0;
    // A read may deliver fewer bytes than asked for, so it is repeated until the buffer is full;
    // an interrupted call is simply retried. If the file has shrunk since it was opened, the end
    // comes early and the buffer is cut to what arrived.
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw platform::FileError("\"" + file.string() + "\" cannot be read");
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    data.resize(got);
    return data;
  }

  std::filesystem::path file;
  int fd = -1;
  uint64_t size = 0;
  std::string identity;
};

// PictureError naming the picture when adding it would bring the library's
// pictures beyond its budget.
void CheckTextureBudget(const TGLMaterialLibrary& library, const gl::TextureImage& picture, const std::string& name) {
  const uint64_t total = library.TextureBytes() + picture.Rgba().size();
  if (total > library.TextureBudget) {
    throw gl::PictureError("\"" + name + "\" is not loaded: the pictures of the drawing would take " +
                           std::to_string(total >> 20) + " MB, more than " +
                           std::to_string(library.TextureBudget >> 20) + " MB");
  }
}

}  // namespace

void TCAD_Entity::LoadPrivateBrushTexture() {
  TCAD_DocumentBase* doc = Document();
  if (doc == nullptr || doc->MaterialLibrary() == nullptr || FPrivateBrush.empty()) return;
  TGLMaterialLibrary& library = *doc->MaterialLibrary();
  std::shared_ptr<const gl::TextureImage> picture;
  const std::string name = platform::Utf16ToUtf8(FPrivateBrush);
  // A relative name is a file only in the folder the document names.
  std::filesystem::path file(name);
  if (file.is_relative()) file = doc->BrushFolder.empty() ? std::filesystem::path() : doc->BrushFolder / file;
  std::error_code ec;
  // Once the file exists, this branch either adds a material or raises an error; a damaged file
  // does not fall back to an embedded resource of the same name. An empty path, from a relative
  // name without a BrushFolder, skips to the resources.
  if (!file.empty() && std::filesystem::exists(file, ec)) {
    // A picture of at most kMaxSide x kMaxSide pixels of four bytes, with
    // room for its headers and colour table.
    constexpr uint64_t kMaxBytes = uint64_t{4} * gl::TextureImage::kMaxSide * gl::TextureImage::kMaxSide + 4096;
    const BrushFile brush(file);
    // A file read before under another name lends its picture unread.
    if (std::shared_ptr<const gl::TextureImage> known = library.FileTexture(brush.identity)) {
      library.AddFileTextureMaterial(FPrivateBrush, std::move(known), brush.identity);
      return;
    }
    const std::vector<uint8_t> bytes = brush.Read(kMaxBytes);
    picture = gl::ReadBitmap(bytes, name);
    // Checked after decoding, since the budget counts the RGBA bytes, and before adding, so that a
    // refused picture leaves the library unchanged.
    CheckTextureBudget(library, *picture, name);
    library.AddFileTextureMaterial(FPrivateBrush, std::move(picture), brush.identity);
    return;
  }
  if (auto bitmap = FindEmbeddedResource(TKRMResourceType::RT_BITMAP, FPrivateBrush); !bitmap.empty()) {
    picture = gl::ReadBitmap(bitmap, name);
  } else if (auto data = FindEmbeddedResource(TKRMResourceType::RT_RCDATA, FPrivateBrush); !data.empty()) {
    picture = gl::ReadBitmap(data, name);
  }
  if (!picture) return;
  CheckTextureBudget(library, *picture, name);
  library.AddTextureMaterial(FPrivateBrush, std::move(picture));
}

// There is no test for an equal name, so setting the same brush again repeats the lookup and can
// bind a material that has appeared in the library since.
void TCAD_Entity::SetPrivateBrush(const std::u16string& v) {
  FPrivateBrush = v;
  BindMaterial(v);
  NotifyEntityDataChange(this);
}

// --- coordinate system and extents --------------------------------------------

const geo::Matrix& TCAD_Entity::GetOCS_WCS() {
  if (HasOption(eoOCSWCSDirty) || !FOCS_WCS) {
    UpdateOCS_WCS();
    SetOption(eoOCSWCSDirty, false);
    SetOption(eoExtentsDirty, true);
  }
  return *FOCS_WCS;
}

// Builds the axes by the arbitrary-axis rule. For n = (1, 0, 0) the x axis is Z x n = (0, 1, 0)
// and the y axis n x (0, 1, 0) = (0, 0, 1). Within 1/64 of the Z direction Y is crossed instead,
// because Z x n would be nearly zero: n = (0, 0, -1) gives x = (-1, 0, 0) and y = (0, 1, 0). n
// itself becomes the third axis unscaled, so it should have length 1.
void TCAD_Entity::init_OCS_WCS_matrix(const geo::TPoint3D& n) {
  if (!FOCS_WCS) FOCS_WCS = std::make_unique<geo::Matrix>();
  *FOCS_WCS = geo::UnitMatrix;
  // A line keeps the identity matrix whatever its extrusion, and its stored FExtrusion is left as
  // it is.
  if (FEntityKind == ekLine) return;
  FExtrusion = n;
  if (geo::PointsEqual(n, geo::ZAxis3D, 1e-10)) return;
  geo::TPoint3D ax;
  if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) {
    ax = geo::CrossProduct(geo::YAxis3D, n);
  } else {
    ax = geo::CrossProduct(geo::ZAxis3D, n);
  }
  const double lx = geo::VectorLength(ax);
  if (lx == 0) return;  // a zero direction keeps the identity
  ax = geo::VectorScale(ax, 1.0 / lx);
  geo::TPoint3D ay = geo::CrossProduct(n, ax);
  const double ly = geo::VectorLength(ay);
  if (ly > 0) ay = geo::VectorScale(ay, 1.0 / ly);
  *FOCS_WCS = geo::AxisMatrix(ax, ay, n);
}

void TCAD_Entity::UpdateOCS_WCS() {
  FOCS_WCS.reset();
  const bool z_only = FEntityKind == ekPoint || FEntityKind == ekSpline || FEntityKind == ekLeader;
  // For points, splines and leaders this also overwrites FExtrusion with the Z axis, because
  // init_OCS_WCS_matrix stores the direction it is given.
  init_OCS_WCS_matrix(z_only ? geo::ZAxis3D : FExtrusion);
}

void TCAD_Entity::ResetExtents() {
  FMaxExtent = kExtentsResetMax;
  FMinExtent = kExtentsResetMin;
}

// An entity without a document counts as visible; one whose layer ID the document does not know
// counts as hidden.
bool TCAD_Entity::IsLayerVisible() const {
  TCAD_DocumentBase* doc = Document();
  if (doc == nullptr) return true;
  const TCAD_Layer* layer = doc->Layers().GetLayer_ByID(FLayerID);
  return layer != nullptr && layer->Visible;
}

// CalcExtents reports success by clearing eoExtentsDirty; if the bit is still set afterwards, the
// entity has no extents. An insert is recalculated on each call, since its extents depend on a
// block that can change without the insert being told.
bool TCAD_Entity::max_min_extents(geo::TPoint3D& emax, geo::TPoint3D& emin) {
  if (!IsLayerVisible() || !FVisibility) return false;
  if (FEntityKind == ekInsert) SetOption(eoExtentsDirty, true);
  if (HasOption(eoExtentsDirty)) {
    ResetExtents();
    CalcExtents();
  }
  if (HasOption(eoExtentsDirty)) return false;
  geo::MaxPoint3D(emax, FMaxExtent);
  geo::MinPoint3D(emin, FMinExtent);
  return true;
}

// p1 and p2 may be any two opposite corners: (10, 0) and (0, 5) become lo (0, 0) and hi (10, 5).
// Points on the border count as inside. Without extents the reset values of about -2^31 and 2^31
// are tested, which lie outside any ordinary rectangle.
void TCAD_Entity::TestEntityInRect(const geo::TPoint3D& p1, const geo::TPoint3D& p2, bool only2d, bool& pmax_ok,
                                   bool& pmin_ok) {
  const geo::TPoint3D lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
  const geo::TPoint3D hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  max_min_extents(emax, emin);
  auto inside = [&](const geo::TPoint3D& p) {
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && (only2d || (lo.z <= p.z && p.z <= hi.z));
  };
  pmax_ok = inside(emax);
  pmin_ok = inside(emin);
}

bool TCAD_Entity::IsInsideRect(const geo::TPoint3D& p1, const geo::TPoint3D& p2, bool only2d) {
  bool a = false, b = false;
  TestEntityInRect(p1, p2, only2d, a, b);
  return a && b;
}

// --- hit tests --------------------------------------------------------------

bool TCAD_Entity::Is_Point_Inside_Object3D(geo::ScreenPoint, const TFangContextInfo&) { return false; }

bool TCAD_Entity::IsIntersection(geo::ScreenPoint, int32_t, const TFangContextInfo&, TFangResult&) { return false; }

// Distances are squared pixels, so the initial 1e10 stands for 100000 pixels. On a tie the earlier
// vertex stays. The entity itself is not recorded; the caller learns from the true answer that its
// vertex won.
bool TCAD_Entity::Check_closest_vertex(geo::ScreenPoint own, geo::ScreenPoint search, TFangResult& result,
                                       int32_t osmode_flag, const geo::TPoint3D& the_point) {
  const double d = geo::ScreenDistanceSqr(own, search);
  if (d >= result.Distance) return false;
  result.Distance = d;
  result.OsModeFlag = osmode_flag;
  result.closest_vertex = the_point;
  return true;
}

geo::Matrix TCAD_Entity::PickMatrix(const TFangContextInfo& fci) {
  const geo::Matrix& own = GetOCS_WCS();
  return fci.OCS ? geo::MatrixMultiply(own, *fci.OCS) : own;
}

geo::Matrix TCAD_Entity::WorldMatrix() {
  const geo::Matrix& own = GetOCS_WCS();
  if (FParentEntityList && FParentEntityList->ListType == TEntityListType::eltBlock) {
    return geo::MatrixMultiply(own, FParentEntityList->parentMatrix);
  }
  return own;
}

bool TCAD_Entity::SnapModeOn(int32_t bit) const {
  TCAD_DocumentBase* doc = Document();
  return doc != nullptr && (doc->Globals().OSMode & bit) == bit;
}

// --- changes ------------------------------------------------------------------

void TCAD_Entity::Move_(const geo::TPoint3D&) { NotifyChange(this); }

// When a material or face property is the sender, the outline is unchanged, so the dash list is
// kept and OnChange is not called. The dirty bits, the document and the base class are still
// served in that case.
void TCAD_Entity::NotifyChange(CadObject* sender) {
  const bool material_only =
      dynamic_cast<TGLLibMaterial*>(sender) != nullptr || dynamic_cast<TGLKRMFaceProperties*>(sender) != nullptr;
  if (!material_only) {
    DeleteLineTypeEntityList();
    if (OnChange) OnChange(sender);
  }
  SetOption(eoExtentsDirty, true);
  SetOption(eoOCSWCSDirty, true);
  if (TCAD_DocumentBase* doc = Document()) doc->DrawingChanged();
  StructureChanged();
  TGLKRMSceneObject::NotifyChange(sender);
}

void TCAD_Entity::NotifyEntityDataChange(CadObject*) {
  if (TCAD_DocumentBase* doc = Document()) doc->DrawingChanged();
  if (OnDataChange) OnDataChange(this);
}

void TCAD_Entity::EnableLightning(bool value) {
  SetOption(eoNoLightning, !value);
  NotifyChange(this);
}

// Plain fields are copied directly, and the single NotifyChange at the end makes the matrix and
// extents follow. Colour and brush use their setters because the palette entry and material must
// come from this entity's own document, which may differ from the source's.
void TCAD_Entity::AssignEntity(const TCAD_Entity& s) {
  FLineTypScale = s.FLineTypScale;
  FVisibility = s.FVisibility;
  SetColIndex(s.FColIndex);
  FLayerID = s.FLayerID;
  FLineTypID = s.FLineTypID;
  FExtrusion = s.FExtrusion;
  SetPrivateBrush(s.FPrivateBrush);
  FThickness = s.FThickness;
  TGLKRMSceneObject::Assign(s);
  NotifyChange(this);
}

void TCAD_Entity::DeleteLineTypeEntityList() { FLTypeElist.reset(); }

// Brings a finite angle into [0, 2 pi). fmod keeps the sign, so -pi/2 stays negative and one turn
// is added, giving 3 pi/2. A tiny negative such as -1e-20 rounds to exactly 2 pi in that addition,
// and the second loop brings it to 0.
double TCAD_Entity::NormalizeAngle(double x) {
  if (!std::isfinite(x)) return x;
  constexpr double kTwoPi = 2 * geo::Pi;
  x = std::fmod(x, kTwoPi);
  while (x < 0) x += kTwoPi;
  while (x >= kTwoPi) x -= kTwoPi;
  return x;
}

// --- XML ----------------------------------------------------------------------

bool TCAD_Entity::SaveToXML(pugi::xml_node parent, const std::u16string& name) {
  pugi::xml_node e = parent.append_child("entity");
  FEntityXMLNode = e;
  geo::XMLSetName(e, name);
  geo::XMLSetEntityKind(e, FEntityKind);
  geo::XMLAddInt(FColIndex, e, u"FColIndex");
  geo::XMLAddInt(FLayerID, e, u"FLayerID");
  geo::XMLAddInt(FLineTypID, e, u"FLineTypID");
  geo::XMLAddFloat(e, u"FLineTypScale", FLineTypScale);
  geo::XMLAddBool(FVisibility, e, u"FVisibility");
  geo::XMLAddInt(FLineWidth, e, u"FLineWidth");
  geo::XMLAddStr(FEntityHandle, e, u"FEntityHandle");
  geo::XMLAddInt(FZQFlag, e, u"FZQFlag");
  geo::XMLAddInt(Tag, e, u"FTag");
  geo::XMLAddFloat(e, u"FThickness", FThickness);
  geo::XMLAddStr(FPrivateBrush, e, u"FPrivateBrush");
  geo::XMLAddPoint3D(FExtrusion, e, u"FExtrusion");
  geo::XMLAddPoint3D(FMaxExtent, e, u"FMaxExtent");
  geo::XMLAddPoint3D(FMinExtent, e, u"FMinExtent");
  return true;
}

// Children without a name or with an unknown one are skipped, and a missing child leaves its field
// as it was. Most values are stored without notifying. A newly built entity still has both dirty
// bits set, so the extents read here last until the first recalculation. A value refused by a
// checked reader ends the load, with the fields before it already set.
bool TCAD_Entity::LoadFromXML(pugi::xml_node node) {
  if (!node || std::string(node.name()) != "entity") return false;
  uint8_t kind = 0;
  if (geo::XMLGetEntityKind(node, kind)) FEntityKind = kind;
  for (pugi::xml_node c : node.children()) {
    std::u16string name;
    if (!geo::XMLGetName(c, name)) continue;
    if (name == u"FColIndex") {
      SetColIndex(static_cast<int16_t>(geo::XMLGetIntChecked(c, 0)));
    } else if (name == u"FLayerID") {
      FLayerID = geo::XMLGetIntChecked(c, 0);
    } else if (name == u"FLineTypID") {
      FLineTypID = geo::XMLGetIntChecked(c, 0);
    } else if (name == u"FLineWidth") {
      FLineWidth = static_cast<uint8_t>(geo::XMLGetIntChecked(c, 0));
    } else if (name == u"FZQFlag") {
      FZQFlag = geo::XMLGetIntChecked(c, 0);
    } else if (name == u"FTag") {
      Tag = geo::XMLGetIntChecked(c, 0);
    } else if (name == u"FLineTypScale") {
      FLineTypScale = geo::XMLGetFloatChecked(c, 0);
    } else if (name == u"FThickness") {
      FThickness = geo::XMLGetFloatChecked(c, 0);
    } else if (name == u"FVisibility") {
      FVisibility = geo::XMLGetBool(c, false);
    } else if (name == u"FEntityHandle") {
      geo::XMLGetStr(c, u"", FEntityHandle);
    } else if (name == u"FPrivateBrush") {
      std::u16string brush;
      geo::XMLGetStr(c, u"", brush);
      FPrivateBrush = brush;
      BindMaterial(brush);
    } else if (name == u"FExtrusion") {
      FExtrusion = geo::XMLGetPoint3DChecked(c);
    } else if (name == u"FMaxExtent") {
      FMaxExtent = geo::XMLGetPoint3DChecked(c);
    } else if (name == u"FMinExtent") {
      FMinExtent = geo::XMLGetPoint3DChecked(c);
    }
  }
  return true;
}

}  // namespace velta::cad

namespace velta::cad {
const TCAD_Entity::LinetypeExpander& TCAD_Entity::GetLinetypeExpander() { return Expander(); }
}  // namespace velta::cad
