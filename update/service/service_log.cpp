#include "update/service/service_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/date_time.h"
#include "platform/files.h"
#include "update/shared/folder_handles.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace {

using Clock = std::chrono::steady_clock;

// Below this size every entry is written at once; above it the writer
// thread writes in batches.
constexpr std::size_t kWriteThroughBytes = 256 * 1024;
// A batch waits at least this long, and at least kBatchFactor times as long
// as the previous write took.
constexpr auto kMinBatchPause = std::chrono::milliseconds(50);
constexpr int kBatchFactor = 8;

// Replaces the file in one step through the handle of the log folder (a
// link in its place is refused), so that a reader sees the old or the new
// log whole. Not flushed to the disk: a log is rewritten often and is worth
// no wait; after a crash the log at worst lacks its last entries.
void WriteLogFile(const std::filesystem::path& file, std::string_view text) {
  const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!BelowFolderRoot(file)) {
    platform::PlaceOptions options;
    options.durable = false;
    platform::PlaceFile(bytes, file, options);
    return;
  }
  const TUntracedRefusals quiet;
  const int err = PlaceBytesIn(file, bytes, std::nullopt, /*durable=*/false);
  if (err == ELOOP || err == ENOTDIR) {
    throw platform::FileError("Refused: a link or a file stands where the log folder " + file.parent_path().string() +
                                  " should be; nothing behind it is touched",
                              err);
  }
  if (err != 0) throw platform::FileError("Cannot write \"" + file.string() + "\": " + std::strerror(err), err);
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

struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  bool operator==(const FileIdentity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

bool IdentityOf(const std::filesystem::path& p, FileIdentity& id) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return false;
  id = FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  return true;
}

struct LogFile {
  // Guarded by LogState::lock.
  std::filesystem::path path;
  std::vector<std::string> pending;   // entries not yet in the file
  std::atomic<std::size_t> bytes{0};  // size of the file as last written or read

  // Guarded by LogState::write_lock.
  std::filesystem::path loaded_path;  // the file the lines below belong to
  std::deque<std::string> lines;      // newest first, as in the file
  std::size_t line_bytes = 0;
  bool identity_known = false;
  FileIdentity identity;
};

struct LogState {
  std::mutex lock;
  std::condition_variable wake;
  LogFile logs[2];  // the trace log, the file-list log
  std::size_t line_limit = kServiceLogLineLimit;
  std::mutex write_lock;  // one writer of the files at a time
  std::thread writer;
  bool stop = false;
  Clock::time_point next_batch{};

  ~LogState() {
    {
      std::lock_guard<std::mutex> g(lock);
      stop = true;
    }
    wake.notify_all();
    if (writer.joinable()) writer.join();
    FlushAll();
  }

  void Reload(LogFile& f) {
    f.lines.clear();
    f.line_bytes = 0;
    f.identity_known = false;
    f.loaded_path = f.path;
    std::error_code ec;
    if (!std::filesystem::exists(f.loaded_path, ec)) return;
    const std::vector<uint8_t> bytes = platform::ReadFileBytes(f.loaded_path);
    for (std::string& l : SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      f.line_bytes += l.size() + 2;
      f.lines.push_back(std::move(l));
    }
    f.identity_known = IdentityOf(f.loaded_path, f.identity);
    f.bytes.store(f.line_bytes);
  }

  // One entry on top; above the limit the oldest lines go first, so that
  // the newest `limit` lines remain below the entry.
  static void Apply(LogFile& f, std::string_view entry, std::size_t limit) {
    while (f.lines.size() > limit) {
      f.line_bytes -= f.lines.back().size() + 2;
      f.lines.pop_back();
    }
    std::vector<std::string> head = SplitLines(entry);
    if (head.empty()) head.emplace_back();
    for (std::size_t i = head.size(); i-- > 0;) {
      f.line_bytes += head[i].size() + 2;
      f.lines.push_front(std::move(head[i]));
    }
  }

