// The four stream exports of the report library on any bytes: each answers
// a result code and never crashes, and a report can be written afterwards.
// The first byte chooses which export reads the rest first; the others
// follow on the same bytes, then the report is written.
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "Ausdruckbibliothek/library/velta_stream.h"
#include "Ausdruckbibliothek/library/veltaprint_abi.h"
#include "platform/testing/fuzz_target.h"

namespace {
QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "fuzz_veltaprint_streams";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QGuiApplication> app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
  return *app;
}

void Check(int32_t r, int32_t lowest) {
  if (r > 0 || r < lowest) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  App();
  if (size == 0) return 0;
  const uint8_t order = data[0] % 3;
  const std::span<const uint8_t> body(data + 1, size - 1);
  velta::print::OwnedStream s;
  auto run = [&](int which) {
    if (!velta::print::AssignStream(*s.Get(), body)) std::abort();
    switch (which) {
      case 0: Check(SetOptions(s.Address()), -5); break;
      case 1: Check(AssignStaticValues(s.Address()), -5); break;
      default: Check(CreatePipelines(s.Address()), -4); break;
    }
  };
  for (int i = 0; i < 3; ++i) run((order + i) % 3);
  velta::print::OwnedStream out;
  const int32_t r = GetReport(out.Address());
  if (r != 0 && r != -4) std::abort();
  return 0;
}
