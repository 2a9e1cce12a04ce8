/*
 * Turns the errno of a failed call into a stored code, a system message and a full text, then
 * raises it unless raising is switched off. Both handlers copy errno and leave the rest to Record,
 * which sets the three fields before raising, so they are still readable after the exception is
 * caught.
 */
#include "platform/winapi_error.h"

#include <cerrno>
#include <cstring>

namespace velta::platform {

namespace {

// Leading and trailing blanks and control characters removed.
std::string_view TrimControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

std::string SystemMessage(int code) {
  char buf[256];
  // The GNU form returns the text (possibly a static one).
  const char* text = ::strerror_r(code, buf, sizeof buf);
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

void TWinAPIConsumer::Record(std::string_view msg, int code, bool api, std::string_view method,
                             std::string_view api_name) {
  std::string head(TrimControls(msg));
  // The line break is added only if text is left after trimming, so a blank message leaves no
  // empty first line.
  if (!head.empty()) head += "\r\n";
  fLastError = code;
  fLastErrorMessage = SystemMessage(code);
  if (api) {
    // ClassName is virtual, so the text carries the name a descendant gives.
    fLastErrorMessageFull = head + ClassName() + "." + std::string(method) + "(): " + std::string(api_name) + " (" +
                            std::to_string(code) + ", " + fLastErrorMessage + ")";
  } else {
    fLastErrorMessageFull = head + "Error: " + std::to_string(code) + ", " + fLastErrorMessage;
  }
  if (fRaiseExceptions) RaiseWinAPIException(fLastErrorMessageFull);
}

void TWinAPIConsumer::HandleLastError(std::string_view msg) {
  // Copied first, because building the strings may change errno.
  const int code = errno;
  Record(msg, code, false, {}, {});
}

void TWinAPIConsumer::HandleLastAPIError(std::string_view method_name, std::string_view api_name,
                                         std::string_view msg) {
  const int code = errno;
  Record(msg, code, true, method_name, api_name);
}

void TWinAPIConsumer::RaiseWinAPIException(const std::string& msg) { throw EWinAPIException(msg); }

}  // namespace velta::platform
