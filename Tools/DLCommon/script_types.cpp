/*
 * Keeps a tree of file and folder entries, in which a collection owns its items, an item owns up
 * to four optional parts, and a folder part owns a further collection. Parts and items carry raw
 * pointers back to their owners, which the setters, insertions and swaps here keep right. Sort
 * establishes the order that FindMain, FindDir and FindFile depend on, and a failed search gives
 * the index at which Insert keeps that order. CleanRedundantObjects strips parts that carry
 * nothing and then the items left without any.
 */
#include "Tools/DLCommon/script_types.h"

#include <algorithm>

namespace velta::dlcommon {

namespace {

// Indexed by the mode value, so the order must follow the fcm constants, with fcmAttrib last.
constexpr std::u16string_view kModeNames[] = {u"fcmDefault", u"fcmNone", u"fcmCheckSum",
                                              u"fcmVersion", u"fcmDate", u"fcmAttrib"};

// Letters outside a to z stay as they are, so ä and Ä count as different.
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

}  // namespace

// Compares in upper case by code unit, and a text that is a prefix of the other comes first: "ab"
// against "ABC" gives -1. As the folding is to upper case, an underscore sorts after the letters A
// to Z.
int CompareTextAscii(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = UpperAscii(a[i]);
    const char16_t y = UpperAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::u16string_view CompareModeName(int32_t mode) {
  if (mode < 0 || mode > fcmAttrib) return {};
  return kModeNames[mode];
}

// Case is ignored. An unknown name gives -1, for which CompareModeName in turn returns an empty
// text.
int32_t CompareModeFromName(std::u16string_view name) {
  for (int32_t i = 0; i <= fcmAttrib; ++i) {
    if (CompareTextAscii(name, kModeNames[i]) == 0) return i;
  }
  return -1;
}

void TOSDep::AssignValues(const TOSDep& o) {
  // The assignment copies every member, the parent pointer included, so this object's own parent
  // is saved and put back.
  TFile* parent = ParentFileInfo;
  *this = o;
  ParentFileInfo = parent;
}

// ---- TFile ----

TFile::TFile() : fOSDep(std::make_unique<TOSDep>()) { fOSDep->ParentFileInfo = this; }
TFile::~TFile() = default;

// CleanRedundantObjects may have freed the object, so code that needs one asks here and gets a new
// one already linked to this file.
TOSDep& TFile::EnsureOSDep() {
  if (!fOSDep) {
    fOSDep = std::make_unique<TOSDep>();
    fOSDep->ParentFileInfo = this;
  }
  return *fOSDep;
}

void TFile::CleanRedundantObjects() {
  if (fOSDep && !fOSDep->Win9x && !fOSDep->WinNT) FreeOSDep();
}

// ---- modules ----

TExecModuleItem* TExecModuleCollection::Add() { return Insert(fItems.size()); }

// An index past the end appends. The collection owns the item, and the returned pointer is valid
// only until the item is deleted.
TExecModuleItem* TExecModuleCollection::Insert(size_t index) {
  auto item = std::make_unique<TExecModuleItem>();
  item->Collection = this;
  TExecModuleItem* raw = item.get();
  fItems.insert(fItems.begin() + static_cast<ptrdiff_t>(std::min(index, fItems.size())), std::move(item));
  return raw;
}

void TExecModuleCollection::Delete(size_t index) {
  if (index < fItems.size()) fItems.erase(fItems.begin() + static_cast<ptrdiff_t>(index));
}

void TExecModuleItem::Delete() {
  // Deleting destroys this item, so the collection is kept in a local and the loop returns
  // straight after the call. Callers must not use the item afterwards.
  TExecModuleCollection* c = Collection;
  if (c == nullptr) return;
  for (size_t i = 0; i < c->fItems.size(); ++i) {
    if (c->fItems[i].get() == this) {
      c->Delete(i);  // frees this
      return;
    }
  }
}

// ---- TDir ----

TDir::TDir() : fItems(std::make_unique<TStructInfoCollection>(this)) {}
TDir::~TDir() = default;

// ---- TStructInfoItem ----

TStructInfoItem::TStructInfoItem() {
  // A new item starts with all four parts. The setters are used so that each part also gets its
  // ParentItem.
  SetFileInfo(std::make_unique<TFile>());
  SetDir(std::make_unique<TDir>());
  SetInst(std::make_unique<TInst>());
  SetExecModule(std::make_unique<TExecModule>());
}

TStructInfoItem::~TStructInfoItem() = default;

// The outgoing part loses its link before it is destroyed, and the new one is linked to this item.
// A null argument just drops the part. The other three setters work the same way.
void TStructInfoItem::SetFileInfo(std::unique_ptr<TFile> f) {
  if (fFile) fFile->ParentItem = nullptr;
  fFile = std::move(f);
  if (fFile) fFile->ParentItem = this;
}

void TStructInfoItem::SetDir(std::unique_ptr<TDir> d) {
  if (fDir) fDir->ParentItem = nullptr;
  fDir = std::move(d);
  if (fDir) fDir->ParentItem = this;
}

void TStructInfoItem::SetInst(std::unique_ptr<TInst> i) {
  if (fInst) fInst->ParentItem = nullptr;
  fInst = std::move(i);
  if (fInst) fInst->ParentItem = this;
}

void TStructInfoItem::SetExecModule(std::unique_ptr<TExecModule> m) {
  if (fExecModule) fExecModule->ParentItem = nullptr;
  fExecModule = std::move(m);
  if (fExecModule) fExecModule->ParentItem = this;
}

TFile& TStructInfoItem::EnsureFileInfo() {
  if (!fFile) SetFileInfo(std::make_unique<TFile>());
  return *fFile;
}

TDir& TStructInfoItem::EnsureDir() {
  if (!fDir) SetDir(std::make_unique<TDir>());
  return *fDir;
}

TInst& TStructInfoItem::EnsureInst() {
  if (!fInst) SetInst(std::make_unique<TInst>());
  return *fInst;
}

TExecModule& TStructInfoItem::EnsureExecModule() {
  if (!fExecModule) SetExecModule(std::make_unique<TExecModule>());
  return *fExecModule;
}

void TStructInfoItem::FreeObjects() {
  FreeDirObject();
  FreeFileObject();
  FreeInstObject();
  FreeExecModuleObject();
}

void TStructInfoItem::Delete() {
  TStructInfoCollection* c = fCollection;
  if (c == nullptr) return;
  // If the item is not found, IndexOf returns the item count, which Delete ignores as out of
  // range.
  c->Delete(c->IndexOf(this));  // frees this
}

// ---- TStructInfoCollection ----

TStructInfoCollection::~TStructInfoCollection() = default;

size_t TStructInfoCollection::IndexOf(const TStructInfoItem* item) const {
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (fItems[i].get() == item) return i;
  }
  return fItems.size();
}

// The collection's flag decides the item type. Sort casts main items without a check, so a main
// collection must hold nothing but TMainStructInfoItem.
std::unique_ptr<TStructInfoItem> TStructInfoCollection::NewItem() const {
  std::unique_ptr<TStructInfoItem> item;
  if (fMainItems) {
    item = std::make_unique<TMainStructInfoItem>();
  } else {
    item = std::make_unique<TStructInfoItem>();
  }
  return item;
}

// Unlike Insert, this leaves the new item with the four parts its constructor made.
TStructInfoItem* TStructInfoCollection::AddItem() {
  std::unique_ptr<TStructInfoItem> item = NewItem();
  item->fCollection = this;
  fItems.push_back(std::move(item));
  return fItems.back().get();
}

TStructInfoItem* TStructInfoCollection::Add() { return Insert(fItems.size()); }

TStructInfoItem* TStructInfoCollection::Insert(size_t index) {
  std::unique_ptr<TStructInfoItem> item = NewItem();
  // Drops the parts made by the constructor, so the caller adds just those it needs through the
  // setters or Ensure methods.
  item->FreeObjects();
  item->fCollection = this;
  TStructInfoItem* raw = item.get();
  fItems.insert(fItems.begin() + static_cast<ptrdiff_t>(std::min(index, fItems.size())), std::move(item));
  return raw;
}

void TStructInfoCollection::Delete(size_t index) {
  if (index >= fItems.size()) return;
  // The item is taken out first and destroyed on return, when the list is already consistent and
  // the item no longer points to it.
  std::unique_ptr<TStructInfoItem> gone = std::move(fItems[index]);
  fItems.erase(fItems.begin() + static_cast<ptrdiff_t>(index));
  gone->fCollection = nullptr;
}

void TStructInfoCollection::Clear() { fItems.clear(); }

void TStructInfoCollection::CleanRedundantObjects() {
  // Runs backwards because Delete(n) shifts only the items after n, which are already done.
  for (size_t n = fItems.size(); n-- > 0;) {
    TStructInfoItem* item = fItems[n].get();
    if (item->IsDirectory()) {
      item->FreeFileObject();
      if (TDir* d = item->Dir()) {
        // Contents are cleaned before the folder is judged, so empty nesting collapses in one
        // pass: if A holds only an empty folder B, B goes first and then A has no items left
        // either.
        d->Items().CleanRedundantObjects();
        if (d->Items().Count() == 0) item->FreeDirObject();
      }
    } else {
      item->FreeDirObject();
      if (TFile* f = item->FileInfo()) f->CleanRedundantObjects();
    }
    // A reduced folder keeps its local target (memory only): its modules act
    // on it.
    if (TInst* i = item->Inst(); i && i->SourceFile.empty() && i->TargetPath.empty() && i->Target.empty()) {
      item->FreeInstObject();
    }
    if (TExecModule* m = item->ExecModule(); m && m->Items().Count() == 0) {
      item->FreeExecModuleObject();
    }
    // An item marked DeleteMe stays even without parts.
    if (!item->DeleteMe && !item->FileInfo() && !item->Dir() && !item->Inst() && !item->ExecModule()) {
      Delete(n);
    }
  }
}

void TStructInfoCollection::DeleteInstInformations() {
  for (auto& item : fItems) {
    item->FreeInstObject();
    if (TDir* d = item->Dir()) d->Items().DeleteInstInformations();
  }
}

// Counts items with a file part and adds nothing for folders themselves: one file beside a folder
// with two files and an empty subfolder gives 3.
int32_t TStructInfoCollection::CountOfAllObjects() const {
  int32_t n = 0;
  for (const auto& item : fItems) {
    if (item->FileInfo()) {
      ++n;
    } else if (const TDir* d = item->Dir()) {
      n += d->Items().CountOfAllObjects();
    }
  }
  return n;
}

// The searches below need exactly this order, so a change here must be made there too. Equal names
// keep their relative order.
void TStructInfoCollection::Sort(bool recursive) {
  if (fMainItems) {
    std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
      return CompareTextAscii(static_cast<const TMainStructInfoItem&>(*a).SpecialDir,
                              static_cast<const TMainStructInfoItem&>(*b).SpecialDir) < 0;
    });
  } else {
    std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
      if (a->IsDirectory() != b->IsDirectory()) return a->IsDirectory();
      return CompareTextAscii(a->Name, b->Name) < 0;
    });
  }
  if (recursive) {
    for (auto& item : fItems) {
      if (TDir* d = item->Dir()) d->Items().Sort(true);
    }
  }
}

