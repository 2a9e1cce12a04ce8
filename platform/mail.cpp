/*
 * Starts desktop helpers for mail and documents, and supplies a private folder that lasts as long
 * as the process. SendMailWithAttachment and OpenDocument only build an argument list; RunHandOver
 * spawns the program, polls it until a deadline and turns a failed start or an early bad exit into
 * HandOverError. A helper still running at the deadline counts as handed over, so a normal return
 * does not prove that it finished. The folder's path is static state behind a mutex, shared by all
 * callers.
 */
#include "platform/mail.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/folders.h"
#include "platform/text.h"

extern char** environ;

namespace velta::platform {
namespace {

// Removes the run's folder when the program ends.
struct RunFolder {
  std::filesystem::path path;
  ~RunFolder() {
    if (path.empty()) return;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would terminate the process.
    std::filesystem::remove_all(path, ec);
  }
};

std::filesystem::path RunBase() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset, empty or relative value falls through to the temporary folder.
  if (runtime && *runtime == '/') {
    std::error_code ec;
    if (std::filesystem::is_directory(runtime, ec)) return runtime;
  }
  return folders::TempDir();
}

}  // namespace

std::filesystem::path RunPrivateFolder() {
  static std::mutex lock;
  static RunFolder folder;
  const std::lock_guard<std::mutex> guard(lock);
  std::error_code ec;
  if (!folder.path.empty()) {
    struct stat st {};
    // Checked again on each call: if the folder was deleted, replaced by a link (lstat does not
    // follow it) or no longer has mode 0700, a new one is made.
    if (::lstat(folder.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 0777) == 0700) {
      return folder.path;
    }
  }
  const std::filesystem::path base = RunBase();
  std::filesystem::create_directories(base, ec);
  // mkdtemp creates the folder exclusively with mode 0700.
  std::string templ = (base / "velta-run-XXXXXX").string();
  if (!::mkdtemp(templ.data())) {
    throw std::runtime_error("cannot create a private folder in " + base.string() + ": " + std::strerror(errno));
  }
  folder.path = templ;
  return folder.path;
}

void RunHandOver(const std::string& program, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds wait) {
  std::vector<char*> argv;
  // Two extra slots hold the program name and the closing null; the pointers borrow the caller's
  // strings, which outlive the spawn.
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so rc is reported here and not errno.
  if (rc != 0) throw HandOverError(program + " cannot be started: " + std::strerror(rc));

  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
      if (WIFEXITED(status)) {
        // 127: the shell of a script helper did not find the program.
        throw HandOverError(program + " ended with status " + std::to_string(WEXITSTATUS(status)));
      }
      throw HandOverError(program + " was stopped by signal " + std::to_string(WTERMSIG(status)));
    }
    if (r < 0 && errno != EINTR) throw HandOverError(program + " cannot be waited for: " + std::strerror(errno));
    // Tested after waitpid, so even a zero wait polls once. With a wait of 25 ms, polls fall near
    // 0, 10, 20 and 30 ms, and the last one hands over.
    if (std::chrono::steady_clock::now() >= until) {
      // Still running: handed over. Reap it in the background.
      std::thread([pid] {
        int s = 0;
        while (::waitpid(pid, &s, 0) < 0 && errno == EINTR) {
        }
      }).detach();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void SendMailWithAttachment(const std::u16string& subject, const std::filesystem::path& attachment) {
  std::error_code ec;
  // With ec, a path that cannot be examined gives false and is reported like a missing one.
  if (!std::filesystem::is_regular_file(attachment, ec)) {
    throw HandOverError("the attachment " + attachment.string() + " does not exist");
  }
  RunHandOver("xdg-email", {"--subject", Utf16ToUtf8(subject), "--attach", attachment.string()});
}

void OpenDocument(const std::filesystem::path& file) { RunHandOver("xdg-open", {file.string()}); }

}  // namespace velta::platform
