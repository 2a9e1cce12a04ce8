// Exact points at which the tests end (or disturb) a real Veltasvc: the
// preloaded library of update/service/testing/kill_at.cpp, set up through
// the environment of the processes started while a KillPoint lives, and the
// reading of its event log.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"
#include "update/service/tests/service_e2e.h"
#include "update/shared/tests/update_env.h"

namespace velta::update::testing {

// A service started while this lives is killed right after the `at`-th
// successful `call` ("rename", "link", "unlink", "create", "openat"; several
// separated by commas) on `path` (a path, a plain name or a pattern;
// "none": never); with a log file, its renames, links, unlinks, creations
// and folder flushes are written there in order. With `exchange`, the two
// paths change places at that point instead, and the service goes on.
struct KillPoint {
  velta::testing::ScopedEnv preload;
  velta::testing::ScopedEnv call;
  velta::testing::ScopedEnv path;
  velta::testing::ScopedEnv at;
  velta::testing::ScopedEnv asan;
  velta::testing::ScopedEnv log;
  velta::testing::ScopedEnv exchange_a;
  velta::testing::ScopedEnv exchange_b;
  KillPoint(const std::string& call_name, const std::string& path_name, int n,
            const std::optional<std::string>& log_file = std::nullopt,
            const std::optional<std::pair<std::filesystem::path, std::filesystem::path>>& exchange = std::nullopt)
      : preload("LD_PRELOAD", std::string(VELTA_KILL_AT_LIBRARY)),
        call("VELTA_KILL_CALL", call_name),
        path("VELTA_KILL_PATH", path_name),
        at("VELTA_KILL_AT", std::to_string(n)),
        // The sanitizer's run-time then need not come first.
        asan("ASAN_OPTIONS",
             std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") + ":verify_asan_link_order=0"),
        log("VELTA_EVENT_LOG", log_file),
        exchange_a("VELTA_EXCHANGE_A", exchange ? std::optional<std::string>(exchange->first.string()) : std::nullopt),
        exchange_b("VELTA_EXCHANGE_B",
                   exchange ? std::optional<std::string>(exchange->second.string()) : std::nullopt) {}
};

// The lines of an event log ("<call> <path>").
inline std::vector<std::string> EventLines(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  std::istringstream in(ReadText(log));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace e2e {

inline int Count(const std::vector<TIPCMessage>& l, int32_t type) {
  int n = 0;
  for (const auto& m : l) n += m.MessageType == type;
  return n;
}

// Everything the client hears until the service answers a request for its
// state: the messages sent before (also by a service killed since) come
// first on the client's slot. (A status request would not do: the service
// also sends its status without being asked, and a late report could
// follow the first status that arrives.)
inline std::vector<TIPCMessage> HeardUntilAnswer(Client& c) {
  c.Send(ipcGetState);
  return c.UntilProgressing(ipcStateReply);
}

// Adds to `heard` what the client hears until a message of the type, and
// then until the service answers a request for its state.
inline void HearUntilAndAnswer(Client& c, int32_t type, std::vector<TIPCMessage>& heard) {
  for (auto& m : c.UntilProgressing(type)) heard.push_back(std::move(m));
  for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
}

inline bool CheckInstallable(Client& c, const UpdateSite& site) {
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  return Client::Has(c.UntilProgressing(ipcUpdateInstallable), ipcUpdateInstallable);
}

// Starts the service (program) with a kill point on the `at`-th successful
// `call` on `path`, has it install what the site offers and waits until the
// kill point has ended it; sig, when given, gets the signal that did.
inline void InstallUntilKilled(const Installation& inst, Client& c, const UpdateSite& site, const std::string& call,
                               const std::string& path, int at, int* sig = nullptr,
                               const fs::path& program = VELTA_SERVICE_PROGRAM) {
  std::optional<KillPoint> kill;
  kill.emplace(call, path, at);
  Service svc(inst, true, program);
  kill.reset();
  ASSERT_TRUE(CheckInstallable(c, site));
  c.Send(ipcStartInstall);
  ASSERT_TRUE(svc.WaitEnd(20s, sig)) << "the kill point was not reached";
  // The next service finds no marker of this one.
  fs::remove(platform::ServiceReadyMarker("Veltasvc"));
}

}  // namespace e2e

}  // namespace velta::update::testing
