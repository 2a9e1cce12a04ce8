// The seven exports of Veltaprint.so. The library's state is made on the
// first export that needs it and freed when the library is unloaded. No
// exception leaves an export; every failure is a negative result code.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "Ausdruckbibliothek/library/print_library.h"
#include "Ausdruckbibliothek/library/velta_stream.h"
#include "Ausdruckbibliothek/library/veltaprint_abi.h"
#include "platform/text.h"
#include "platform/velta_abi.h"

using velta::print::TPrintLibrary;

namespace {

// Freed by the library's static destructors, which run when it is unloaded.
std::unique_ptr<TPrintLibrary> g_library;

std::pair<double, double> ScreenDpi() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (const QScreen* s = QGuiApplication::primaryScreen())
      return {s->logicalDotsPerInchX(), s->logicalDotsPerInchY()};
  return {96.0, 96.0};
}

TPrintLibrary& Library() {
  if (!g_library) {
    g_library = std::make_unique<TPrintLibrary>();
    g_library->screenDpi = ScreenDpi;
  }
  return *g_library;
}

bool StreamMissing(VeltaStream** s) { return s == nullptr || *s == nullptr; }

// The stream's bytes from position 0; empty when its fields are inconsistent.
std::span<const uint8_t> Bytes(VeltaStream* s) {
  if (!velta::print::StreamIsSound(*s) || s->size == 0) return {};
  s->position = 0;
  return {s->data, static_cast<size_t>(s->size)};
}

std::u16string Text(const char16_t* s) {
  if (!s) return {};
  size_t n = 0;
  while (s[n] != 0) ++n;
  return std::u16string(s, n);
}

}  // namespace

VELTA_EXPORT int32_t SetOptions(VeltaStream** s) {
  try {
    if (StreamMissing(s)) return -5;
    TPrintLibrary& l = Library();
    if (!l.Master()) return -4;
    return l.SetOptions(Bytes(*s));
  } catch (...) {
    return -2;
  }
}

VELTA_EXPORT int32_t AssignStaticValues(VeltaStream** s) {
  try {
    if (StreamMissing(s)) return -5;
    return Library().DispatchAssignStaticValues(Bytes(*s));
  } catch (...) {
    return -2;
  }
}

VELTA_EXPORT int32_t CreatePipelines(VeltaStream** s) {
  try {
    if (StreamMissing(s)) return -4;
    return Library().DispatchCreatePipelines(Bytes(*s));
  } catch (...) {
    return -3;
  }
}

VELTA_EXPORT int32_t GetReport(VeltaStream** s) {
  try {
    if (StreamMissing(s)) return -3;
    TPrintLibrary& l = Library();
    if (!l.Master()) return -2;
    if (!velta::print::StreamIsSound(**s)) return -3;
    // Fonts need the host's application object; the library never makes one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      l.CleanUp();
      return -4;
    }
    const std::vector<uint8_t> archive = l.GetReport();
    return velta::print::AssignStream(**s, archive) ? 0 : -4;
  } catch (...) {
    return -4;
  }
}

VELTA_EXPORT int32_t GetPictureDimensions(const char16_t* module, const char16_t* picture, int32_t* height,
                                          int32_t* width) {
  try {
    velta::print::TCustomPrintModule* m = Library().FindModule(Text(module));
    if (!m) return -3;
    int32_t h = 0, w = 0;
    const int32_t r = m->GetPictureDimensions(Text(picture), h, w);
    if (r != 0) return r;
    if (height) *height = h;
    if (width) *width = w;
    return 0;
  } catch (...) {
    return -2;
  }
}

VELTA_EXPORT int32_t CreateConstFile(const char16_t* module, const char16_t* path) {
  try {
    velta::print::TCustomPrintModule* m = Library().FindModule(Text(module));
    if (!m) return -3;
    const std::u16string p = Text(path);
    if (p.empty()) return -1;
    return m->CreateConstFile(std::filesystem::path(velta::platform::Utf16ToUtf8(p)));
  } catch (...) {
    return -1;
  }
}

VELTA_EXPORT int32_t GetModuleList(char16_t** list) {
  try {
    if (!list) return -2;
    std::u16string text;
    // The module classes, also those not made yet, each on a line.
    for (const std::u16string& name : Library().ModuleNames()) text += name + u"\r\n";
    auto* out = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (!out) return -2;
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    out[text.size()] = 0;
    *list = out;
    return 0;
  } catch (...) {
    return -2;
  }
}
