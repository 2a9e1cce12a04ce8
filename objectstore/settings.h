// Module-wide settings of the object store and the small routines that all its
// classes share: error reporting (message or exception), the message hook, the
// packer mode, index and range checks, kind names, bit helpers, float compare
// and the mask test of the name searches.
//
// Every deliverable links the store statically and so has its own copy of
// these settings. Shared state follows one rule: the settings are per thread.
// Every thread starts with the defaults (errors raise exceptions, no message
// is shown, no hook), so a guard or a switch on one thread never changes the
// error mode of another. Only the main program switches its user-interface
// thread to messages (UseMessageMode); a hook made with UiThreadMessageHook
// hands the messages of another thread to the user-interface thread. Use
// UniSettingsGuard to switch them for a scope.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velta::store {

class TUniversalObject;

// ---- exceptions -------------------------------------------------------------

// Base of the store's exceptions. Message() is the text for the user,
// Details() the technical account behind it (empty for most errors); what()
// holds both as UTF-8.
class EUniListError : public std::runtime_error {
 public:
  explicit EUniListError(const std::u16string& msg, const std::u16string& details = {});
  const std::u16string& Message() const { return msg_; }
  const std::u16string& Details() const { return details_; }

 private:
  std::u16string msg_;
  std::u16string details_;
};
class EUniListIndexError : public EUniListError {
 public:
  using EUniListError::EUniListError;
};
class EUniListReadError : public EUniListError {
 public:
  using EUniListError::EUniListError;
};
class EUniListVersionError : public EUniListError {
 public:
  using EUniListError::EUniListError;
};
class EUniListWriteError : public EUniListError {
 public:
  using EUniListError::EUniListError;
};

// ---- enumerations shared by the store ---------------------------------------

enum class TCompressMode : uint8_t { Good = 0, Fast = 1, Auto = 2 };

enum TAccessKind : uint8_t {
  akNavigate,
  akRead,
  akWrite,
  akCreate,
  akPositionChange,
  akDelete,
  akEditAccess,
  akExecute,
  akAll
};

// Message arguments.
inline constexpr int kDlgWarning = 0;
inline constexpr int kDlgError = 1;
inline constexpr int kDlgConfirmation = 3;
inline constexpr int kBtnYesNo = 3;
inline constexpr int kBtnOk = 4;
inline constexpr int kResultYes = 6;

// (Msg, DlgType, Buttons, HelpCtx) -> the button that closed the message.
using TUniMessageHook = std::function<int(const std::u16string&, int, int, int)>;
// (Msg, Details, DlgType, Buttons) -> the button: a message with its
// technical details, which the user sees apart from it.
using TUniDetailedMessageHook = std::function<int(const std::u16string&, const std::u16string&, int, int)>;

// ---- settings -----------------------------------------------------------------

struct UniStoreSettings {
  bool UniErrorsAsMessages = false;
  bool UniIndexErrorsAsMessages = false;
  bool UniValueMessages = false;
  TCompressMode UniCompressMode = TCompressMode::Fast;
  TAccessKind UniAccessLimit = akAll;
  // When empty, messages are written to stderr and answered with 0.
  TUniMessageHook UniMessageHook;
  // Shows the messages that carry details; when empty, UniMessageHook shows
  // the message with the details after it.
  TUniDetailedMessageHook UniDetailedMessageHook;
};

// The settings of this deliverable's copy of the store, for the calling thread.
UniStoreSettings& UniSettings();

// The main program's error mode, for its user-interface thread: errors, index
// errors and value checks are shown as messages through the hook (stderr
// when it is empty) instead of being raised.
void UseMessageMode(TUniMessageHook hook);

// The user-interface thread as the store's messages see it. The user
// interface implements it over its event loop.
class UiThread {
 public:
  virtual ~UiThread() = default;
  // True on the user-interface thread itself.
  virtual bool IsCurrent() const = 0;
  // Runs the task on the user-interface thread, later.
  virtual void Post(std::function<void()> task) = 0;
};