  // Writes the pending entries of one log (under write_lock).
  void Flush(LogFile& f) {
    std::vector<std::string> entries;
    std::filesystem::path path;
    std::size_t limit;
    {
      std::lock_guard<std::mutex> g(lock);
      entries.swap(f.pending);
      path = f.path;
      limit = line_limit;
    }
    if (entries.empty() || path.empty()) return;
    try {
      // The file as we left it, unless someone else changed it meanwhile.
      FileIdentity now;
      const bool exists = IdentityOf(path, now);
      if (f.loaded_path != path || (f.identity_known && (!exists || !(now == f.identity))) ||
          (!f.identity_known && exists)) {
        Reload(f);
      }
      for (const std::string& e : entries) Apply(f, e, limit);
      std::string out;
      out.reserve(f.line_bytes);
      for (const std::string& l : f.lines) out.append(l).append("\r\n");
      WriteLogFile(path, out);
      f.identity_known = IdentityOf(path, f.identity);
      f.bytes.store(out.size());
    } catch (const std::exception& e) {
      std::string msg = "Log write failed (" + path.string() + "): " + e.what() + "\n";
      std::fwrite(msg.data(), 1, msg.size(), stderr);
      // The entries stay in memory; the file is read again before the next
      // write.
      f.identity_known = false;
      f.loaded_path.clear();
    } catch (...) {
      std::fputs("Log write failed\n", stderr);
      f.loaded_path.clear();
    }
  }

  void FlushAll() {
    std::lock_guard<std::mutex> w(write_lock);
    for (LogFile& f : logs) Flush(f);
  }

  void WriterLoop() {
    std::unique_lock<std::mutex> l(lock);
    while (!stop) {
      const bool any = !logs[0].pending.empty() || !logs[1].pending.empty();
      if (!any) {
        wake.wait(l);
        continue;
      }
      if (Clock::now() < next_batch) {
        wake.wait_until(l, next_batch);
        continue;
      }
      l.unlock();
      const auto t0 = Clock::now();
      FlushAll();
      const auto took = Clock::now() - t0;
      l.lock();
      next_batch = Clock::now() + std::max<Clock::duration>(kMinBatchPause, took * kBatchFactor);
    }
  }

  void Add(int which, std::string entry) {
    LogFile& f = logs[which];
    bool large;
    {
      std::lock_guard<std::mutex> g(lock);
      if (f.path.empty()) return;
      f.pending.push_back(std::move(entry));
      large = f.bytes.load() >= kWriteThroughBytes;
      if (large && !writer.joinable() && !stop) writer = std::thread([this] { WriterLoop(); });
    }
    if (large) {
      wake.notify_all();
      return;
    }
    std::lock_guard<std::mutex> w(write_lock);
    Flush(f);
  }

  // New paths (empty: none); what was given for the old ones is written
  // first.
  void SetPaths(const std::filesystem::path& trace, const std::filesystem::path& files) {
    std::lock_guard<std::mutex> w(write_lock);
    for (LogFile& f : logs) Flush(f);
    std::lock_guard<std::mutex> g(lock);
    logs[0].path = trace;
    logs[1].path = files;
    for (LogFile& f : logs) {
      f.pending.clear();
      f.loaded_path.clear();
      f.lines.clear();
      f.line_bytes = 0;
      f.identity_known = false;
      std::error_code ec;
      const auto size = f.path.empty() ? 0 : std::filesystem::file_size(f.path, ec);
      f.bytes.store(ec ? 0 : static_cast<std::size_t>(size));
    }
  }
};

LogState& State() {
  static LogState s;
  return s;
}

}  // namespace

void InitLogFiles(const std::filesystem::path& log_dir) {
  // Made through the folder layer: a link in its place is refused.
  const int fd = OpenOwnFolder(log_dir, 0755);
  if (fd < 0) {
    std::string msg = "Cannot create the log folder " + log_dir.string() + ": " + std::strerror(errno) + "\n";
    std::fwrite(msg.data(), 1, msg.size(), stderr);
  } else {
    ::close(fd);
  }
  State().SetPaths(log_dir / "KRM.Update.Service.log", log_dir / "KRM.Update.log");
}

void DoneLogFiles() { State().SetPaths({}, {}); }

std::filesystem::path TraceLogPath() {
  std::lock_guard<std::mutex> lock(State().lock);
  return State().logs[0].path;
}

std::filesystem::path FileListLogPath() {
  std::lock_guard<std::mutex> lock(State().lock);
  return State().logs[1].path;
}

void SetLogLineLimit(std::size_t lines) {
  std::lock_guard<std::mutex> lock(State().lock);
  State().line_limit = lines;
}

void FlushLogs() { State().FlushAll(); }

void Log(std::string_view text) {
  std::string entry;
  try {
    entry = platform::FormatLogDateTime(platform::NowDateTime()) + ":\t(" +
            std::to_string(static_cast<long>(::syscall(SYS_gettid))) + ")\t" + std::string(text);
  } catch (...) {
    return;
  }
  State().Add(0, std::move(entry));
}

void LogException(std::string_view message) { State().Add(0, "--\r\n" + std::string(message)); }

void LogFiles(std::string_view text) { State().Add(1, std::string(text)); }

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
