// Two members of the admin group ("nogroup"), users 65534 and 65533, that
// send requests to the real Veltasvc through the test's client program, each
// from a slot of its own; the service's answers and the ends of actions go to
// the test's client slot, which belongs to the first member. Needs root.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/keystore.h"
#include "update/service/mailslot.h"
#include "update/service/tests/service_e2e.h"

namespace velta::update::testing::e2e {

struct TwoMembers {
  static constexpr uid_t kFirst = 65534, kSecond = 65533;
  static constexpr gid_t kGroup = 65534;

  // The group is the service's admin group, and the members reach the
  // slots' folder.
  explicit TwoMembers(const Installation& inst) {
    platform::KeyStore::Open(RootKey::Machine).WriteString(kUpdateOptionsKey, u"AdminGroup", u"nogroup");
    ::chmod(inst.env.dir().c_str(), 0755);
    ::chmod((inst.env.dir() / "slots").c_str(), 01777);
  }
  // The test's client slot (a Client's) becomes the first member's.
  static bool GiveClientSlotToFirst() {
    const std::string slot = TMailslotBase(platform::Utf16ToUtf8(kClientSlotName)).FullName();
    return ::chown(slot.c_str(), kFirst, kGroup) == 0;
  }
  // Sends one message as the user, from the slot of that name.
  static bool Send(uid_t uid, const char* slot_name, const char* type) {
    const velta::testing::ChildEnd end = velta::testing::RunChild(
        {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(kGroup), "--clear-groups",
         VELTA_UPDATE_CLIENT, "--name", slot_name, "send", type});
    EXPECT_TRUE(end.ExitedWith(0)) << end;
    return end.ExitedWith(0);
  }
  // The first member's request and then the second's wait in the service's
  // slot before it takes either (it is stopped meanwhile): it handles them
  // one right after the other.
  static bool SendBoth(pid_t service, const char* first_type, const char* second_type) {
    if (::kill(service, SIGSTOP) != 0) return false;
    const bool first = Send(kFirst, "VeltaFirst", first_type);
    const bool second = Send(kSecond, "VeltaSecond", second_type);
    return ::kill(service, SIGCONT) == 0 && first && second;
  }
};

}  // namespace velta::update::testing::e2e