// Binary search over a list already in Sort order; cmp is negative when the entry belongs before
// the key. On a miss the index is the insertion place: with A, C, E and key D, lo moves to 2, hi
// drops to 2, and D belongs at 2. Among equal entries, whichever is hit first is returned.
template <typename Cmp>
bool TStructInfoCollection::Search(Cmp cmp, size_t& index) const {
  size_t lo = 0, hi = fItems.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const int c = cmp(*fItems[mid]);  // entry against the key
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  index = lo;
  return false;
}

// An item of another type compares as if its SpecialDir were empty.
bool TStructInfoCollection::FindMain(std::u16string_view key, size_t& index) const {
  return Search(
      [&](const TStructInfoItem& e) {
        const auto* m = dynamic_cast<const TMainStructInfoItem*>(&e);
        return CompareTextAscii(m != nullptr ? std::u16string_view(m->SpecialDir) : u"", key);
      },
      index);
}

// A missing folder gets an index no later than the first file: with folders A and C, then file B,
// key D gives 2.
bool TStructInfoCollection::FindDir(std::u16string_view key, size_t& index) const {
  return Search(
      [&](const TStructInfoItem& e) {
        if (!e.IsDirectory()) return 1;  // files come after every folder
        return CompareTextAscii(e.Name, key);
      },
      index);
}

