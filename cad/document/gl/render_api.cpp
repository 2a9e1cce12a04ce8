/*
 * Ties list names to the context that made them, so that a handle and its context can go away in
 * either order.
 */
#include "cad/document/gl/render_api.h"

namespace velta::cad::gl {

RenderApi::~RenderApi() {
  for (ListHandle* h : handles_) {
    h->owner_ = nullptr;
    h->name_ = 0;
  }
}

uint32_t ListHandle::AllocateHandle(RenderApi& context) {
  if (owner_ == &context && name_ != 0) return name_;
  // A name held from another context is deleted there before a new one is requested here.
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
    if (name_ != 0) owner_->DeleteList(name_);
  }
  owner_ = nullptr;
  name_ = 0;
}

}  // namespace velta::cad::gl
