#include "start/changelog_layout.h"

#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/sanitizer.h"

namespace velta::start {

namespace {

std::filesystem::path& Program() {
  static std::filesystem::path program;
  return program;
}

constexpr char kHead[] = "velta-changelog-layout 1\n";
constexpr char kAnswer[] = "laid-out";
// A request is a page of at most a few MB rebuilt, its settings and the
// sizes of at most a few thousand pictures.
constexpr qsizetype kMaxRequestBytes = qsizetype{64} << 20;
constexpr qsizetype kMaxPictures = 100000;

// The layout program's exit codes beside 0 (laid out).
constexpr int kExitBadRequest = 2;
constexpr int kExitOutOfMemory = 3;
constexpr int kExitFailed = 4;

// Reads the request's fields in order; any field that is not as written
// makes the whole request unreadable.
class RequestReader {
 public:
  explicit RequestReader(const QByteArray& bytes) : s_(bytes) {}

  bool Literal(QByteArrayView text) {
    if (!ok_ || !QByteArrayView(s_).sliced(at_).startsWith(text)) return ok_ = false;
    at_ += text.size();
    return true;
  }
  // The words of one line after `key`.
  QList<QByteArray> Line(QByteArrayView key) {
    if (!Literal(key) || !Literal(" ")) return {};
    const qsizetype end = s_.indexOf('\n', at_);
    if (end < 0) {
      ok_ = false;
      return {};
    }
    const QList<QByteArray> words = s_.mid(at_, end - at_).split(' ');
    at_ = end + 1;
    return words;
  }
  double Number(QByteArrayView key, double low, double high) {
    const QList<QByteArray> w = Line(key);
    return Checked(w.size() == 1 ? w[0] : QByteArray(), low, high);
  }
  double Checked(const QByteArray& word, double low, double high) {
    bool good = false;
    const double v = word.toDouble(&good);
    if (!good || !std::isfinite(v) || v < low || v > high) ok_ = false;
    return ok_ ? v : low;
  }
  // `length` bytes and the line's end after them.
  QByteArray Bytes(qsizetype length, bool lineEnd) {
    if (!ok_ || length < 0 || length > s_.size() - at_) {
      ok_ = false;
      return {};
    }
    QByteArray out = s_.mid(at_, length);
    at_ += length;
    if (lineEnd) Literal("\n");
    return out;
  }
  bool AtEnd() const { return ok_ && at_ == s_.size(); }
  bool Ok() const { return ok_; }

 private:
  const QByteArray& s_;
  qsizetype at_ = 0;
  bool ok_ = true;
};

// The document of the trial: it reads no resource from anywhere; a picture
// has the size the window gave it (its pixels are not needed to lay it out
// and are never touched).
class TrialDocument : public QTextDocument {
 public:
  explicit TrialDocument(const std::map<QString, QSize>& pictures) : pictures_(pictures) {}

 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    if (type != QTextDocument::ImageResource) return QByteArray();
    const auto it = pictures_.find(name.toString());
    return QPixmap(it == pictures_.end() ? QSize(1, 1) : it->second);
  }

 private:
  const std::map<QString, QSize>& pictures_;
};

[[noreturn]] void OutOfMemory() { ::_exit(kExitOutOfMemory); }

[[noreturn]] void Terminated() {
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    } catch (...) {
    }
  }
  ::_exit(kExitFailed);
}

// The environment of the layout program: what it needs to find the fonts
// and Qt's plugins, and the settings of the sanitizers of a checking build;
// no display, no session bus.
std::vector<std::string> LayoutEnvironment() {
  static const char* const kept[] = {"HOME",
                                     "LANG",
                                     "LC_ALL",
                                     "LC_CTYPE",
                                     "XDG_CACHE_HOME",
                                     "XDG_CONFIG_HOME",
                                     "XDG_DATA_DIRS",
                                     "FONTCONFIG_FILE",
                                     "FONTCONFIG_PATH",
                                     "QT_PLUGIN_PATH",
                                     "ASAN_OPTIONS",
                                     "UBSAN_OPTIONS",
                                     "LSAN_OPTIONS"};
  std::vector<std::string> env;
  for (const char* name : kept) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  return env;
}