// A missing file gets an index after the last folder, even if its name sorts before theirs.
bool TStructInfoCollection::FindFile(std::u16string_view key, size_t& index) const {
  return Search(
      [&](const TStructInfoItem& e) {
        if (e.IsDirectory()) return -1;  // folders come before every file
        return CompareTextAscii(e.Name, key);
      },
      index);
}

void TStructInfoCollection::SwapItems(TStructInfoCollection& other) {
  fItems.swap(other.fItems);
  // Swapping the vectors moves the items but not their back pointers, and an item's Delete would
  // otherwise search the wrong collection. The item kind flag is not swapped, so both sides must
  // hold the same kind.
  for (auto& i : fItems) i->fCollection = this;
  for (auto& i : other.fItems) i->fCollection = &other;
}

// Members are exchanged one by one, so a field added to the class needs its own line here or it
// stays behind.
void TMainStructInfoCollection::Swap(TMainStructInfoCollection& o) {
  SwapItems(o);
  MainURL.swap(o.MainURL);
  std::swap(HoldLocalRegKey, o.HoldLocalRegKey);
  HoldLocalRegPath.swap(o.HoldLocalRegPath);
  HoldLocalRegReadValue.swap(o.HoldLocalRegReadValue);
  HoldLocalRegWriteValue.swap(o.HoldLocalRegWriteValue);
}

}  // namespace velta::dlcommon
