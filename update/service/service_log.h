// The two text logs of the update service in the shared logs folder: the
// trace log "KRM.Update.Service.log" (every part of the service writes what
// it does) and the file-list log "KRM.Update.log" (the lists of update files
// a step handled). Both keep the newest entry at the top and CR LF line ends.
//
// The lines of each log are kept in memory (read from the file once); an
// entry goes on top of them, the oldest lines beyond the line limit are
// dropped, and the whole file is replaced atomically (temporary file and
// rename). While a log is small every entry is written before the writer
// returns; once it is large, a writer thread of its own writes the file in
// batches, each batch at least a few times its own writing time after the
// previous one, so that the cost per entry does not grow with the log's
// length. A file changed by someone else meanwhile is read again before the
// next write. A failing write goes to standard error and never reaches the
// caller: the update work does not depend on its logs.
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

// Writes every entry given so far to its file before it returns.
void FlushLogs();

// Routes the update trace (update/shared/update_trace.h) into Log.
void RouteTraceToLog();

// The address without its user information ("http://u:p@host/x" gives
// "http://host/x"); log addresses only in this form.
std::string UrlForLog(std::string_view url);

}  // namespace velta::update
