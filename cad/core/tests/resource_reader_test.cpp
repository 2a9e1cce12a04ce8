// The program's resource table: names, kinds, lookups, and no file other
// than the program itself is ever listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "cad/core/resource_reader.h"

namespace velta::cad {
namespace resource_reader_test {

const uint8_t kBitmap[] = {'B', 'M', 0, 0};
const uint8_t kData[] = {1, 2, 3};

class Resources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEmbeddedResource({2, u"", 101, u"", kBitmap});
    RegisterEmbeddedResource({2, u"", -1, u"  BRICK  ", kBitmap});
    RegisterEmbeddedResource({10, u"", -1, u"PATTERN", kData});
    RegisterEmbeddedResource({24, u"", 1, u"", kData});  // manifest number: not in the table
    RegisterEmbeddedResource({0, u"PNG", -1, u"LOGO", kData});
  }
};

TEST_F(Resources, ListsNamesAndKinds) {
  TKRMResourceReader r;
  r.ReadFromCurrentInstance();
  TKRMResourceList& l = r.Resources();
  ASSERT_EQ(l.Count(), 5);
  EXPECT_EQ(l.GetItem(0)->ResourceName, u"101");
  EXPECT_EQ(l.GetItem(0)->ResourceType, TKRMResourceType::RT_BITMAP);
  EXPECT_EQ(l.GetItem(1)->ResourceName, u"BRICK");  // blanks trimmed
  EXPECT_EQ(l.GetItem(2)->GetResourceTypeName(), u"RT_RCDATA");
  EXPECT_EQ(l.GetItem(3)->ResourceType, TKRMResourceType::RT_Unknown);
  EXPECT_EQ(l.GetItem(4)->GetResourceTypeName(), u"RT_UNKNOWN");
  EXPECT_EQ(l.FindByName(u"brick"), nullptr);  // exact names
  EXPECT_NE(l.FindByName(u"BRICK"), nullptr);
  EXPECT_EQ(FindEmbeddedResource(TKRMResourceType::RT_RCDATA, u"PATTERN").size(), 3u);
}

TEST_F(Resources, FindByTypeGivesANewList) {
  TKRMResourceReader r;
  r.ReadFromCurrentInstance();
  {
    auto bitmaps = r.Resources().FindByType(TKRMResourceType::RT_BITMAP);
    EXPECT_EQ(bitmaps->Count(), 2);
    auto by_name = r.Resources().FindByType(u"RT_RCDATA");
    EXPECT_EQ(by_name->Count(), 1);
    EXPECT_EQ(r.Resources().FindByType(u"RT_HTML")->Count(), 2);  // not searchable: RT_Unknown
  }
  EXPECT_EQ(r.Resources().Count(), 5);
  TKRMResource x;
  x.SetResourceTypeName(u"RT_ICON");
  EXPECT_EQ(x.ResourceType, TKRMResourceType::RT_ICON);
  x.SetResourceTypeName(u"rt_icon_wrong");
  EXPECT_EQ(x.ResourceType, TKRMResourceType::RT_ICON);
}

// Another file is never loaded to list its resources: it lists nothing,
// whatever it holds. The program's own file lists its table.
TEST_F(Resources, OtherFilesAreNeverLoaded) {
  const std::string path = ::testing::TempDir() + "/not_a_library.so";
  std::ofstream(path) << "\x7f"
                         "ELF not really";
  TKRMResourceReader r;
  r.ReadFromCurrentInstance();
  r.ReadFromFile(path);
  EXPECT_EQ(r.Resources().Count(), 0);
  r.ReadFromFile("/proc/self/exe");
  EXPECT_EQ(r.Resources().Count(), 5);
  r.ReadFromModule(12345);
  EXPECT_EQ(r.Resources().Count(), 0);
  std::remove(path.c_str());
}

}  // namespace resource_reader_test
}  // namespace velta::cad
