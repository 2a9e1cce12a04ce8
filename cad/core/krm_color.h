// Material colours of one polygon face (TGLKRMFaceProperties) made of four
// notifying colours (TGLKRMColor). The palette entries carry one face for
// the front and one for the back; their colour is the emission colour, so
// palette colours show flat when lighting is off.
#pragma once

#include <cstdint>
#include <memory>

#include "cad/core/scene_object.h"
#include "cad/gl/colors.h"

namespace velta::cad {

// An object that notifies its owner chain and its own change event.
class TGLUpdateAbleObject : public CadObject {
 public:
  explicit TGLUpdateAbleObject(CadObject* owner) : FOwner(owner) {}
  CadObject* Owner() const { return FOwner; }
  TNotifyEvent OnNotifyChange;
  // Passes the change to an updateable owner, then fires OnNotifyChange.
  virtual void NotifyChange(CadObject* sender);

 protected:
  CadObject* FOwner;
};

class TGLKRMColor : public TGLUpdateAbleObject {
 public:
  explicit TGLKRMColor(CadObject* owner) : TGLUpdateAbleObject(owner) {}
  TGLKRMColor(CadObject* owner, const gl::Color4f& color, TNotifyEvent change_event);

  const gl::Color4f& Color() const { return FColor; }
  const gl::Color4f& DefaultColor() const { return FColor; }
  void SetColor(const gl::Color4f& c);
  // Sets the four components without notification.
  void Initialize(const gl::Color4f& c) { FColor = c; }
  gl::WinColor AsWinColor() const { return gl::ColorToWin(FColor); }
  void SetAsWinColor(gl::WinColor c);
  // As SetAsWinColor, without notification.
  void SetZQColor(gl::WinColor c) { FColor = gl::WinToColor(c, 1.0f); }
  // Component 0..3 (red, green, blue, alpha); notifies only on a change.
  float Component(int index) const;
  void SetComponent(int index, float value);
  void SetRed(float v) { SetComponent(0, v); }
  void SetGreen(float v) { SetComponent(1, v); }
  void SetBlue(float v) { SetComponent(2, v); }
  void SetAlpha(float v) { SetComponent(3, v); }
  const float* AsAddress() const { return FColor.data(); }
  void Assign(const TGLKRMColor& source);
  // Only with an owner: a scene-object owner's structure is marked changed
  // first, then the owner chain and the change event are told.
  void NotifyChange(CadObject* sender) override;

 private:
  gl::Color4f FColor{0, 0, 0, 1};
};

class TGLKRMFaceProperties : public TGLUpdateAbleObject {
 public:
  explicit TGLKRMFaceProperties(CadObject* owner);

  TGLKRMColor& Ambient() { return *FAmbient; }
  TGLKRMColor& Diffuse() { return *FDiffuse; }
  TGLKRMColor& Specular() { return *FSpecular; }
  TGLKRMColor& Emission() { return *FEmission; }
  const TGLKRMColor& Ambient() const { return *FAmbient; }
  const TGLKRMColor& Diffuse() const { return *FDiffuse; }
  const TGLKRMColor& Specular() const { return *FSpecular; }
  const TGLKRMColor& Emission() const { return *FEmission; }
  // The setters take the given colour object in place of the owned one.
  void SetAmbient(std::unique_ptr<TGLKRMColor> c);
  void SetDiffuse(std::unique_ptr<TGLKRMColor> c);
  void SetSpecular(std::unique_ptr<TGLKRMColor> c);
  void SetEmission(std::unique_ptr<TGLKRMColor> c);
  gl::PolygonMode PolygonMode() const { return FPolygonMode; }
  void SetPolygonMode(gl::PolygonMode m);
  uint8_t Shininess() const { return FShininess; }
  // 0..128; larger values are stored as 128.
  void SetShininess(uint8_t s);

  // Hands the colours and the shininess to the state cache for the face.
  void Apply(TRenderContextInfo& rci, gl::Face face) const;
  gl::MaterialState State() const;
  // From another face only; null changes nothing.
  void Assign(const TGLKRMFaceProperties* source);
  // Emission from a packed colour, without notification.
  void ZQSetColor(gl::WinColor c) { FEmission->SetZQColor(c); }

 private:
  std::unique_ptr<TGLKRMColor> FAmbient, FDiffuse, FSpecular, FEmission;
  gl::PolygonMode FPolygonMode = gl::PolygonMode::Fill;
  uint8_t FShininess = 0;
};

}  // namespace velta::cad
