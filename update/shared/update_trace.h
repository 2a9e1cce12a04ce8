// The trace of the update system. Every part writes its trace lines here
// ("+Class.Method" on entry, "-Class.Method" on exit, details after a tab);
// the service routes them into its log. Without a sink of its own the trace
// goes to standard error, each line led by the date and time.
#pragma once

#include <functional>
#include <string_view>

namespace velta::update {

using TraceSink = std::function<void(std::string_view utf8_line)>;

// Replaces the sink (an empty function restores the default); thread-safe.
void SetTraceSink(TraceSink sink);
// Writes one line (UTF-8); thread-safe. Never throws.
void Trace(std::string_view utf8_line);

}  // namespace velta::update
