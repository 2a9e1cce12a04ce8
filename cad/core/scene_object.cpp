/*
 * Draws an object by running BuildList directly or by calling a display list that GetHandle
 * compiles from the same BuildList. The ocStructure flag links the two ends: StructureChanged sets
 * it, and a successful compile clears it.
 */
#include "cad/core/scene_object.h"

#include <stdexcept>
#include <string>

namespace velta::cad {

TGLKRMSceneObject::TGLKRMSceneObject() = default;
TGLKRMSceneObject::~TGLKRMSceneObject() = default;

void TGLKRMSceneObject::Assign(const TGLKRMSceneObject&) {
  DestroyHandle();
  FChanges = ocStructure;
}

uint32_t TGLKRMSceneObject::GetHandle(TRenderContextInfo& rci) {
  gl::RenderApi& api = *rci.gl;
  // A list is only valid in the context it was made in, so a different context also forces a new
  // one.
  if (FListHandle.Handle() != 0 && FListHandle.Context() == &api && (FChanges & ocStructure) == 0) {
    return FListHandle.Handle();
  }
  const uint32_t name = FListHandle.AllocateHandle(api);
  if (name == 0) throw std::logic_error(std::string("Handle=0 for ") + ClassName());
  api.NewList(name);
  try {
    // The list is replayed by later calls, so it cannot depend on the caller's pds; it is compiled
    // as not chosen.
    BuildList(rci, TParentDrawStates{false});
  } catch (...) {
    // Closes the open list before the exception goes on. ocStructure stays set, so the next call
    // compiles again.
    api.EndList();
    throw;
  }
  api.EndList();
  FChanges = static_cast<uint8_t>(FChanges & ~ocStructure);
  return name;
}

void TGLKRMSceneObject::BuildList(TRenderContextInfo&, const TParentDrawStates&) {}

void TGLKRMSceneObject::DoRender(TRenderContextInfo& rci, bool renderSelf, bool, const TParentDrawStates& pds) {
  if (!renderSelf) return;
  if ((FObjectStyle & osDirectDraw) || rci.gl->SingleFrame()) {
    BuildList(rci, pds);
  } else {
    rci.gl->CallList(GetHandle(rci));
  }
}

void TGLKRMSceneObject::NotifyChange(CadObject*) {}

void TGLKRMSceneObject::DestroyHandle() { FListHandle.DestroyHandle(); }

void TGLKRMSceneObject::StructureChanged() {
  if (FChanges & ocStructure) return;
  FChanges |= ocStructure;
  NotifyChange(this);
}

void TGLKRMSceneObject::Render(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  if (FObjectStyle & osIgnoreDepthBuffer) {
    api.Disable(gl::Cap::DepthTest);
    try {
      DoRender(rci, true, true, pds);
    } catch (...) {
      api.Enable(gl::Cap::DepthTest);
      api.PopMatrix();
      throw;
    }
    api.Enable(gl::Cap::DepthTest);
  } else {
    DoRender(rci, true, true, pds);
  }
  api.PopMatrix();
}

}  // namespace velta::cad
