#include "platform/appfolders/LocalizedString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/platform/files/ScratchFolder.h"

namespace platform {
namespace {

// The main bundle is read once per process, so this test has its process to itself.
TEST(LocalizedString, TextsOfTheMainBundlesStringTableAndEmptyForOtherKeys) {
  ScratchFolder bundle;
  std::ofstream(bundle / "Localizable.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>ok_btn_title_key</key><string>OK</string>"
         "<key>count</key><integer>3</integer></dict></plist>\n";
  ::setenv("YPK_BUNDLE_DIR", bundle.path().c_str(), 1);
  EXPECT_EQ(localizedString("ok_btn_title_key"), "OK");
  EXPECT_EQ(localizedString("count"), "") << "only texts are strings";
  EXPECT_EQ(localizedString("fm_req_time_out_title"), "");
}

}  // namespace
}  // namespace platform
