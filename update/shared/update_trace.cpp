/*
 * Passes trace lines to one process-wide sink, or to standard error without one, under a single
 * mutex.
 */
#include "update/shared/update_trace.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/date_time.h"

namespace velta::update {

namespace {

std::mutex& SinkLock() {
  // Created on first use, so static initialisers elsewhere can already trace.
  static std::mutex m;
  return m;
}

TraceSink& Sink() {
  static TraceSink s;
  return s;
}

}  // namespace

void SetTraceSink(TraceSink sink) {
  std::lock_guard<std::mutex> lock(SinkLock());
  Sink() = std::move(sink);
}

void Trace(std::string_view line) {
  try {
    std::lock_guard<std::mutex> lock(SinkLock());
    if (Sink()) {
      // The lock is still held here, so a sink must not call Trace or SetTraceSink: the mutex is
      // not recursive.
      Sink()(line);
      return;
    }
    const std::string text = platform::FormatLogDateTime(platform::NowDateTime()) + " " + std::string(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
  } catch (...) {
    // A trace line is never worth a failure.
  }
}

}  // namespace velta::update
