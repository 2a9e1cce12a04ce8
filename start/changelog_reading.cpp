#include "start/changelog_reading.h"

#include <QSet>
#include <QStringList>
#include <QTextFormat>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "platform/files.h"
#include "platform/process.h"

namespace velta::start {

TThreadTimeBudget::TThreadTimeBudget(std::chrono::nanoseconds budget) : end_(platform::ThreadCpuTime() + budget) {}

bool TThreadTimeBudget::Expired() const { return platform::ThreadCpuTime() >= end_; }

std::chrono::nanoseconds TThreadTimeBudget::Remaining() const {
  return std::max(std::chrono::nanoseconds::zero(), end_ - platform::ThreadCpuTime());
}

namespace {

// The pictures the page names, in the order it first names them: the
// page's pictures share a budget, and which of them fit it must not depend
// on a hash's order.
QStringList PictureNames(const QTextDocument& doc) {
  QStringList names;
  QSet<QString> named;
  const auto name = [&](const QString& n) {
    if (!named.contains(n)) {
      named.insert(n);
      names << n;
    }
  };
  for (const QTextFormat& format : doc.allFormats()) {
    if (format.isImageFormat()) name(format.toImageFormat().name());
    if (format.hasProperty(QTextFormat::BackgroundImageUrl))
      name(format.stringProperty(QTextFormat::BackgroundImageUrl));
  }
  return names;
}

TChangelogRefusal CountsRefusal(const RebuiltHtml& page) {
  const auto& n = page.nesting;
  const auto& c = page.counts;
  if (n.depth > kMaxChangelogDepth || n.tables > kMaxChangelogTables) return TChangelogRefusal::TooDeep;
  if (c.pictures > kMaxChangelogPictures || c.floats > kMaxChangelogFloats ||
      c.pictureWork > kMaxChangelogPictureWork || c.anchors > kMaxChangelogAnchors) {
    return TChangelogRefusal::TooCostly;
  }
  if (c.styleWork > kMaxChangelogStyleWork) return TChangelogRefusal::TooMuchStyle;
  return TChangelogRefusal::TooLarge;
}

}  // namespace

TChangelogRead ReadChangelog(const TChangelogJob& job, TChangelogProgress& progress) {
  TChangelogRead out;
  const TThreadTimeBudget budget(job.time);
  QString html;
  try {
    // Opened in the folder: a link out of it is not followed.
    const auto bytes = platform::ReadFileInFolder(job.folder, job.file.filename().u16string(), kMaxChangelogBytes);
    html = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  } catch (const std::exception&) {
    return out;
  }
  out.fileRead = true;
  // Counted before anything reads it as HTML.
  const RebuiltHtml page = RebuildHtml(html, kChangelogLimits);
  out.counts = page.counts;
  if (!page.complete) {
    out.refusal = CountsRefusal(page);
    return out;
  }
  if (progress.cancelled) {
    out.cancelled = true;
    return out;
  }
  // Read into a document of its own, with the browser's font and margin,
  // and counted before anything lays it out.
  out.pictures = std::make_unique<TChangelogPictures>(job.folder);
  auto doc = std::make_unique<TChangelogDocument>(out.pictures.get());
  doc->setDefaultFont(job.font);
  doc->setDocumentMargin(job.margin);
  doc->setHtml(page.page);
  const LayoutCounts counts = ChangelogLayoutCounts(*doc);
  if (!FitsChangelogLayout(counts)) {
    const bool words = counts.longestWord > kMaxChangelogWordLength || counts.wordSquares > kMaxChangelogWordSquares;
    out.refusal =
        words || counts.fonts > kMaxChangelogFonts ? TChangelogRefusal::TooLarge : TChangelogRefusal::TooCostly;
    return out;
  }
  // Its pictures, each file once, within the page's time: a picture that
  // passes its bounds is refused alone and named above the page, and the
  // page is shown without it.
  progress.stage = TChangelogStage::Pictures;
  const QStringList names = PictureNames(*doc);
  progress.picturesNamed = static_cast<int>(names.size());
  for (const QString& name : names) {
    if (progress.cancelled) {
      out.cancelled = true;
      return out;
    }
    (void)doc->resource(QTextDocument::ImageResource, QUrl(name));
    ++progress.picturesRead;
  }
  // The page laid out on trial as the window will lay it out: at the width
  // of its page area, with its font, margin and resolution and the sizes of
  // the pictures read; within half the time left, so that the window's own
  // layout of the page has the other half.
  progress.stage = TChangelogStage::Trial;
  out.setting = job.setting;
  out.setting.pictures = doc->PictureSizes();
  TThreadTimeBudget left = budget;
  out.trial = TryChangelogLayout(page.page, out.setting, left.Remaining() / 2, kChangelogLayoutMemoryBytes);
  left.Spend(out.trial.cpu);
  switch (out.trial.trial) {
    case TChangelogTrial::LaidOut: break;
    case TChangelogTrial::TimeRanOut: out.refusal = TChangelogRefusal::TooSlow; return out;
    case TChangelogTrial::OutOfMemory: out.refusal = TChangelogRefusal::TooMuchMemory; return out;
    case TChangelogTrial::Failed: out.refusal = TChangelogRefusal::LayoutFailed; return out;
  }
  if (progress.cancelled) {
    out.cancelled = true;
    return out;
  }
  out.left = left.Remaining();
  out.document = std::move(doc);
  return out;
}

}  // namespace velta::start
