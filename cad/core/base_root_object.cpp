/*
 * Copies one view root's state to another and runs the root's step of the render traversal, in
 * which the callback draws under a saved matrix.
 */
#include "cad/core/base_root_object.h"

namespace velta::cad {

void TGLKRMBaseRootClass::AssignRoot(const TGLKRMBaseRootClass& source) {
  TGLKRMSceneObject::Assign(source);
  LocalMatrix = source.LocalMatrix;
  OnRender = source.OnRender;
  for (auto it = source.Lights.rbegin(); it != source.Lights.rend(); ++it) {
    Lights.push_back(std::make_unique<TLightSource>(**it));
  }
}

void TGLKRMBaseRootClass::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren,
                                   const TParentDrawStates& pds) {
  // Without renderSelf the base class draws nothing, and children appear only if the callback
  // draws them.
  if (renderSelf) TGLKRMSceneObject::DoRender(rci, true, renderChildren, pds);
  rci.gl->PushMatrix();
  if (OnRender) OnRender(rci, renderSelf, renderChildren);
  rci.gl->PopMatrix();
}

}  // namespace velta::cad
