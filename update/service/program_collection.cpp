/*
 * Holds the program items and runs the steps of a check over one shared tree. Apart from the
 * download step, each step object lives for a single call, so whatever one step leaves for the
 * next has to be in fTree.
 */
#include "update/service/program_collection.h"

#include <algorithm>

#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"

namespace velta::update {

using dlcommon::CompareTextAscii;

// ---- TDLProgramCollection: items ----

TDLProgramCollection::TDLProgramCollection(TCalcStreamCRC* crc, TZlibHandler* zip) : fDownloads(fTree, crc, zip) {
  AllowWindowsFolders = ReadUpdateOptionInteger(kAllowWindowsFoldersValue, 1) != 0;
}

TDLProgramItem* TDLProgramCollection::Add() { return Insert(fItems.size()); }

// An index past the end appends. Items are held by pointer, so the returned address survives later
// insertions, until Clear.
TDLProgramItem* TDLProgramCollection::Insert(size_t index) {
  index = std::min(index, fItems.size());
  fItems.insert(fItems.begin() + static_cast<ptrdiff_t>(index), std::make_unique<TDLProgramItem>());
  return fItems[index].get();
}

// Compares display names, ignoring ASCII case, so an item without a code matches "TDLProgramItem".
bool TDLProgramCollection::Contains(std::u16string_view name) const {
  for (const auto& p : fItems) {
    if (CompareTextAscii(p->DisplayName(), name) == 0) return true;
  }
  return false;
}

bool TDLProgramCollection::CancelReduce() const {
  std::lock_guard lock(fCancelReduceSync);
  return fCancelReduce;
}

void TDLProgramCollection::SetCancelReduce(bool v) {
  std::lock_guard lock(fCancelReduceSync);
  fCancelReduce = v;
}

// ---- the steps ----

int32_t TDLProgramCollection::Merge() { return TDLScriptMerge(fTree, fItems, fCurrentIndex).Merge(); }

int32_t TDLProgramCollection::CountReduce() const { return TDLTreeReduce::CountReduce(fTree); }

bool TDLProgramCollection::Reduce() {
  // A cancel set before this point is forgotten; only one set while the reduction runs counts.
  SetCancelReduce(false);
  // The settings are read once at most, and not at all after SetOSVersionInfo.
  if (!fOSVersionInfoInit) {
    fOSVersionInfo = ConfiguredOSVersion();
    fOSVersionInfoInit = true;
  }
  TDLTreeReduce reduce(
      fTree, fDownloads, fDLCount, [this] { return CancelReduce(); }, IPAddress, AllowWindowsFolders, fOSVersionInfo);
  return reduce.Reduce();
}

bool TDLProgramCollection::CollectFiles() { return TDLFileCollect(fTree, Programs, IPAddress).CollectFiles(); }

bool TDLProgramCollection::PrepareModules() { return TDLFileCollect(fTree, Programs, IPAddress).PrepareModules(); }

}  // namespace velta::update
