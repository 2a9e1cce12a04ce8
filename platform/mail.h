// Handing files to the desktop: the e-mail program through xdg-email (with
// the file as an attachment) and documents through xdg-open, both started
// with an argument vector, never through a shell. And the private folder of
// this run, where files with fixed names (the mail attachment, intermediate
// exports) live so that no other user can place or read them.
#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace velta::platform {

// A hand-over that failed: the helper is missing, could not start, or ended
// with an error. The text names the helper and its exit status.
class HandOverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The private folder of this run: created exclusively (mode 0700) under
// $XDG_RUNTIME_DIR when that is set, else under the temporary folder, once
// per process (again when it was removed). Removed with its contents when
// the program ends. Throws std::runtime_error when it cannot be created.
std::filesystem::path RunPrivateFolder();

// Runs the program (looked up in PATH) with the arguments and waits for it
// to end, at most `wait`; one that is still running then counts as handed
// over (a mail program may keep the helper open). Throws HandOverError when
// it cannot start or ends with a status other than 0.
void RunHandOver(const std::string& program, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds wait = std::chrono::seconds(20));

// A new mail in the user's mail program with the subject and the file as its
// only attachment; the user addresses and sends it there.
void SendMailWithAttachment(const std::u16string& subject, const std::filesystem::path& attachment);

// Opens the file with the desktop's default program for it.
void OpenDocument(const std::filesystem::path& file);

}  // namespace velta::platform
