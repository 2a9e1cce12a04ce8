// The data pipeline of one placed section: it answers the report engine's
// requests for a field's value in a record straight from its own copy of the
// section object, without building rows.
//
// A field is a child of the section object with a type marker at short
// property -1 (text or picture); its value in record r is its short property
// with id r. The pipeline has as many records as its longest field has
// values, at least one. Fields are named "<pipeline>_<child name>", the
// pipeline "DynPipe<n>" with n the number of pipelines alive when it was made,
// so every report numbers its pipelines from "DynPipe0".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objectstore/universal_object.h"
#include "report/pipeline.h"

namespace velta::print {

class TUniPipelineRegistry;

class TUniPipeline : public report::Pipeline {
 public:
  explicit TUniPipeline(TUniPipelineRegistry& registry);
  ~TUniPipeline() override;
  TUniPipeline(const TUniPipeline&) = delete;
  TUniPipeline& operator=(const TUniPipeline&) = delete;

  const std::u16string& Name() const { return name_; }
  std::u16string GetFieldName(std::u16string_view component_name) const;
  // Builds the pipeline over a deep copy of the section object.
  void SetUniObject(const store::TUniversalObject& section);
  const store::TUniversalObject* UniObject() const { return uni_object_.get(); }
  // Field names (as GetFieldName gives them) in the order of the children.
  std::vector<std::u16string> FieldNames() const;

  int recordCount() const override { return record_count_; }
  std::u16string value(std::u16string_view field, int record) const override;
  report::PicturePtr picture(std::u16string_view field, int record) const override;

 private:
  const store::TUniversalObject* Child(std::u16string_view field) const;
  TUniPipelineRegistry& registry_;
  std::u16string name_;
  std::unique_ptr<store::TUniversalObject> uni_object_;
  std::vector<std::pair<std::u16string, const store::TUniversalObject*>> aliases_;  // folded name -> child
  int record_count_ = 1;
  mutable std::map<std::pair<const store::TUniversalObject*, int>, report::PicturePtr> pictures_;
};

// The library's live pipelines. The counter of live pipelines gives the next
// pipeline's number; FreeAll frees them, the last made first.
class TUniPipelineRegistry {
 public:
  std::shared_ptr<TUniPipeline> Create();
  void FreeAll();
  int LiveCount() const { return live_; }

 private:
  friend class TUniPipeline;
  std::vector<std::shared_ptr<TUniPipeline>> pipelines_;
  int live_ = 0;
};

// A stored picture as the report engine's picture; nullptr when it is empty
// or does not decode. Pictures of the same bytes as one read before (in
// this or an earlier report) are that same picture, read once.
report::PicturePtr ReportPicture(const store::TPicture* picture);

}  // namespace velta::print
