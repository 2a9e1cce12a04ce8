// The catalogue's pictures as the anchor list and the product choice show
// them, read and decoded beside the window: a panel asks for a picture by its
// name (the record's `Bilddateiname`) and shows a placeholder until the
// picture, or the reason it is refused, arrives (Gelesen); the window keeps
// answering however long the decoder takes. One thread reads them, the
// picture asked for last first, through the one decoder of pictures from
// outside within its bounds (KatalogBildLesen).
//
// Each file is decoded once while the catalogue stands: a file is known by
// its device, inode, size and modification time, so that a file named by two
// records or through a link is decoded once and a file replaced is decoded
// anew. What is kept of a decoded picture is reduced by whole block means to
// at most kKatalogBildSeite pixels a side (the boxes it is shown in are far
// smaller) and the pictures kept take at most kKatalogBilderBytes together;
// past that the least recently asked for goes (and is decoded again if it is
// asked for once more). A refusal is kept without a picture.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

#include "imaging/picture_decoder.h"

namespace velta::app {

// Pictures kept are reduced to at most this many pixels a side.
inline constexpr int kKatalogBildSeite = 1024;
// What the kept pictures may take together.
inline constexpr uint64_t kKatalogBilderBytes = uint64_t{128} << 20;

// A catalogue picture as a box shows it.
struct TKatalogBild {
  QImage image;          // reduced for keeping when it came from the reader
  QString refusal;       // empty unless refused for its cost
  QSize original{0, 0};  // its stored size; 0 x 0 without a picture
};

// A catalogue picture as read: the picture (reduced when large; null when it
// is not shown), its stored size (0 x 0 without a picture) and the decoder's
// account without its pixels (why a refused one is not shown).
struct TKatalogBildDaten {
  QImage image;
  QSize original;
  imaging::TDecodedPicture decoded;
};
using TKatalogBildPtr = std::shared_ptr<const TKatalogBildDaten>;

class TKatalogBilder : public QObject {
  Q_OBJECT

 public:
  // `ordner`: the catalogue's pictures folder; empty: the shared "Bilder"
  // folder of the installation.
  explicit TKatalogBilder(std::filesystem::path ordner = {}, QObject* parent = nullptr);
  // Waits for the picture being decoded.
  ~TKatalogBilder() override;
  TKatalogBilder(const TKatalogBilder&) = delete;
  TKatalogBilder& operator=(const TKatalogBilder&) = delete;

  // Asks for the picture of that name; Gelesen hands it over. A name asked
  // for again before it is read is read once, and sooner.
  void Anfordern(const std::u16string& name);
  // Every picture asked for has been handed over.
  bool Ruhig() const { return offen_ == 0; }
  // Files decoded so far, each once while it stays the same file (a name
  // that opens no file is tried again at each request, at the cost of
  // opening it).
  int Dekodiert() const;

 signals:
  // On the window's thread: the picture of that name.
  void Gelesen(const std::u16string& name, const velta::app::TKatalogBildPtr& bild);

 private:
  // A file as it stands: device, inode, size, modification time.
  using Kennung = std::tuple<uint64_t, uint64_t, uint64_t, int64_t, int64_t>;
  void Arbeiten();
  TKatalogBildPtr Lesen(const std::u16string& name);
  void Behalten(const Kennung& kennung, const TKatalogBildPtr& bild);

  std::filesystem::path ordner_;
  mutable std::mutex mutex_;
  std::condition_variable wach_;
  std::deque<std::u16string> warten_;  // the last asked for at the back
  std::u16string in_arbeit_;
  bool arbeitet_ = false;
  bool ende_ = false;
  // Kept pictures, the last asked for at the front, and their bytes.
  std::list<std::pair<Kennung, TKatalogBildPtr>> behalten_;
  std::map<Kennung, std::list<std::pair<Kennung, TKatalogBildPtr>>::iterator> nach_kennung_;
  uint64_t behalten_bytes_ = 0;
  int dekodiert_ = 0;
  // Requests not yet handed over (the window's thread only).
  int offen_ = 0;
  std::thread thread_;
};

// What a picture's box shows while its picture is being read.
inline QString BildPlatzhalter() { return QStringLiteral("\u2026"); }

// The picture reduced for keeping (at most kKatalogBildSeite pixels a side,
// by whole block means); the picture itself when it is that small.
QImage KatalogBildZumBehalten(const QImage& image);

}  // namespace velta::app
