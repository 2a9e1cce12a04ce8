// The scene-object layer on which everything drawable of the CAD library
// rests. A scene object is drawn by its owner (an entity list, the object
// tree) inside the view's render callback: either directly (BuildList every
// frame) or through a display list compiled on demand and kept until its
// structure changes; on a canvas for a single frame always directly.
#pragma once

#include <cstdint>
#include <functional>

#include "cad/gl/render_context.h"

namespace velta::cad {

using gl::TRenderContextInfo;

// Common root of the objects that take part in change notifications, so a
// receiver can tell what kind of object sent one.
class CadObject {
 public:
  virtual ~CadObject() = default;
};
using TNotifyEvent = std::function<void(CadObject* sender)>;

// Handed down every render call: true while an object is drawn as part of
// something chosen.
struct TParentDrawStates {
  bool ParentChoosed = false;
};

// Object styles (one bit each).
enum TGLObjectStyle : uint8_t {
  osDirectDraw = 1,
  osIgnoreDepthBuffer = 2,
  osNoVisibilityCulling = 4,
  osBuiltStage = 8
};
// Change flags; only ocStructure (the display list must be compiled again)
// is used here.
enum TObjectChange : uint8_t { ocTransformation = 1, ocAbsoluteMatrix = 2, ocInvAbsoluteMatrix = 4, ocStructure = 8 };

class TGLKRMSceneObject : public CadObject {
 public:
  TGLKRMSceneObject();
  ~TGLKRMSceneObject() override;
  TGLKRMSceneObject(const TGLKRMSceneObject&) = delete;
  TGLKRMSceneObject& operator=(const TGLKRMSceneObject&) = delete;

  uint8_t ObjectStyle() const { return FObjectStyle; }
  void SetObjectStyle(uint8_t s) { FObjectStyle = s; }
  uint8_t Changes() const { return FChanges; }
  int32_t UpdateCount() const { return FUpdateCount; }
  const gl::ListHandle& ListHandle() const { return FListHandle; }

  // Releases the display list and marks the structure changed; nothing else
  // is copied at this level.
  virtual void Assign(const TGLKRMSceneObject& source);
  // The compiled display list (compiled now when missing or outdated).
  // Raises std::logic_error "Handle=0 for <class>" when no name can be had.
  virtual uint32_t GetHandle(TRenderContextInfo& rci);
  virtual void BeginUpdate() { ++FUpdateCount; }
  virtual void EndUpdate() { --FUpdateCount; }
  virtual void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds);
  virtual void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds);
  virtual void NotifyChange(CadObject* sender);
  virtual void DestroyHandle();
  // Adds ocStructure and notifies once, unless it is set already.
  virtual void StructureChanged();
  // Draws the object: matrix push, the depth test off for
  // osIgnoreDepthBuffer, DoRender, pop.
  void Render(TRenderContextInfo& rci, const TParentDrawStates& pds);
  // Name of the class for messages.
  virtual const char* ClassName() const { return "TGLKRMSceneObject"; }

 protected:
  uint8_t FObjectStyle = osDirectDraw;
  uint8_t FChanges = ocTransformation | ocAbsoluteMatrix | ocInvAbsoluteMatrix | ocStructure;
  int32_t FUpdateCount = 0;
  gl::ListHandle FListHandle;
};

}  // namespace velta::cad
