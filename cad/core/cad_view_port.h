// What entities and the document need of a view: the window position of a
// CAD point and the size of the GL area. The Qt view widget implements it,
// and so does the headless view of tests and pictures.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/types.h"

namespace velta::cad {

class CadViewPort {
 public:
  virtual ~CadViewPort() = default;
  // Window pixel of a CAD point through the matrix (null: the view's current
  // coordinate system), y counted from the top.
  virtual geo::ScreenPoint CAD_to_Screen(const geo::TPoint3D& p, const geo::Matrix* m) const = 0;
  virtual int ViewerWidth() const = 0;
  virtual int ViewerHeight() const = 0;
  // The eye's position and viewing direction in world coordinates; false
  // when the view cannot tell.
  virtual bool EyePosition(geo::TPoint3D& /*position*/, geo::TPoint3D& /*direction*/) const { return false; }
};

// A node of the document's object tree (floor 100, group 101, construction
// 102), as the entity lists see the node that owns them.
class CadTreeNode {
 public:
  virtual ~CadTreeNode() = default;
  virtual int32_t NodeID() const = 0;
  virtual int32_t NodeTypID() const = 0;
  virtual bool NodeVisible() const = 0;
  // The node that owns the list this node is in (a construction's group, a
  // group's floor), or null.
  virtual CadTreeNode* OwnerNode() const = 0;
  // Marks the node's data changed.
  virtual void MarkChanged() = 0;
};

// Questions the library asks the user (warnings with OK, yes/no choices).
// The library shows nothing itself; the program or a test injects this.
class CadPrompt {
 public:
  virtual ~CadPrompt() = default;
  virtual void Warn(const std::u16string& text) = 0;
  virtual bool Confirm(const std::u16string& text) = 0;
};

}  // namespace velta::cad
