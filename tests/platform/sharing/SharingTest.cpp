#include <gtest/gtest.h>

#include "platform/sharing/Sharing.h"
#include "platform/sharing/SocialNetworkSharer.h"

namespace platform {
namespace {

class TestConfiguration final : public SharingConfiguration {
 public:
  std::string applicationName() const override { return "Test app"; }
  std::string socialNetworkApplicationId() const override { return "903528416072598"; }
};

TEST(SharingTest, OfflineQueueIsSentOnFlushKeepingWhatFails) {
  Sharing sharing;
  sharing.queueOfflineShare({"mail", "http://a/", "one"});
  sharing.queueOfflineShare({"social", "http://b/", "two"});
  EXPECT_EQ(sharing.flushOfflineQueue(), 0u);  // no sender: everything stays
  EXPECT_EQ(sharing.offlineQueue().size(), 2u);

  std::vector<std::string> sent;
  sharing.setSender([&](const ShareItem& item) {
    sent.push_back(item.text);
    return item.sharer != "social";
  });
  EXPECT_EQ(sharing.flushOfflineQueue(), 1u);
  EXPECT_EQ(sent, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(sharing.offlineQueue(), (std::vector<ShareItem>{{"social", "http://b/", "two"}}));
  EXPECT_EQ(sharing.flushCount(), 2u);
}

TEST(SharingTest, SocialNetworkSharerTakesItsOwnSchemeOnly) {
  auto& sharer = SocialNetworkSharer::shared();
  EXPECT_EQ(Sharing::shared().configuration()->socialNetworkApplicationId(), "");
  EXPECT_FALSE(sharer.handleOpenUrl("fb://authorize", "x"));  // no identifier installed

  Sharing::shared().installConfiguration(std::make_shared<TestConfiguration>());
  EXPECT_EQ(Sharing::shared().configuration()->applicationName(), "Test app");
  EXPECT_TRUE(sharer.handleOpenUrl("fb903528416072598://authorize#token=x", "com.social"));
  EXPECT_TRUE(sharer.handleOpenUrl("FB903528416072598suffix://x", ""));
  EXPECT_FALSE(sharer.handleOpenUrl("fb90352841607259://x", ""));
  EXPECT_FALSE(sharer.handleOpenUrl("yonderpicks://listofcities", ""));
  EXPECT_FALSE(sharer.handleOpenUrl("no scheme", ""));
  EXPECT_EQ(sharer.openedUrls().size(), 6u);
  EXPECT_EQ(sharer.openedUrls()[1].second, "com.social");

  sharer.handleDidBecomeActive();
  sharer.handleWillTerminate();
  EXPECT_EQ(sharer.didBecomeActiveCount(), 1u);
  EXPECT_EQ(sharer.willTerminateCount(), 1u);
  Sharing::shared().installConfiguration(nullptr);
}

}  // namespace
}  // namespace platform
