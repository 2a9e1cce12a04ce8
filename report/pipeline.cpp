/*
 * Supplies the pipelines that feed a report its field values, one asking callbacks and one holding
 * tables in memory. A missing callback, field or record gives an empty text or a null picture, not
 * an error.
 */
#include "report/pipeline.h"

#include <algorithm>

#include "platform/text.h"

namespace velta::report {

PicturePtr Pipeline::picture(std::u16string_view, int) const { return nullptr; }

// Without a callback the count is 0; the layout still prints one record then.
int CallbackPipeline::recordCount() const { return count ? count() : 0; }

std::u16string CallbackPipeline::value(std::u16string_view field, int record) const {
  return text ? text(field, record) : std::u16string();
}

PicturePtr CallbackPipeline::picture(std::u16string_view field, int record) const {
  return image ? image(field, record) : nullptr;
}

// Setters and readers both fold the name here, which is what makes the lookup ignore case.
std::u16string TablePipeline::Key(std::u16string_view field) {
  std::u16string key(field);
  for (auto& c : key) c = velta::platform::FoldCase(c);
  return key;
}

void TablePipeline::setColumn(std::u16string_view field, std::vector<std::u16string> values) {
  // A column set again under the same folded name replaces the earlier one.
  texts_[Key(field)] = std::move(values);
}

void TablePipeline::setPictures(std::u16string_view field, std::vector<PicturePtr> pictures) {
  pictures_[Key(field)] = std::move(pictures);
}

int TablePipeline::recordCount() const {
  // With columns of 3 and 5 values the count is 5, and records 3 and 4 read empty from the shorter
  // one.
  size_t n = 0;
  for (const auto& [k, v] : texts_) n = std::max(n, v.size());
  for (const auto& [k, v] : pictures_) n = std::max(n, v.size());
  return static_cast<int>(n);
}

std::u16string TablePipeline::value(std::u16string_view field, int record) const {
  const auto it = texts_.find(Key(field));
  if (it == texts_.end() || record < 0 || static_cast<size_t>(record) >= it->second.size()) return {};
  return it->second[static_cast<size_t>(record)];
}

PicturePtr TablePipeline::picture(std::u16string_view field, int record) const {
  const auto it = pictures_.find(Key(field));
  if (it == pictures_.end() || record < 0 || static_cast<size_t>(record) >= it->second.size()) return nullptr;
  return it->second[static_cast<size_t>(record)];
}

}  // namespace velta::report
