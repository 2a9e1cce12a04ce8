// A program's start as the X server sees it, for the start-up test and the
// start-up benchmarks: a connection of its own to the display that watches
// the top-level windows (made, mapped, unmapped, destroyed, with their
// rectangles) and grabs the whole screen, so that a window that is drawn
// and then taken away again, or made anew, is seen as such and not as
// shown.
#pragma once

#include <xcb/xcb.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace velta::app::screen_watch {

struct WindowEvent {
  enum Art { Made, Mapped, Unmapped, Destroyed };
  double seconds = 0;  // when it was read, on the watcher's clock
  Art art = Made;
  uint32_t window = 0;
};

class ScreenWatch {
 public:
  // Connects to $DISPLAY; Ok() is false when that fails.
  ScreenWatch() : connection_(xcb_connect(nullptr, nullptr), &xcb_disconnect) {
    if (xcb_connection_has_error(connection_.get()) != 0) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data;
    if (screen == nullptr) return;
    root_ = screen->root;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t c = xcb_change_window_attributes_checked(connection_.get(), root_, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* e = xcb_request_check(connection_.get(), c)) {
      std::free(e);
      return;
    }
    ok_ = true;
  }
  bool Ok() const { return ok_; }
  QSize ScreenSize() const { return {width_, height_}; }

  // Reads the window events that have arrived; each gets `seconds`.
  void Poll(double seconds) {
    if (!ok_) return;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(connection_.get())) {
      switch (ev->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
          const auto* c = reinterpret_cast<const xcb_create_notify_event_t*>(ev);
          rects_[c->window] = QRect(c->x, c->y, c->width, c->height);
          events_.push_back({seconds, WindowEvent::Made, c->window});
          break;
        }
        case XCB_CONFIGURE_NOTIFY: {
          const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(ev);
          rects_[c->window] = QRect(c->x, c->y, c->width, c->height);
          break;
        }
        case XCB_MAP_NOTIFY:
          events_.push_back(
              {seconds, WindowEvent::Mapped, reinterpret_cast<const xcb_map_notify_event_t*>(ev)->window});
          break;
        case XCB_UNMAP_NOTIFY:
          events_.push_back(
              {seconds, WindowEvent::Unmapped, reinterpret_cast<const xcb_unmap_notify_event_t*>(ev)->window});
          break;
        case XCB_DESTROY_NOTIFY:
          events_.push_back(
              {seconds, WindowEvent::Destroyed, reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window});
          break;
        default: break;
      }
      std::free(ev);
    }
  }

  // The whole screen as it is now (null when the server refuses).
  QImage Grab() const {
    if (!ok_) return {};
    xcb_get_image_cookie_t c = xcb_get_image(connection_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0,
                                             static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), ~0u);
    xcb_get_image_reply_t* r = xcb_get_image_reply(connection_.get(), c, nullptr);
    if (r == nullptr) return {};
    const int bytes = xcb_get_image_data_length(r);
    QImage image;
    if (r->depth == 24 && bytes == width_ * height_ * 4) {
      image = QImage(xcb_get_image_data(r), width_, height_, width_ * 4, QImage::Format_RGB32).copy();
    }
    std::free(r);
    return image;
  }

  const std::vector<WindowEvent>& Events() const { return events_; }
  // The window's rectangle as last made or configured (empty when unknown).
  QRect Rect(uint32_t window) const {
    const auto it = rects_.find(window);
    return it == rects_.end() ? QRect() : it->second;
  }
  // The largest window that was mapped, when it is at least 640 x 480
  // pixels (0 otherwise): a program's main window, beside which its start
  // picture and hints are small.
  uint32_t MainWindow() const {
    uint32_t best = 0;
    int64_t area = 640 * 480 - 1;
    for (const WindowEvent& e : events_) {
      if (e.art != WindowEvent::Mapped) continue;
      const QRect r = Rect(e.window);
      const int64_t a = static_cast<int64_t>(r.width()) * r.height();
      if (a > area) {
        area = a;
        best = e.window;
      }
    }
    return best;
  }
  // The events of one window of one kind.
  int Count(uint32_t window, WindowEvent::Art art) const {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                          [&](const WindowEvent& e) { return e.window == window && e.art == art; }));
  }
  // When the window was first mapped (negative when never).
  double FirstMapped(uint32_t window) const {
    for (const WindowEvent& e : events_)
      if (e.window == window && e.art == WindowEvent::Mapped) return e.seconds;
    return -1;
  }
  // How often a window of at least `least` pixels that was mapped was
  // unmapped or destroyed.
  int TakenAway(int64_t least) const {
    std::map<uint32_t, bool> mapped;
    int n = 0;
    for (const WindowEvent& e : events_) {
      const QRect r = Rect(e.window);
      if (static_cast<int64_t>(r.width()) * r.height() < least) continue;
      if (e.art == WindowEvent::Mapped) {
        mapped[e.window] = true;
      } else if ((e.art == WindowEvent::Unmapped || e.art == WindowEvent::Destroyed) && mapped[e.window]) {
        mapped[e.window] = false;
        ++n;
      }
    }
    return n;
  }

 private:
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
  bool ok_ = false;
  xcb_window_t root_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<WindowEvent> events_;
  std::map<uint32_t, QRect> rects_;
};

// The smallest rectangle around the pixels in which two pictures of the
// same size differ (empty when they are equal).
inline QRect Differs(const QImage& a, const QImage& b) {
  int left = a.width(), right = -1, top = a.height(), bottom = -1;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (((pa[x] ^ pb[x]) & 0xFFFFFFu) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A change no larger than a text caret (its blinking is no change of what
// the window shows).
inline bool CaretSized(const QRect& changed) { return changed.width() <= 4 && changed.height() <= 40; }

}  // namespace velta::app::screen_watch
