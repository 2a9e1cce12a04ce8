#include "design/model/catalogue_offer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velta::design {
namespace catalogue_offer_test {
namespace {

Guid G(const char* text) { return *ParseGuid(std::string_view(text)); }

// A damaged GUID text is read as the GUID it was when it is within eight
// edits of one's digits and no other is as near; a text that is one of the
// GUIDs reads as itself, and a GUID's text that names none of them like any
// damaged text (it used to read as itself: a link naming no record was
// taken for one). Two different GUIDs lie about 30 edits apart.
TEST(GuidLeser, ADamagedTextReadsAsTheOneGuidItIsNear) {
  const Guid a = G("{0F1E2D3C-4B5A-4697-A8B9-CADBECFD0E1F}");
  const Guid b = G("{9A8B7C6D-5E4F-4031-9213-243546576879}");
  // Shares its first group with a, its last with nothing.
  const Guid c = G("{0F1E2D3C-1111-4222-9333-444455556666}");
  // Two digits from a.
  const Guid d = G("{0F1E2D3C-4B5A-4697-A8B9-CADBECFD0E2E}");
  const TGuidLeser leser({a, b, c, d, b});
  struct Fall {
    const char* text;
    std::optional<Guid> erwartet;
  };
  const std::vector<Fall> faelle = {
      {"{0F1E2D3C-4B5A-4697-A8B9-CADBECFD0E1F}", a},
      {"{0f1e2d3c-4b5a-4697-a8b9-cadbecfd0e1f}", a},             // a GUID in lower case
      {"{0F1X2D3C-4B5A-4697-A8B9-CADBECFD0E1F}", a},             // a digit made a letter
      {"{0F1E2D3C-4B5A-4697-A8B9-CADBECFD0E1}", a},              // a digit lost
      {"{0F1E2D3C-4B5A-4697-A8B9-CADBECFD0E1FF}", a},            // a digit added
      {"0F1E2D3C-4B5A-4697-A8B9-CADBECFD0E1F", a},               // no braces
      {"{9A8B7C6D-5E4F-4031-9213-24354657687X}", b},             // the last group damaged, the first whole
      {"{0F1E2D3C-4B5A-4697-A8BX-CADBECFD0E2F}", std::nullopt},  // two edits from a and from d
      {"{0F1X2D3C-4B5A-4697-A8B9-CADBECFD0E1X}", std::nullopt},  // both groups damaged
      {"{0F1E2D3C-0000-0000-0000-00000000000X}", std::nullopt},  // some 20 edits from a and c
      {"{0F1E2D3C-4B5B-4697-A8B9-CADBECFD0E1F}", a},             // a GUID one digit from a
      {"{12345678-1234-4123-8123-123456789ABC}", std::nullopt},  // a GUID near none of them
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(leser.Lies(f.text), f.erwartet);
  }
  // A group shared by many GUIDs tells none of them.
  std::vector<Guid> viele;
  for (int i = 0; i <= static_cast<int>(TGuidLeser::kGeteilt); ++i) {
    Guid g = a;
    g.bytes[15] = static_cast<uint8_t>(i);
    g.bytes[10] = static_cast<uint8_t>(i * 7);
    viele.push_back(g);
  }
  const TGuidLeser geteilt(viele);
  std::string text = GuidToString(viele[3]);
  text[30] = 'X';  // the last group damaged: only the shared first group is whole
  EXPECT_EQ(geteilt.Lies(text), std::nullopt);
  text = GuidToString(viele[3]);
  text[2] = 'X';  // the first group damaged: the last group is its own
  EXPECT_EQ(geteilt.Lies(text), viele[3]);
}

}  // namespace
}  // namespace catalogue_offer_test
}  // namespace velta::design
