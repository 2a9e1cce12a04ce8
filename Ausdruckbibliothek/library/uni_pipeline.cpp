/*
 * Serves report fields out of a private copy of a section object. SetUniObject makes the copy and
 * maps each folded field name to its child, and value and picture then look the child up by field
 * and read the property whose id is the record. Pictures pass through two stores, one per pipeline
 * by child and record, and one shared by the whole process by content. Constructor and destructor
 * keep the registry's live count, from which new pipelines take their number.
 */
#include "Ausdruckbibliothek/library/uni_pipeline.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>

#include "objectstore/kinds.h"
#include "objectstore/structured.h"
#include "objectstore/universal_list.h"
#include "platform/keyed_hash.h"
#include "platform/text.h"
#include "report/picture.h"

namespace velta::print {

namespace {
// Folds one UTF-16 unit at a time. Stored keys and requested names both pass through here, so they
// match whatever their case.
std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = platform::FoldCase(c);
  return out;
}
}  // namespace

namespace {

// Pictures read before, by content: a report is rebuilt from the same
// formula pictures (and, for the same design, the same drawings) every time,
// and reading a picture means decoding it. Bounded by the bytes it holds;
// found by the keyed hash of the content (pictures come from files).
constexpr size_t kKeptPictureBytes = 16u << 20;
// The byte count is the sum of the data sizes in the map, so the two must change together.
struct KeptPictures {
  std::unordered_multimap<size_t, report::PicturePtr> byHash;
  size_t bytes = 0;
};
KeptPictures& Kept() {
  static KeptPictures kept;
  return kept;
}

}  // namespace

report::PicturePtr ReportPicture(const store::TPicture* picture) {
  if (!picture || picture->Empty()) return nullptr;
  const std::string_view bytes(reinterpret_cast<const char*>(picture->data.data()), picture->data.size());
  const size_t hash = static_cast<size_t>(platform::KeyedHash(bytes));
  KeptPictures& kept = Kept();
  const auto [lo, hi] = kept.byHash.equal_range(hash);
  // Different contents can share a hash, so only equal bytes count as a match.
  for (auto it = lo; it != hi; ++it)
    if (it->second->data == picture->data) return it->second;
  report::PicturePtr read;
  try {
    // Checked and measured; the library lays the report out and never
    // draws it, so the decoded picture is not kept.
    read = report::PictureFromData(picture->data, nullptr, false);
  } catch (const std::exception&) {
    return nullptr;
  }
  // The store is emptied as a whole, not entry by entry: with 12 MiB held, a 5 MiB picture would
  // make 17, over the 16 allowed, so afterwards only the new one is held.
  if (kept.bytes + read->data.size() > kKeptPictureBytes) {
    kept.byHash.clear();
    kept.bytes = 0;
  }
  if (read->data.size() <= kKeptPictureBytes) {
    kept.byHash.emplace(hash, read);
    kept.bytes += read->data.size();
  }
  return read;
}

TUniPipeline::TUniPipeline(TUniPipelineRegistry& registry) : registry_(registry) {
  // The count is read before it is raised: with two pipelines alive the new one is DynPipe2. The
  // registry must outlive the pipeline, whose destructor lowers the count through the reference.
  const std::string n = "DynPipe" + std::to_string(registry_.live_);
  name_.assign(n.begin(), n.end());
  ++registry_.live_;
}

TUniPipeline::~TUniPipeline() { --registry_.live_; }

std::u16string TUniPipeline::GetFieldName(std::u16string_view component_name) const {
  return name_ + u"_" + std::u16string(component_name);
}

void TUniPipeline::SetUniObject(const store::TUniversalObject& section) {
  // Both containers hold raw pointers into the old copy, so they are emptied before it is
  // replaced. The count stays 0 until Assign has succeeded.
  aliases_.clear();
  pictures_.clear();
  record_count_ = 0;
  uni_object_ = std::make_unique<store::TUniversalObject>();
  uni_object_->Assign(section, true, true, 0);
  record_count_ = 1;
  const store::TUniversalList* children = uni_object_->ChildList();
  if (!children) return;
  for (int32_t i = 0; i < children->Count(); ++i) {
    const store::TUniversalObject* child = children->At(i);
    const store::TPropertyList_Short* props = child->ShortProps();
    if (!props || props->Count() == 0) continue;
    const store::TPropertyObject_Short* marker = store::FindShortProp(child, -1);
    if (!marker) continue;
    const std::u16string key = Fold(GetFieldName(child->Name()));
    // Duplicates are ignored: the first child of a name holds the field.
    if (std::none_of(aliases_.begin(), aliases_.end(), [&](const auto& a) { return a.first == key; }))
      aliases_.emplace_back(key, child);
    // One property is the marker: a child with four properties gives three records.
    record_count_ = std::max(record_count_, props->Count() - 1);
  }
}

std::vector<std::u16string> TUniPipeline::FieldNames() const {
  std::vector<std::u16string> out;
  if (!uni_object_ || !uni_object_->ChildList()) return out;
  // The child's own name is used because the key has lost its original case.
  for (const auto& [key, child] : aliases_) out.push_back(GetFieldName(child->Name()));
  return out;
}

const store::TUniversalObject* TUniPipeline::Child(std::u16string_view field) const {
  const std::u16string key = Fold(field);
  for (const auto& [k, child] : aliases_)
    if (k == key) return child;
  return nullptr;
}

std::u16string TUniPipeline::value(std::u16string_view field, int record) const {
  const store::TUniversalObject* child = Child(field);
  if (!child) return {};
  const store::TPropertyObject_Short* p = store::FindShortProp(child, record);
  // The kind is checked first because the cast below relies on it.
  if (!p || p->PropertyKind() != store::pkText) return {};
  return static_cast<const store::TPr_Text_Short*>(p)->Value_Text();
}

report::PicturePtr TUniPipeline::picture(std::u16string_view field, int record) const {
  const store::TUniversalObject* child = Child(field);
  if (!child) return nullptr;
  const auto key = std::make_pair(child, record);
  if (const auto it = pictures_.find(key); it != pictures_.end()) return it->second;
  const store::TPropertyObject_Short* p = store::FindShortProp(child, record);
  report::PicturePtr out;
  if (p && p->PropertyKind() == store::pkImage)
    out = ReportPicture(static_cast<const store::TPr_Image_Short*>(p)->Value_Image());
  // A null result is stored too, so a missing or undecodable picture is tried once per child and
  // record.
  pictures_.emplace(key, out);
  return out;
}

std::shared_ptr<TUniPipeline> TUniPipelineRegistry::Create() {
  auto p = std::make_shared<TUniPipeline>(*this);
  pipelines_.push_back(p);
  return p;
}

// A pipeline still held elsewhere outlives this call and stays in the live count.
void TUniPipelineRegistry::FreeAll() {
  while (!pipelines_.empty()) pipelines_.pop_back();
}

}  // namespace velta::print
