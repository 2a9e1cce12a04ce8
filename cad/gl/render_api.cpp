/*
 * Keeps a context's set of live list handles in step with the owner pointer in each handle, so
 * that whichever is destroyed first leaves no dangling pointer in the other.
 */
#include "cad/gl/render_api.h"

namespace velta::cad::gl {

RenderApi::~RenderApi() {
  for (ListHandle* h : handles_) {
    h->owner_ = nullptr;
    h->name_ = 0;
  }
}

void RenderApi::FlushPendingDeletes() {
  std::vector<uint32_t> names;
  // Swapping empties the member first, so a name queued during the loop waits for the next flush
  // and cannot disturb the iteration.
  names.swap(pending_deletes_);
  for (uint32_t n : names) DeleteList(n);
}

uint32_t ListHandle::AllocateHandle(RenderApi& context) {
  if (owner_ == &context && name_ != 0) return name_;
  DestroyHandle();
  const uint32_t name = context.GenList();
  if (name == 0) return 0;
  owner_ = &context;
  name_ = name;
  context.handles_.insert(this);
  return name_;
}

void ListHandle::DestroyHandle() {
  if (owner_ != nullptr) {
    owner_->handles_.erase(this);
    if (name_ != 0) owner_->pending_deletes_.push_back(name_);
  }
  owner_ = nullptr;
  name_ = 0;
}

}  // namespace velta::cad::gl
