/*
 * Ties a light entity to the OpenGL light source it owns. The entity's own values are the master
 * copy: a setter changes them, then pushes the whole set into the source, which the view holds
 * only by plain pointer. Listeners of the entity are told after the source is up to date. AddLight
 * is the way in for a list and hands the finished entity over to it.
 */
#include "cad/document/light_entity.h"

#include "cad/core/cad_view.h"
#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

namespace {
// Works on a copy, so the caller's arguments stay as they were; extrusion, thickness and kind are
// overridden whatever was passed.
TEntityArgs LightArgs(TEntityArgs a) {
  a.Extrusion = {0, 0, 1};
  a.Thickness = 0;
  a.EntityKind = ekLight;
  return a;
}
}  // namespace

TLight_::TLight_(const TEntityArgs& a, const geo::TPoint3D& p1, const TLightValues& values)
    : TCAD_Entity(LightArgs(a)), FV(values), FP1(p1), FLightSource(std::make_unique<TGLLightSource>()) {
  // Without a document, or with a current view of another type, the light exists but is attached
  // to no view.
  if (TCAD_DocumentBase* doc = Document()) {
    if (auto* view = dynamic_cast<TCadViewCore*>(doc->CurrentView())) view->AddLightSource(FLightSource.get());
  }
  // The source was made with its own defaults, so the values are copied once here.
  NotifyChangeL();
}

// The light source detaches itself from its view as it goes.
TLight_::~TLight_() = default;

void TLight_::NotifyChangeL() {
  TGLLightSource& l = *FLightSource;
  l.Shining = FV.Shining;
  l.Visible = Visibility();
  const geo::AffineVectorF p = geo::Point3DToAffineVector(FP1);
  if (l.Position != p) l.Position = p;
  l.LinearAttenuation = FV.LinearAttenuation;
  l.QuadraticAttenuation = FV.QuadraticAttenuation;
  l.SpotCutOff = FV.SpotCutOff;
  l.SpotExponent = FV.SpotExponent;
  l.ConstAttenuation = FV.ConstAttenuation;
  l.Specular = gl::WinToColor(FV.Specular);
  l.Diffuse = gl::WinToColor(FV.Diffuse);
  l.Ambient = gl::WinToColor(FV.Ambient);
  l.LightStyle = FV.LightStyle;
  l.SpotDirection = geo::Point3DToAffineVector(FV.SpotDirection);
  // Counts up on each copy, even if no value differs.
  ++l.Changes;
}

void TLight_::Changed() {
  NotifyChangeL();
  NotifyEntityDataChange(this);
}

// Setting an equal value returns early: SpotCutOff 180 set to 180 again copies nothing and
// notifies nobody.
#define VELTA_LIGHT_SETTER(Name, Type) \
  void TLight_::Set##Name(Type v) {    \
    if (FV.Name == v) return;          \
    FV.Name = v;                       \
    Changed();                         \
  }
VELTA_LIGHT_SETTER(Shining, bool)
VELTA_LIGHT_SETTER(LinearAttenuation, float)
VELTA_LIGHT_SETTER(QuadraticAttenuation, float)
VELTA_LIGHT_SETTER(SpotCutOff, float)
VELTA_LIGHT_SETTER(SpotExponent, float)
VELTA_LIGHT_SETTER(ConstAttenuation, float)
VELTA_LIGHT_SETTER(Specular, gl::WinColor)
VELTA_LIGHT_SETTER(Diffuse, gl::WinColor)
VELTA_LIGHT_SETTER(Ambient, gl::WinColor)
VELTA_LIGHT_SETTER(LightStyle, TLightStyle)
#undef VELTA_LIGHT_SETTER

void TLight_::SetSpotDirection(const geo::TPoint3D& v) {
  if (geo::PointsEqual(v, FV.SpotDirection, 1e-10)) return;
  FV.SpotDirection = v;
  Changed();
}

void TLight_::SetP1(const geo::TPoint3D& v) {
  if (geo::PointsEqual(v, FP1, 1e-10)) return;
  FP1 = v;
  // The source gets the new position before either notification goes out.
  NotifyChangeL();
  NotifyChange(this);
  NotifyEntityDataChange(this);
}

void TLight_::AssignEntity(const TCAD_Entity& source) {
  TCAD_Entity::AssignEntity(source);
  if (const auto* l = dynamic_cast<const TLight_*>(&source)) {
    FV = l->FV;
    FP1 = l->FP1;
  }
}

// The light stays where it is when the drawing moves.
void TLight_::Move_(const geo::TPoint3D& d) { TCAD_Entity::Move_(d); }

TLight_* AddLight(TCAD_EntityList& list, const geo::TPoint3D& p1, const TLightValues& values) {
  TEntityArgs a;
  list.GetCurrentIndexValues(a.ColIndex, a.LayerID, a.LinetypeID, a.Entityhandle);
  // Must be set before construction, because the constructor looks for the document's view.
  a.ParentEntityList = &list;
  auto light = std::make_unique<TLight_>(a, p1, values);
  // Taken before the move empties the unique_ptr; the list owns the light afterwards.
  TLight_* p = light.get();
  if (!list.AddEntity(std::move(light))) return nullptr;
  return p;
}

}  // namespace velta::cad
