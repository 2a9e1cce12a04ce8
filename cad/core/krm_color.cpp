/*
 * Holds the material colours of a polygon face and reports their changes up the owner chain. A
 * setter stores its value, then NotifyChange tells the owning face, which tells its own owner in
 * turn. Initialize bypasses this path, so the face constructor and Assign can fill the colours
 * silently. State packs the colours and the shininess for Apply to hand on.
 */
#include "cad/core/krm_color.h"

#include <algorithm>

namespace velta::cad {

// The sender is ignored: the object passes itself on, so an owner sees its direct child. The climb
// ends at the first owner that is not a TGLUpdateAbleObject.
void TGLUpdateAbleObject::NotifyChange(CadObject*) {
  if (auto* owner = dynamic_cast<TGLUpdateAbleObject*>(FOwner)) owner->NotifyChange(this);
  if (OnNotifyChange) OnNotifyChange(this);
}

TGLKRMColor::TGLKRMColor(CadObject* owner, const gl::Color4f& color, TNotifyEvent change_event)
    : TGLUpdateAbleObject(owner), FColor(color) {
  OnNotifyChange = std::move(change_event);
}

void TGLKRMColor::SetColor(const gl::Color4f& c) {
  FColor = c;
  NotifyChange(this);
}

void TGLKRMColor::SetAsWinColor(gl::WinColor c) {
  FColor = gl::WinToColor(c, 1.0f);
  NotifyChange(this);
}

float TGLKRMColor::Component(int index) const {
  switch (index) {
    case 0: return FColor.r;
    case 1: return FColor.g;
    case 2: return FColor.b;
    default: return FColor.a;
  }
}

void TGLKRMColor::SetComponent(int index, float value) {
  // An index outside 0 to 2 means alpha, as in Component.
  float* c = index == 0 ? &FColor.r : index == 1 ? &FColor.g : index == 2 ? &FColor.b : &FColor.a;
  if (*c == value) return;
  *c = value;
  NotifyChange(this);
}

void TGLKRMColor::Assign(const TGLKRMColor& source) {
  FColor = source.FColor;
  NotifyChange(this);
}

void TGLKRMColor::NotifyChange(CadObject* sender) {
  // Without an owner even the colour's own event stays silent, since the base method that fires it
  // is not reached.
  if (FOwner == nullptr) return;
  if (auto* scene = dynamic_cast<TGLKRMSceneObject*>(FOwner)) scene->StructureChanged();
  TGLUpdateAbleObject::NotifyChange(sender);
}

TGLKRMFaceProperties::TGLKRMFaceProperties(CadObject* owner)
    : TGLUpdateAbleObject(owner),
      FAmbient(std::make_unique<TGLKRMColor>(this)),
      FDiffuse(std::make_unique<TGLKRMColor>(this)),
      FSpecular(std::make_unique<TGLKRMColor>(this)),
      FEmission(std::make_unique<TGLKRMColor>(this)) {
  FAmbient->Initialize({0.2f, 0.2f, 0.2f, 1});
  FDiffuse->Initialize({0.8f, 0.8f, 0.8f, 1});
  FSpecular->Initialize({0, 0, 0, 1});
  FEmission->Initialize({0, 0, 0, 1});
}

// Null keeps the present colour but still notifies. Build a given colour with this face as its
// owner: the owner is set at construction and decides where later changes go.
void TGLKRMFaceProperties::SetAmbient(std::unique_ptr<TGLKRMColor> c) {
  if (c) FAmbient = std::move(c);
  NotifyChange(this);
}
void TGLKRMFaceProperties::SetDiffuse(std::unique_ptr<TGLKRMColor> c) {
  if (c) FDiffuse = std::move(c);
  NotifyChange(this);
}
void TGLKRMFaceProperties::SetSpecular(std::unique_ptr<TGLKRMColor> c) {
  if (c) FSpecular = std::move(c);
  NotifyChange(this);
}
void TGLKRMFaceProperties::SetEmission(std::unique_ptr<TGLKRMColor> c) {
  if (c) FEmission = std::move(c);
  NotifyChange(this);
}
void TGLKRMFaceProperties::SetPolygonMode(gl::PolygonMode m) {
  FPolygonMode = m;
  NotifyChange(this);
}
void TGLKRMFaceProperties::SetShininess(uint8_t s) {
  FShininess = std::min<uint8_t>(s, 128);
  NotifyChange(this);
}

gl::MaterialState TGLKRMFaceProperties::State() const {
  return {FEmission->Color(), FAmbient->Color(), FDiffuse->Color(), FSpecular->Color(), static_cast<float>(FShininess)};
}

void TGLKRMFaceProperties::Apply(TRenderContextInfo& rci, gl::Face face) const { rci.gl->SetMaterial(face, State()); }

void TGLKRMFaceProperties::Assign(const TGLKRMFaceProperties* source) {
  if (source == nullptr) return;
  // Values go into the existing colour objects, so their owners and events stay, and one
  // notification covers the whole copy.
  FAmbient->Initialize(source->FAmbient->Color());
  FDiffuse->Initialize(source->FDiffuse->Color());
  FSpecular->Initialize(source->FSpecular->Color());
  FEmission->Initialize(source->FEmission->Color());
  FShininess = source->FShininess;
  FPolygonMode = source->FPolygonMode;
  NotifyChange(this);
}

}  // namespace velta::cad
