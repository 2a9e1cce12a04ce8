// The last frame of a view, kept so that a frame in which nothing changed
// is copied instead of drawn again. Software OpenGL spends most of a frame
// rasterising the drawing; a view is asked to paint far more often than its
// drawing or camera change (a hint shown over it, the mouse resting on it,
// a window uncovered).
//
// The cache keeps the colour and the depth of the drawing in a framebuffer
// of its own in the view's context, together with a key of everything the
// drawing depends on: the drawing's revision (every change notification of
// an entity, an entity list or the object tree counts it up), the pick
// settings and selection, the header variables, the tables, the materials,
// the camera, the drawing's orientation, the viewport, the lights, the
// background and the buffer defaults. A frame whose key equals the kept one
// copies the kept colour and depth into the target; the arcball and the
// tools' guides are drawn on top in every frame, as they follow the mouse.
// A program that changes the drawing behind the library's back (a field
// without a setter) calls Invalidate.
//
// A multisampled target (the program's views have 4 samples) is kept with
// its samples: the copied frame resolves to the drawn one.
//
// The cache stands aside (the frame is drawn as without it) for a context
// without framebuffer objects, a target whose formats a copy cannot take, a document
// with a before-render hook (whose drawing the key cannot see), and after a
// copy failed once.
#pragma once

#include <cstdint>

namespace velta::cad {

class TFrameCache {
 public:
  TFrameCache() = default;
  // The framebuffer dies with its context; Release frees it earlier.
  ~TFrameCache() = default;
  TFrameCache(const TFrameCache&) = delete;
  TFrameCache& operator=(const TFrameCache&) = delete;

  // The next frame is drawn, whatever its key.
  void Invalidate() { FValid = false; }
  // Frees the framebuffer; the context that made it must be current.
  void Release();

  // Whether the last frame was copied from the cache.
  bool LastFrameCopied() const { return FLastCopied; }
  uint64_t FramesCopied() const { return FCopied; }
  uint64_t FramesDrawn() const { return FDrawn; }
  // False once a copy failed in this context (the cache then stands aside).
  bool Usable() const { return !FBroken; }

  // --- used by RenderFrame ---
  // Whether the current draw framebuffer can take copies of the size.
  bool Prepare(int width, int height);
  // Whether the kept frame has this key.
  bool Holds(uint64_t key) const { return FValid && FKey == key; }
  // Copies the kept frame into the target framebuffer (current binding when
  // Prepare ran); false when the copy failed.
  bool CopyToTarget();
  // Keeps the target's frame under the key; false when the copy failed.
  bool Keep(uint64_t key);

 private:
  bool Blit(uint32_t from, uint32_t to);

  uint32_t FFramebuffer = 0, FColor = 0, FDepth = 0;
  int FWidth = 0, FHeight = 0, FSamples = 0;
  uint32_t FTarget = 0;
  uint64_t FKey = 0;
  bool FValid = false, FBroken = false, FLastCopied = false;
  uint64_t FCopied = 0, FDrawn = 0;
};

}  // namespace velta::cad