// A hook that shows every message through `show` on the user-interface
// thread: directly when called there, otherwise posted to it, waiting for the
// answer. `ui` must outlive every thread that uses the hook. An exception of
// `show` answers 0.
TUniMessageHook UiThreadMessageHook(UiThread& ui, TUniMessageHook show);

// Restores the settings that were in force at construction.
class UniSettingsGuard {
 public:
  UniSettingsGuard() : saved_(UniSettings()) {}
  ~UniSettingsGuard() { UniSettings() = saved_; }
  UniSettingsGuard(const UniSettingsGuard&) = delete;
  UniSettingsGuard& operator=(const UniSettingsGuard&) = delete;

 private:
  UniStoreSettings saved_;
};

// Switches the three reporting settings off (every error raises, no message is
// shown) for the guard's lifetime, as the calculation libraries do.
class UniExceptionModeGuard : public UniSettingsGuard {
 public:
  UniExceptionModeGuard();
};

// ---- routines -------------------------------------------------------------------

// Calls the hook, or writes the message to stderr; never throws (0 on failure).
int ShowUniMessage(const std::u16string& msg, int dlg_type, int buttons, int help_ctx = 0);
// The same for a message with details (see UniDetailedMessageHook); without
// details it is the call above.
int ShowUniMessage(const std::u16string& msg, const std::u16string& details, int dlg_type, int buttons);

// Reports an error in the store's error mode: a message (error, OK) while
// UniErrorsAsMessages is on, else throws E with the text.
template <typename E = EUniListError>
void ReportUniError(const std::u16string& msg) {
  if (UniSettings().UniErrorsAsMessages) {
    ShowUniMessage(msg, kDlgError, kBtnOk, 0);
  } else {
    throw E(msg);
  }
}
// The same with the technical details of the error.
template <typename E = EUniListError>
void ReportUniError(const std::u16string& msg, const std::u16string& details) {
  if (UniSettings().UniErrorsAsMessages) {
    ShowUniMessage(msg, details, kDlgError, kBtnOk);
  } else {
    throw E(msg, details);
  }
}

bool CheckIndex(int64_t index, int64_t max_index);
// kind: 1 date, 2 time, 3 date and time, any other plain "%.3f".
bool CheckMinValue(int kind, double new_value, double min_value);
bool CheckMaxValue(int kind, double new_value, double max_value);

std::u16string GetPropertyKindName(int kind);
int GetCharNLength(int kind);
bool CheckAccess(TAccessKind access, int32_t security_value);
std::u16string BoolToJaNein(bool value);
std::u16string BoolToStr01(bool value);
bool TextIsTrue(std::u16string_view text);

bool IsBitSet_Byte(uint8_t value, int bit);
void SetBit_Byte(uint8_t& value, int bit, bool on);
bool IsBitSet_Integer(int32_t value, int bit);
void SetBit_Integer(int32_t& value, int bit, bool on);

void RoundTimeToSeconds(double& value);
void RoundDateTimeToSeconds(double& value);
int CompareFloat(double a, double b);

bool IsByteValue(double v);
bool IsSmallIntValue(double v);
bool IsSingleRange(double v);
bool IsMoneyRange(double v);

bool FileIsReadOnly(const std::string& file_name);

// The mask test of the name searches; the options come from the search
// object's ObjectStatus bits (1 case-sensitive, 2 whole text, 3 star wildcard).
bool MatchesSearchName(const TUniversalObject& search_object, std::u16string_view text, std::u16string_view mask);
bool MatchesSearchMask(int32_t options, std::u16string_view text, std::u16string_view mask);

// Small text helpers used across the store.
std::u16string U16(std::string_view utf8);
std::u16string U16Format(std::u16string_view pattern, std::initializer_list<std::u16string> args);
std::u16string U16Int(int64_t v);

}  // namespace velta::store
