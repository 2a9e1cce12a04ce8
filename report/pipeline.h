// Data pipelines: a report's data components ask its pipeline for the value
// or the picture of a field in the current record. Records are asked for in
// any order and more than once (a two-pass report lays out twice).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "report/picture.h"

namespace velta::report {

class Pipeline {
 public:
  virtual ~Pipeline() = default;
  virtual int recordCount() const = 0;
  // Empty when the field or the record has no value.
  virtual std::u16string value(std::u16string_view field, int record) const = 0;
  virtual PicturePtr picture(std::u16string_view field, int record) const;
};

// A pipeline that asks callbacks for everything (just in time).
class CallbackPipeline : public Pipeline {
 public:
  std::function<int()> count;
  std::function<std::u16string(std::u16string_view field, int record)> text;
  std::function<PicturePtr(std::u16string_view field, int record)> image;

  int recordCount() const override;
  std::u16string value(std::u16string_view field, int record) const override;
  PicturePtr picture(std::u16string_view field, int record) const override;
};

// Columns of values by field name (case ignored); the record count is the
// length of the longest column.
class TablePipeline : public Pipeline {
 public:
  void setColumn(std::u16string_view field, std::vector<std::u16string> values);
  void setPictures(std::u16string_view field, std::vector<PicturePtr> pictures);

  int recordCount() const override;
  std::u16string value(std::u16string_view field, int record) const override;
  PicturePtr picture(std::u16string_view field, int record) const override;

 private:
  static std::u16string Key(std::u16string_view field);
  std::map<std::u16string, std::vector<std::u16string>> texts_;
  std::map<std::u16string, std::vector<PicturePtr>> pictures_;
};

}  // namespace velta::report