// A build with the address sanitizer reserves terabytes of address space it
// never uses: its layout program is held to its resident memory alone.
constexpr bool kSanitized = platform::kAddressSanitizer;
// The address space of the layout program beyond the memory it may use: its
// code, Qt's and the fonts' libraries and what the allocators reserve (it
// lays a small page out in 100 MB).
constexpr uint64_t kAddressHeadroom = uint64_t{256} << 20;

}  // namespace

void SetChangelogLayoutProgram(const std::filesystem::path& program) { Program() = program; }
const std::filesystem::path& ChangelogLayoutProgram() { return Program(); }

QByteArray ChangelogLayoutRequest(const QString& page, const TChangelogLayoutSetting& setting) {
  QByteArray r = kHead;
  r += "width " + QByteArray::number(setting.width, 'g', 17) + '\n';
  r += "margin " + QByteArray::number(setting.margin, 'g', 17) + '\n';
  r += "dpi " + QByteArray::number(setting.dpiX) + ' ' + QByteArray::number(setting.dpiY) + '\n';
  const QByteArray font = setting.font.toUtf8();
  r += "font " + QByteArray::number(font.size()) + '\n' + font + '\n';
  r += "pictures " + QByteArray::number(static_cast<qsizetype>(setting.pictures.size())) + '\n';
  for (const auto& [name, size] : setting.pictures) {
    const QByteArray n = name.toUtf8();
    r += "picture " + QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height()) + ' ' +
         QByteArray::number(n.size()) + '\n' + n + '\n';
  }
  const QByteArray p = page.toUtf8();
  r += "page " + QByteArray::number(p.size()) + '\n' + p;
  return r;
}

std::optional<TChangelogLayoutJob> ReadChangelogLayoutRequest(const QByteArray& request) {
  RequestReader in(request);
  TChangelogLayoutJob job;
  in.Literal(kHead);
  job.setting.width = in.Number("width", 0, 1e6);
  job.setting.margin = in.Number("margin", 0, 1e4);
  const QList<QByteArray> dpi = in.Line("dpi");
  if (dpi.size() != 2) return std::nullopt;
  job.setting.dpiX = static_cast<int>(in.Checked(dpi[0], 1, 10000));
  job.setting.dpiY = static_cast<int>(in.Checked(dpi[1], 1, 10000));
  const auto length = [&](QByteArrayView key) {
    return static_cast<qsizetype>(in.Number(key, 0, static_cast<double>(kMaxRequestBytes)));
  };
  job.setting.font = QString::fromUtf8(in.Bytes(length("font"), true));
  const auto pictures = static_cast<qsizetype>(in.Number("pictures", 0, kMaxPictures));
  for (qsizetype k = 0; k < pictures && in.Ok(); ++k) {
    const QList<QByteArray> w = in.Line("picture");
    if (w.size() != 3) return std::nullopt;
    const int width = static_cast<int>(in.Checked(w[0], 1, 1 << 24));
    const int height = static_cast<int>(in.Checked(w[1], 1, 1 << 24));
    const QString name = QString::fromUtf8(in.Bytes(static_cast<qsizetype>(in.Checked(w[2], 0, 1 << 20)), true));
    job.setting.pictures[name] = QSize(width, height);
  }
  job.page = QString::fromUtf8(in.Bytes(length("page"), false));
  if (!in.AtEnd()) return std::nullopt;
  return job;
}

