// The two text logs of the update service in the shared logs folder: the
// trace log "KRM.Update.Service.log" (every part of the service writes what
// it does) and the file-list log "KRM.Update.log" (the lists of update files
// a step handled). Both keep the newest entry at the top and CR LF line ends.
//
// Every write rereads the file, trims it to the newest line limit, puts the
// new entry on top and replaces the file atomically (temporary file and
// rename) under a lock. A failing write goes to standard error and never
// reaches the caller: the update work does not depend on its logs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace velta::update {

inline constexpr std::size_t kServiceLogLineLimit = 100000;

// Sets both log paths below log_dir and creates the folder (with parents).
// Call before any other log call; until then the writers write nothing.
void InitLogFiles(const std::filesystem::path& log_dir);
// Clears both paths (the writers then write nothing).
void DoneLogFiles();
std::filesystem::path TraceLogPath();
std::filesystem::path FileListLogPath();

// The number of lines kept before a new entry goes on top (tests shorten it).
void SetLogLineLimit(std::size_t lines);

// One trace entry: "<date time>:\t(<thread id>)\t<text>".
void Log(std::string_view text);
// One exception entry: "--", a line break and the message.
void LogException(std::string_view message);
// One entry of the file-list log, as given.
void LogFiles(std::string_view text);

// Routes the update trace (update/shared/update_trace.h) into Log.
void RouteTraceToLog();

// The address without its user information ("http://u:p@host/x" gives
// "http://host/x"); log addresses only in this form.
std::string UrlForLog(std::string_view url);

}  // namespace velta::update
