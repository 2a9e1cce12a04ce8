// Pictures of the fastening for the report: the drawing rebuilt for the
// picture kind (geometry with its dimension chains, or the loads) in a
// document of its own, seen from one view direction and rendered off screen
// through the CAD library's headless context. No window is involved.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/drawing/fastening_drawing.h"

namespace velta::cad {
class TCAD_Document;
}
namespace velta::cad::headless {
class HeadlessContext;
}

namespace velta::app {

// Draws the report's pictures through one off-screen context, made with the
// first picture and kept with the render target of the largest picture so
// far (until Freigeben): a report asks for several pictures each time it is
// built, and a new context (with the driver's compiled shaders) and target
// per picture would cost more than drawing them. The pictures equal those
// of a context of their own. The pixels are read back into a buffer kept
// with the context and handed out as a read-only view of it; the buffer is
// used again only once no picture refers to it any more, otherwise the next
// picture gets a new one. One picture at a time (calls from several threads
// wait).
class TAusdruckGrafiken {
 public:
  TAusdruckGrafiken();
  ~TAusdruckGrafiken();
  TAusdruckGrafiken(const TAusdruckGrafiken&) = delete;
  TAusdruckGrafiken& operator=(const TAusdruckGrafiken&) = delete;

  // The picture of size pixels (white background); seed fixes the random
  // source of the member's rough outline; the numbers are written in
  // `format` (without it: the calling thread's settings); `nichtMassstaeblich`
  // (when given) tells whether a dimension is drawn not to scale (its value
  // marked "*"). std::runtime_error when no off-screen context can be made;
  // std::invalid_argument for an empty size.
  QImage Bild(const design::DesignSnapshot& werte, TGrafikAnsicht ansicht, TGrafikModus modus, QSize size,
              std::optional<std::uint32_t> seed = std::nullopt,
              const std::optional<platform::UniFormatSettings>& format = std::nullopt,
              bool* nichtMassstaeblich = nullptr);
  // The same of a snapshot taken from the source (the backend) now.
  QImage Bild(const design::DesignSnapshotSource& quelle, TGrafikAnsicht ansicht, TGrafikModus modus, QSize size,
              std::optional<std::uint32_t> seed = std::nullopt) {
    return Bild(quelle.Snapshot(), ansicht, modus, size, seed);
  }
  // Makes the off-screen context with a render target of size pixels on a
  // worker thread and returns at once, so that the first picture finds it
  // made (a picture asked for meanwhile waits for it). The worker also
  // clears the target and reads it back into the kept buffer once: the
  // memory of both is then in place (the first write to fresh memory costs
  // as much as drawing); this uses only the context's own state. Once: nothing when
  // the context is there or being made. A context that cannot be made is
  // left to the first picture, which reports the failure.
  void Vorbereiten(QSize size);
  // Releases the off-screen context and the kept buffer (the buffer's memory
  // goes once no picture refers to it any more); the next picture or
  // Vorbereiten makes them again. Waits for a preparation that is running.
  void Freigeben();
  // Whether the off-screen context is there (after a preparation that is
  // running has ended).
  bool KontextGehalten();
  // Display lists of pictures drawn before that the context still holds
  // (they would be deleted with its next picture); 0 without a context.
  std::size_t AlteListen();

 private:
  std::mutex mutex_;
  std::thread vorbereitung_;
  // Where the next picture of size pixels is read back to: the kept buffer
  // when nothing else refers to it and it is large enough, else a new one
  // (kept from now on). Called with mutex_ held.
  uchar* Puffer(QSize size);

  std::unique_ptr<cad::headless::HeadlessContext> context_;
  QImage puffer_;  // RGB32, the size of the largest picture so far
};

// The zoom a report picture of the view direction takes after its zoom to
// all (the flat views keep a small margin).
double AusdruckZoom(TGrafikAnsicht ansicht);
// The document a report picture of size pixels draws (see
// TAusdruckGrafiken::Bild, also for `nichtMassstaeblich`): the drawing for
// the picture kind, its view's camera fitted as the picture is fitted, the
// texts kept apart as the picture shows them. std::invalid_argument for an
// empty size.
std::unique_ptr<cad::TCAD_Document> AusdruckDokument(
    const design::DesignSnapshot& werte, TGrafikAnsicht ansicht, TGrafikModus modus, QSize size,
    std::optional<std::uint32_t> seed = std::nullopt,
    const std::optional<platform::UniFormatSettings>& format = std::nullopt, bool* nichtMassstaeblich = nullptr);

// One picture through a context of its own (see TAusdruckGrafiken::Bild).
QImage GrafikAusdruckBild(const design::DesignSnapshot& werte, TGrafikAnsicht ansicht, TGrafikModus modus, QSize size,
                          std::optional<std::uint32_t> seed = std::nullopt);
// The same of a snapshot taken from the source (the backend) now.
QImage GrafikAusdruckBild(const design::DesignSnapshotSource& quelle, TGrafikAnsicht ansicht, TGrafikModus modus,
                          QSize size, std::optional<std::uint32_t> seed = std::nullopt);

}  // namespace velta::app
