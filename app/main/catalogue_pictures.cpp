/*
 * Reads catalogue pictures on a worker thread and hands each one over by a signal in the object's
 * own thread. Anfordern puts a name on a stack, Arbeiten takes the newest, and Lesen returns a
 * kept picture or decodes the file. Kept pictures sit in a list ordered by last use, with a map
 * from the file's identity to the list entry. The mutex guards the stack, the list and the map,
 * but is not held while decoding.
 */
#include "app/main/catalogue_pictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <optional>

#include "app/main/anchor_list_panel.h"
#include "design/model/catalogue_loader.h"
#include "imaging/resampler.h"
#include "platform/files.h"

namespace velta::app {

namespace {

// The file as it stands now, opened as the decoder opens it (in its folder,
// a link followed only to a file of the folder itself); none when it cannot
// be opened.
std::optional<std::tuple<uint64_t, uint64_t, uint64_t, int64_t, int64_t>> KennungVon(
    const std::filesystem::path& file) {
  try {
    struct stat st {};
    const int fd = platform::OpenFileInFolder(file.parent_path(), file.filename().u16string(), &st);
    ::close(fd);
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    // Device, inode, size and modification time together: a file replaced or rewritten under the
    // same name normally gets a different key.
    return std::make_tuple(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                           static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                           static_cast<int64_t>(st.st_mtim.tv_nsec));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

QImage KatalogBildZumBehalten(const QImage& image) {
  if (image.isNull()) return {};
  const int seite = std::max(image.width(), image.height());
  // Rounds up: a longer side of exactly kKatalogBildSeite gives 1 and the image is kept as it is,
  // one pixel more gives 2.
  const int faktor = (seite + kKatalogBildSeite - 1) / kKatalogBildSeite;
  if (faktor < 2) return image;
  return imaging::ShrinkByBoxAverage(image, faktor);
}

TKatalogBilder::TKatalogBilder(std::filesystem::path ordner, QObject* parent)
    : QObject(parent), ordner_(ordner.empty() ? design::KatalogBilderOrdner() : std::move(ordner)) {
  // Started in the body, when all members that the worker uses are constructed.
  thread_ = std::thread([this] { Arbeiten(); });
}

TKatalogBilder::~TKatalogBilder() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    ende_ = true;
  }
  wach_.notify_all();
  // Waits for a picture still being decoded; names left on the stack are not read.
  thread_.join();
}

int TKatalogBilder::Dekodiert() const {
  const std::lock_guard lock(mutex_);
  return dekodiert_;
}

void TKatalogBilder::Anfordern(const std::u16string& name) {
  {
    const std::lock_guard lock(mutex_);
    // Being read: its picture comes.
    if (arbeitet_ && in_arbeit_ == name) return;
    const auto it = std::find(warten_.begin(), warten_.end(), name);
    if (it != warten_.end()) {
      // Asked for again: read sooner, still once.
      warten_.erase(it);
      // With A, B, C waiting, asking for A again gives B, C, A, and A is read next. offen_ stays,
      // as there is still one delivery to come.
      warten_.push_back(name);
      return;
    }
    warten_.push_back(name);
    ++offen_;
  }
  wach_.notify_one();
}

void TKatalogBilder::Arbeiten() {
  for (;;) {
    std::u16string name;
    {
      std::unique_lock lock(mutex_);
      wach_.wait(lock, [this] { return ende_ || !warten_.empty(); });
      if (ende_) return;
      name = std::move(warten_.back());
      warten_.pop_back();
      in_arbeit_ = name;
      arbeitet_ = true;
    }
    TKatalogBildPtr bild;
    try {
      // Runs without the lock, so Anfordern does not wait for a decoding.
      bild = Lesen(name);
    } catch (const std::exception&) {
      // Not even its place could be made: no picture.
      bild = std::make_shared<const TKatalogBildDaten>();
    }
    {
      const std::lock_guard lock(mutex_);
      arbeitet_ = false;
      in_arbeit_.clear();
    }
    // Queued to this object's thread, where the count falls and the signal is emitted. A refused
    // or missing picture is delivered as well, so each request taken up is counted down.
    QMetaObject::invokeMethod(
        this,
        [this, name, bild] {
          --offen_;
          emit Gelesen(name, bild);
        },
        Qt::QueuedConnection);
  }
}

TKatalogBildPtr TKatalogBilder::Lesen(const std::u16string& name) {
  auto bild = std::make_shared<TKatalogBildDaten>();
  const std::filesystem::path file = name.empty() ? std::filesystem::path() : design::KatalogBildDatei(ordner_, name);
  if (file.empty()) return bild;
  const auto kennung = KennungVon(file);
  if (kennung) {
    const std::lock_guard lock(mutex_);
    const auto it = nach_kennung_.find(*kennung);
    if (it != nach_kennung_.end()) {
      // Decoded before: the last asked for goes to the front.
      behalten_.splice(behalten_.begin(), behalten_, it->second);
      return it->second->second;
    }
  }
  imaging::TDecodedPicture decoded = KatalogBildDekodieren(file);
  {
    const std::lock_guard lock(mutex_);
    ++dekodiert_;
  }
  bild->original = decoded.image.size();
  bild->image = KatalogBildZumBehalten(decoded.image);
  // Frees the full-size pixels; what stays in decoded serves to tell a refusal.
  decoded.image = QImage();
  bild->decoded = std::move(decoded);
  // Kept only when the file stood still while it was decoded.
  if (kennung && KennungVon(file) == kennung) Behalten(*kennung, bild);
  return bild;
}

void TKatalogBilder::Behalten(const Kennung& kennung, const TKatalogBildPtr& bild) {
  const std::lock_guard lock(mutex_);
  // A second entry for the same key would sit in the list without a place in the map.
  if (nach_kennung_.count(kennung)) return;
  behalten_.emplace_front(kennung, bild);
  nach_kennung_.emplace(kennung, behalten_.begin());
  behalten_bytes_ += static_cast<uint64_t>(bild->image.sizeInBytes());
  // The least recently asked for go first; the picture just kept stays.
  while (behalten_bytes_ > kKatalogBilderBytes && behalten_.size() > 1) {
    const auto& last = behalten_.back();
    behalten_bytes_ -= static_cast<uint64_t>(last.second->image.sizeInBytes());
    // Erased before pop_back, since last refers into the entry that pop_back destroys.
    nach_kennung_.erase(last.first);
    behalten_.pop_back();
  }
}

}  // namespace velta::app
