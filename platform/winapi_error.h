// The common base of the wrappers of system calls of the services (the
// update service's message slots, service control): after a call fails, the wrapper calls one
// of two handlers, which take the calling thread's error code (errno) and its
// message, build a full message text, remember all three, and raise
// EWinAPIException unless the object was told not to raise.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velta::platform {

class EWinAPIException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TWinAPIConsumer {
 public:
  TWinAPIConsumer() = default;
  virtual ~TWinAPIConsumer() = default;

  // For a failure outside a named system call:
  //   "<Msg>\r\nError: <code>, <message>" (without the Msg line when empty).
  virtual void HandleLastError(std::string_view msg);
  // Right after a named system call failed (call it before any other system
  // call, so that the error code is still the call's own):
  //   "<Msg>\r\n<Class>.<Method>(): <Api> (<code>, <message>)".
  virtual void HandleLastAPIError(std::string_view method_name, std::string_view api_name, std::string_view msg);
  // Raises EWinAPIException with the text.
  virtual void RaiseWinAPIException(const std::string& msg);

  // The class name used in the full text; descendants name themselves.
  virtual std::string ClassName() const { return "TWinAPIConsumer"; }

 protected:
  int fLastError = 0;
  std::string fLastErrorMessage;
  std::string fLastErrorMessageFull;
  bool fRaiseExceptions = true;

 private:
  void Record(std::string_view msg, int code, bool api, std::string_view method, std::string_view api_name);
};

// The same with the error details and the raise switch public.
class TWinAPIConsumerPublic : public TWinAPIConsumer {
 public:
  int LastError() const { return fLastError; }
  const std::string& LastErrorMessage() const { return fLastErrorMessage; }
  const std::string& LastErrorMessageFull() const { return fLastErrorMessageFull; }
  bool RaiseExceptions() const { return fRaiseExceptions; }
  void SetRaiseExceptions(bool v) { fRaiseExceptions = v; }
  std::string ClassName() const override { return "TWinAPIConsumerPublic"; }
};

}  // namespace velta::platform
