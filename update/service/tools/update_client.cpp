// velta-update-client: a small command-line peer of the update service. It
// sends messages of the protocol to the service's slot and prints the
// messages that arrive at its own slot.
//
//   velta-update-client [--name SLOT] [--to SLOT] send TYPE [--text T |
//       --byte N | --int N | --json J] [--repeat N]
//   velta-update-client [--name SLOT] listen [--count N] [--timeout MS]
//
// TYPE is a catalogue name ("ipcGetStatus") or number. Exit status 0 when
// every send succeeded (or every expected message arrived), 1 otherwise,
// 2 for a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "update/service/ipc_message.h"

using namespace velta::update;

namespace {

// Returns the exit status for a wrong command line, so main can end with the call itself.
int Usage() {
  std::cerr << "usage: velta-update-client [--name SLOT] [--to SLOT] send TYPE [--text T|--byte N|"
               "--int N|--json J] [--repeat N]\n"
               "       velta-update-client [--name SLOT] listen [--count N] [--timeout MS]\n";
  return 2;
}

// There is no table from name to number, so the search runs the other way: it asks
// IPCMessageTypeName for the first twenty numbers after each base and compares the names. A
// catalogue name beyond those twenty would not be found. Text that matches no name is read as a
// decimal number, which need not be in the catalogue, so types without a name can be sent too.
bool ParseType(const std::string& s, int32_t& type) {
  for (int32_t base : {100100000, 100200000, 100300000, 100400000, 200100000, 200200000, 200300000}) {
    for (int32_t i = 0; i < 20; ++i) {
      if (IPCMessageTypeName(base + i) == s) {
        type = base + i;
        return true;
      }
    }
  }
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  // strtol stops at the first character it cannot use: "abc" leaves end at the start and "12x"
  // leaves it at the x, and both are refused.
  if (end == s.c_str() || *end != '\0') return false;
  type = static_cast<int32_t>(v);
  return true;
}

// Builds one tab-separated line: ID, type number, type name or "?", payload size and, for payloads
// it can decode, the value.
std::string Describe(const TIPCMessage& m) {
  std::string out = std::to_string(m.ID) + "\t" + std::to_string(m.MessageType) + "\t";
  const auto name = IPCMessageTypeName(m.MessageType);
  out += name.empty() ? "?" : std::string(name);
  out += "\t" + std::to_string(m.Data.size());
  // The division drops the last five digits, so 200300004 gives 2003.
  const int32_t kind = m.MessageType / 100000;
  // Tested before the type, so a single byte prints as a number whatever the message is. to_string
  // promotes the byte to int and yields "65", not "A".
  if (m.Data.size() == 1) {
    out += "\t" + std::to_string(m.Data[0]);
  } else if (m.MessageType >= ipcFilesDone && m.MessageType <= ipcBytesTotal) {
    out += "\t" + std::to_string(PayloadToInt(m.Data));
  } else if (!m.Data.empty() && (kind == 2003 || kind == 1004 || m.MessageType == ipcClientNeedsUpdate)) {
    out += "\t" + velta::platform::Utf16ToUtf8(BytesToString(m.Data));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = "Velta\\UpdateClient\\Main";
  std::string to = "Velta\\UpdateService\\Main";
  int i = 1;
  // Takes option and value in pairs and stops at the first word that is neither option, which is
  // the command. With "--name X listen" argc is 4, the pair moves i to 3, and the loop ends there
  // because nothing follows "listen".
  for (; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--name") {
      name = argv[i + 1];
    } else if (a == "--to") {
      to = argv[i + 1];
    } else {
      break;
    }
  }
  if (i >= argc) return Usage();
  const std::string cmd = argv[i++];
  // stoi and stol throw on text that is no number or is out of range; the handler below turns that
  // into exit status 2.
  try {
    if (cmd == "send") {
      if (i >= argc) return Usage();
      int32_t type = 0;
      if (!ParseType(argv[i++], type)) return Usage();
      std::vector<uint8_t> payload;
      long repeat = 1;
      // Each payload option replaces the payload set before it, so the last one counts. With none
      // of them the message goes out empty.
      for (; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const std::string v = argv[i + 1];
        if (a == "--text") {
          payload = PayloadOfText(velta::platform::Utf8ToUtf16(v));
        } else if (a == "--byte") {
          payload = {static_cast<uint8_t>(std::stoi(v))};
        } else if (a == "--int") {
          payload = PayloadOfInt(static_cast<int32_t>(std::stol(v)));
        } else if (a == "--json") {
          payload = PayloadOfText(velta::platform::Utf8ToUtf16(v));
        } else if (a == "--repeat") {
          repeat = std::stol(v);
        } else {
          return Usage();
        }
      }
      // An option without its value ends the loop early and leaves i short of argc, so it is
      // refused before anything is sent.
      if (i != argc) return Usage();
      // A sender needs no slot of its own to read; it still names one.
      TUpdateIPCNode node(velta::platform::Utf8ToUtf16(name + "\\Sender"), false);
      const std::u16string recipient = velta::platform::Utf8ToUtf16(to);
      int failed = 0;
      for (long n = 0; n < repeat; ++n) {
        if (!node.Send(recipient, type, payload)) {
          ++failed;
          // A failure of the first send ends the run with its message. Later failures are just
          // counted: if the third of five fails, the other two are still sent and the exit status
          // is 1.
          if (n == 0) {
            std::cerr << node.LastErrorMessage() << "\n";
            return 1;
          }
        }
      }
      return failed == 0 ? 0 : 1;
    }
    if (cmd == "listen") {
      long count = 1;
      long timeout = 5000;
      for (; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--count") {
          count = std::stol(argv[i + 1]);
        } else if (a == "--timeout") {
          timeout = std::stol(argv[i + 1]);
        } else {
          return Usage();
        }
      }
      TUpdateIPCNode node(velta::platform::Utf8ToUtf16(name), false);
      if (!node.Ready()) {
        std::cerr << node.LastErrorMessage() << "\n";
        return 1;
      }
      node.SetPollInterval(20);
      // endl flushes, so a program reading through a pipe sees the line before the wait for
      // messages begins.
      std::cout << "ready" << std::endl;
      long got = 0;
      // The steady clock keeps the time limit right when the system time is changed during the
      // wait.
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
      // The count is tested between batches and a batch is printed whole, so got can pass count;
      // hence the comparison with >= at the end.
      while (got < count && std::chrono::steady_clock::now() < end) {
        std::vector<TIPCMessage> list;
        if (node.GetMessages(list)) {
          for (const auto& m : list) {
            std::cout << Describe(m) << "\n";
            ++got;
          }
          std::cout.flush();
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      return got >= count ? 0 : 1;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  return Usage();
}