TChangelogTrialResult TryChangelogLayout(const QString& page, const TChangelogLayoutSetting& setting,
                                         std::chrono::nanoseconds cpu, uint64_t memoryBytes) {
  TChangelogTrialResult out;
  if (Program().empty()) return out;
  const QByteArray request = ChangelogLayoutRequest(page, setting);
  platform::BoundedRunLimits limits;
  limits.cpu = cpu;
  limits.memory_bytes = memoryBytes;
  limits.address_headroom = kSanitized ? 0 : kAddressHeadroom;
  limits.max_output = 256;
  platform::BoundedRunResult run;
  try {
    run = platform::RunBoundedProcess(Program(), {kChangelogLayoutArgument},
                                      std::string_view(request.constData(), static_cast<size_t>(request.size())),
                                      LayoutEnvironment(), limits);
  } catch (const std::exception&) {
    return out;
  }
  out.cpu = run.cpu;
  out.peakMemoryBytes = run.peak_memory_bytes;
  switch (run.end) {
    case platform::BoundedRunEnd::TimeRanOut: out.trial = TChangelogTrial::TimeRanOut; break;
    case platform::BoundedRunEnd::OutOfMemory: out.trial = TChangelogTrial::OutOfMemory; break;
    case platform::BoundedRunEnd::Exited:
      if (run.exit_code == kExitOutOfMemory) {
        out.trial = TChangelogTrial::OutOfMemory;
      } else if (run.exit_code == 0) {
        // "laid-out <height> <largest resident memory in bytes>" and nothing
        // else.
        const QByteArray answer = QByteArray::fromStdString(run.output);
        const QList<QByteArray> words = answer.chopped(answer.endsWith('\n') ? 1 : 0).split(' ');
        bool number = false, bytes = false;
        const double height = words.size() == 3 ? words[1].toDouble(&number) : 0;
        const qulonglong peak = words.size() == 3 ? words[2].toULongLong(&bytes) : 0;
        if (answer.endsWith('\n') && words[0] == kAnswer && number && bytes && std::isfinite(height) && height >= 0) {
          out.trial = TChangelogTrial::LaidOut;
          out.height = height;
          // Its own account, to its end (the runner's last look may come
          // before its last growth).
          out.peakMemoryBytes = std::max<uint64_t>(out.peakMemoryBytes, peak);
        }
      }
      break;
    default: break;
  }
  return out;
}

int RunChangelogLayout() {
  std::set_new_handler(OutOfMemory);
  std::set_terminate(Terminated);
  QByteArray request;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kExitBadRequest;
    if (n == 0) break;
    if (request.size() + n > kMaxRequestBytes) return kExitBadRequest;
    request.append(buf, n);
  }
  const std::optional<TChangelogLayoutJob> job = ReadChangelogLayoutRequest(request);
  if (!job) return kExitBadRequest;
  request.clear();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "changelog-layout";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  // The fonts at the window's resolution: measured on a picture of that
  // resolution where the offscreen screen has another one.
  QImage device(1, 1, QImage::Format_RGB32);
  device.setDotsPerMeterX(static_cast<int>(std::lround(job->setting.dpiX / 0.0254)));
  device.setDotsPerMeterY(static_cast<int>(std::lround(job->setting.dpiY / 0.0254)));
  TrialDocument doc(job->setting.pictures);
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || std::lround(screen->logicalDotsPerInchY()) != job->setting.dpiY ||
      std::lround(screen->logicalDotsPerInchX()) != job->setting.dpiX) {
    layout->setPaintDevice(&device);
  }
  QFont font;
  if (!font.fromString(job->setting.font)) return kExitBadRequest;
  doc.setDefaultFont(font);
  doc.setDocumentMargin(job->setting.margin);
  doc.setHtml(job->page);
  doc.setPageSize(QSizeF(job->setting.width, -1));
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) layout->blockBoundingRect(block);
  // The height, and the largest resident memory of this process since it
  // started: the trial's own.
  const std::string answer = std::string(kAnswer) + " " +
                             QByteArray::number(layout->documentSize().height(), 'g', 17).toStdString() + " " +
                             std::to_string(platform::PeakResidentBytes(static_cast<int>(::getpid()))) + "\n";
  if (::write(1, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return kExitFailed;
  // Nothing of the page is kept: the process ends without taking its
  // document and fonts apart.
  ::_exit(0);
}

}  // namespace velta::start
