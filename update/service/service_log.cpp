#include "update/service/service_log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/date_time.h"
#include "platform/files.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace {

struct LogState {
  std::mutex path_lock;
  std::filesystem::path trace_log;
  std::filesystem::path files_log;
  std::size_t line_limit = kServiceLogLineLimit;
  std::mutex trace_lock;  // one read-modify-write of the trace log at a time
  std::mutex files_lock;  // the same for the file-list log
};

LogState& State() {
  static LogState s;
  return s;
}

// Splits at CR LF (a lone LF also ends a line); a final line break makes no
// empty line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::size_t cut = end;
    if (cut > start && text[cut - 1] == '\r') --cut;
    lines.emplace_back(text.substr(start, cut - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

void PrependEntry(const std::filesystem::path& file, std::string_view entry, std::size_t limit) {
  std::vector<std::string> lines;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
    lines = SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  if (lines.size() > limit) lines.resize(limit);
  std::vector<std::string> head = SplitLines(entry);
  if (head.empty()) head.emplace_back();
  std::string out;
  for (const auto& l : head) out.append(l).append("\r\n");
  for (const auto& l : lines) out.append(l).append("\r\n");
  platform::WriteFileAtomic(file, std::string_view(out));
}

void Write(bool trace, std::string_view entry) {
  LogState& s = State();
  std::filesystem::path file;
  std::size_t limit;
  {
    std::lock_guard<std::mutex> lock(s.path_lock);
    file = trace ? s.trace_log : s.files_log;
    limit = s.line_limit;
  }
  if (file.empty()) return;
  try {
    std::lock_guard<std::mutex> lock(trace ? s.trace_lock : s.files_lock);
    PrependEntry(file, entry, limit);
  } catch (const std::exception& e) {
    std::string msg = "Log write failed (" + file.string() + "): " + e.what() + "\n";
    std::fwrite(msg.data(), 1, msg.size(), stderr);
  } catch (...) {
    std::fputs("Log write failed\n", stderr);
  }
}

}  // namespace

void InitLogFiles(const std::filesystem::path& log_dir) {
  LogState& s = State();
  std::error_code ec;
  std::filesystem::create_directories(log_dir, ec);
  if (ec) {
    std::string msg = "Cannot create the log folder " + log_dir.string() + ": " + ec.message() + "\n";
    std::fwrite(msg.data(), 1, msg.size(), stderr);
  }
  std::lock_guard<std::mutex> lock(s.path_lock);
  s.trace_log = log_dir / "KRM.Update.Service.log";
  s.files_log = log_dir / "KRM.Update.log";
}

void DoneLogFiles() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.path_lock);
  s.trace_log.clear();
  s.files_log.clear();
}

std::filesystem::path TraceLogPath() {
  std::lock_guard<std::mutex> lock(State().path_lock);
  return State().trace_log;
}

std::filesystem::path FileListLogPath() {
  std::lock_guard<std::mutex> lock(State().path_lock);
  return State().files_log;
}

void SetLogLineLimit(std::size_t lines) {
  std::lock_guard<std::mutex> lock(State().path_lock);
  State().line_limit = lines;
}

void Log(std::string_view text) {
  std::string entry;
  try {
    entry = platform::FormatLogDateTime(platform::NowDateTime()) + ":\t(" +
            std::to_string(static_cast<long>(::syscall(SYS_gettid))) + ")\t" + std::string(text);
  } catch (...) {
    return;
  }
  Write(true, entry);
}

void LogException(std::string_view message) {
  Write(true, "--\r\n" + std::string(message));
}

void LogFiles(std::string_view text) { Write(false, text); }

void RouteTraceToLog() {
  SetTraceSink([](std::string_view line) { Log(line); });
}

std::string UrlForLog(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const std::size_t host = scheme + 3;
  std::size_t end = url.find_first_of("/?#", host);
  if (end == std::string_view::npos) end = url.size();
  const std::size_t at = url.substr(host, end - host).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, host)) + std::string(url.substr(host + at + 1));
}

}  // namespace velta::update
