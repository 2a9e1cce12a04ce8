#include "cad/render/frame_cache.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

namespace velta::cad {

namespace {

bool HasFramebufferObjects() {
  // OpenGL 3.0 has them; a 2.1 context has them through the extension.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version != nullptr && version[0] >= '3' && version[0] <= '9' && version[1] == '.') return true;
  const auto* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return ext != nullptr && std::strstr(ext, "GL_ARB_framebuffer_object") != nullptr;
}

}  // namespace

void TFrameCache::Release() {
  if (FFramebuffer != 0) glDeleteFramebuffers(1, &FFramebuffer);
  if (FColor != 0) glDeleteRenderbuffers(1, &FColor);
  if (FDepth != 0) glDeleteRenderbuffers(1, &FDepth);
  FFramebuffer = FColor = FDepth = 0;
  FWidth = FHeight = FSamples = 0;
  FValid = false;
}

bool TFrameCache::Prepare(int width, int height) {
  FLastCopied = false;
  if (FBroken) return false;
  if (FFramebuffer == 0 && !HasFramebufferObjects()) {
    FBroken = true;
    return false;
  }
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  // A multisampled target (the views draw with 4 samples) is kept with as
  // many samples: a copy between buffers of one format and sample count
  // moves the samples as they are, so the copied frame resolves to the
  // drawn one. A target of another colour or depth format fails the first
  // copy, and the cache stands aside from then on.
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  FTarget = static_cast<uint32_t>(target);
  if (FFramebuffer != 0 && width == FWidth && height == FHeight && samples == FSamples) return true;
  Release();
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenFramebuffers(1, &FFramebuffer);
  glGenRenderbuffers(1, &FColor);
  glGenRenderbuffers(1, &FDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, FColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, FDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, FDepth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, FTarget);
  if (!complete || glGetError() != GL_NO_ERROR) {
    Release();
    FBroken = true;
    return false;
  }
  FWidth = width;
  FHeight = height;
  FSamples = samples;
  return true;
}

bool TFrameCache::Blit(uint32_t from, uint32_t to) {
  while (glGetError() != GL_NO_ERROR) {
  }
  // Blits pass the scissor test: the whole frame is copied.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, FWidth, FHeight, 0, 0, FWidth, FHeight,
                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
  const bool ok = glGetError() == GL_NO_ERROR;
  glBindFramebuffer(GL_FRAMEBUFFER, FTarget);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  if (!ok) {
    // The target's depth does not match ours (or it cannot be read): the
    // cache stands aside from now on.
    FBroken = true;
    FValid = false;
  }
  return ok;
}

bool TFrameCache::CopyToTarget() {
  if (!FValid || !Blit(FFramebuffer, FTarget)) return false;
  FLastCopied = true;
  ++FCopied;
  return true;
}

bool TFrameCache::Keep(uint64_t key) {
  ++FDrawn;
  FValid = false;
  if (!Blit(FTarget, FFramebuffer)) return false;
  FKey = key;
  FValid = true;
  return true;
}

}  // namespace velta::cad
