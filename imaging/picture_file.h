// Reading a picture file from the disk for decoding.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <filesystem>

namespace velta::imaging {

// A picture file opened in its folder so that a link out of that folder is
// not followed (a link is followed only to a file of the folder itself);
// its size is known before a byte is read, so that a file too large for
// what its reader may spend is refused unread.
class TPictureFile {
 public:
  explicit TPictureFile(const std::filesystem::path& file);
  ~TPictureFile();
  TPictureFile(const TPictureFile&) = delete;
  TPictureFile& operator=(const TPictureFile&) = delete;

  // Whether it was opened: a regular file of its folder.
  bool Opened() const { return fd_ >= 0; }
  // Its size when it was opened.
  uint64_t Size() const { return size_; }
  // Its bytes, read straight into the array and never more than
  // `max_bytes` of them: empty when it cannot be read or holds more.
  QByteArray Read(uint64_t max_bytes);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The bytes of a picture file (TPictureFile); empty when the file cannot be
// read or holds more than `max_bytes`.
QByteArray ReadPictureFile(const std::filesystem::path& file, uint64_t max_bytes);

}  // namespace velta::imaging
