/*
 * Opens a picture file once, keeping its descriptor and size, and reads the bytes later through
 * that same descriptor. A failed open leaves the descriptor at -1, which Read answers with an
 * empty array. Reading moves the descriptor's offset on, so one object gives its bytes once.
 */
#include "imaging/picture_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <limits>

#include "platform/files.h"

namespace velta::imaging {

TPictureFile::TPictureFile(const std::filesystem::path& file) {
  if (file.empty() || !file.has_filename()) return;
  try {
    struct stat st {};
    fd_ = platform::OpenFileInFolder(file.parent_path(), file.filename().u16string(), &st);
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
      ::close(fd_);
      // Keeps the destructor from closing this number again, when it may belong to another file.
      fd_ = -1;
      return;
    }
    size_ = static_cast<uint64_t>(st.st_size);
  } catch (const std::exception&) {
    fd_ = -1;
  }
}

TPictureFile::~TPictureFile() {
  if (fd_ >= 0) ::close(fd_);
}

QByteArray TPictureFile::Read(uint64_t max_bytes) {
  // The last test keeps size_ + 1 within qsizetype.
  if (fd_ < 0 || size_ > max_bytes || size_ >= static_cast<uint64_t>(std::numeric_limits<qsizetype>::max())) return {};
  // One byte beyond its size shows a file that grew since it was opened: it
  // is not read as it stood at any moment.
  QByteArray bytes(static_cast<qsizetype>(size_) + 1, Qt::Uninitialized);
  qsizetype got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd_, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    // A file that shrank ends here early and gives its shorter bytes.
    if (n == 0) break;
    got += n;
  }
  // For a size of 100 the array holds 101: 100 bytes pass, 101 are refused.
  if (static_cast<uint64_t>(got) > size_) return {};
  bytes.truncate(got);
  return bytes;
}

QByteArray ReadPictureFile(const std::filesystem::path& file, uint64_t max_bytes) {
  TPictureFile f(file);
  return f.Read(max_bytes);
}

}  // namespace velta::imaging
