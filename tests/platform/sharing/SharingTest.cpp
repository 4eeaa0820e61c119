/*
 * Drives Sharing with a fixed configuration, a scratch queue file, a switchable reachability flag
 * and a captured log. Offline shares pass through the delegate, are written to the queue file with
 * owner-only permissions, and are delivered once by a later Sharing that reads that file. A
 * corrupt queue file is logged and removed. The action sheet lists the configured favourites and
 * reorders them by use. The last test checks that the shared social-network sharer accepts only
 * URLs whose scheme carries the installed application id.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/defaults/UserDefaults.h"
#include "platform/runloop/MainLoop.h"
#include "platform/sharing/Sharing.h"
#include "platform/sharing/SocialNetworkSharer.h"
#include "platform/ui/AlertPresenter.h"
#include "tests/platform/files/ScratchFolder.h"

namespace platform {
namespace {

class TestConfiguration final : public SharingConfiguration {
 public:
  std::string applicationName() const override { return "Test app"; }
  std::string socialNetworkApplicationId() const override { return "903528416072598"; }
  // Answers the three settings the tests rely on and nullopt for any other name.
  std::optional<PlistValue> value(std::string_view setting) const override {
    if (setting == "favoriteSharersForLinks") {
      return PlistArray{"microblog", "socialnetwork", "mail"};
    }
    if (setting == "autoOrderFavoriteSharers") {
      return true;
    }
    if (setting == "maxFavCount") {
      return 3;
    }
    return std::nullopt;
  }
};

// Prefixes every title it is shown.
class Prefixer final : public ShareDelegate {
 public:
  // Returning false for Other is what makes share refuse that kind and queue nothing.
  bool aboutToShareItem(ShareItem& item, SharerKind sharer) override {
    item.title = "> " + item.title;
    return sharer != SharerKind::Other;
  }
};

class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::bindToCurrentThread();
    sharing.installConfiguration(std::make_shared<TestConfiguration>());
    sharing.setQueueFile(scratch / "Library/queue.plist");
    // Reads the fixture's online flag on every call, so a test can go offline just by setting it.
    sharing.setReachability([this] { return online; });
    sharing.setLog([this](std::string_view message) { logged.emplace_back(message); });
    // Clears alerts left by earlier tests, so the sheet checks see only their own alert.
    AlertPresenter::shared().dismissAll();
  }
  void TearDown() override { AlertPresenter::shared().dismissAll(); }

  ScratchFolder scratch;
  Sharing sharing;
  bool online = true;
  std::vector<std::string> logged;
};

TEST_F(SharingTest, OfflineSharesArePersistedAndFlushedOnce) {
  auto delegate = std::make_shared<Prefixer>();
  online = false;
  // Offline, the Mail share is accepted but only queued: the outbox stays empty and the queue file
  // is written.
  EXPECT_TRUE(sharing.share(ShareItem::link("http://a/", "A"), SharerKind::Mail, delegate));
  EXPECT_FALSE(sharing.share(ShareItem::link("http://b/", "B"), SharerKind::Other, delegate));
  EXPECT_TRUE(sharing.outbox().deliveries().empty());
  struct stat info {};
  ASSERT_EQ(::stat((scratch / "Library/queue.plist").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A new process reads the same file.
  Sharing next;
  next.setQueueFile(scratch / "Library/queue.plist");
  EXPECT_EQ(next.offlineQueue(),
            (std::vector<Sharing::QueuedShare>{{SharerKind::Mail, ShareItem::link("http://a/", "> A")}}));
  EXPECT_EQ(next.flushOfflineQueue(), 1u);
  // The first flush emptied the queue, so the second sends nothing.
  EXPECT_EQ(next.flushOfflineQueue(), 0u);
  EXPECT_EQ(next.outbox().deliveries(),
            (std::vector<ShareOutbox::Delivery>{{SharerKind::Mail, ShareItem::link("http://a/", "> A")}}));
  // Counts flush calls, including the one that sent nothing.
  EXPECT_EQ(next.flushCount(), 2u);
}

TEST_F(SharingTest, AnUnreadableQueueIsSetAside) {
  std::filesystem::create_directories(scratch / "Library");
  // A truncated plist, so reading the queue must fail.
  std::ofstream(scratch / "Library/queue.plist") << "<plist><array><dict>";
  EXPECT_TRUE(sharing.offlineQueue().empty());
  EXPECT_EQ(logged.size(), 1u);
  // The unreadable file is moved out of the way after one log line, and the queue reads as empty.
  EXPECT_FALSE(std::filesystem::exists(scratch / "Library/queue.plist"));
  EXPECT_EQ(sharing.flushOfflineQueue(), 0u);
}

TEST_F(SharingTest, TheSheetOffersTheFavouritesMostUsedFirst) {
  UserDefaults defaults(scratch / "defaults.plist");
  sharing.setUserDefaults(&defaults);
  auto delegate = std::make_shared<Prefixer>();
  sharing.showActionSheet(ShareItem::textItem("T", "body", true), delegate);
  auto alerts = AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "T");
  // Cancel comes first, then the favourites in their configured order, so button 3 is Mail.
  EXPECT_EQ(alerts[0].buttonTitles, (std::vector<std::string>{"Cancel", "Micro-blog", "Social network", "Mail"}));
  ASSERT_TRUE(AlertPresenter::shared().tapButton(3));
  // The tap's delivery runs on the main loop, so the loop is drained until a pass runs nothing.
  while (MainLoop::runOnce() > 0) {
  }
  EXPECT_EQ(sharing.outbox().deliveries(),
            (std::vector<ShareOutbox::Delivery>{{SharerKind::Mail, ShareItem::textItem("> T", "body", true)}}));
  // With auto-ordering on, the one use of Mail moves it to the front, and the unused ones keep
  // their configured order.
  EXPECT_EQ(sharing.favoriteSharers(),
            (std::vector<SharerKind>{SharerKind::Mail, SharerKind::MicroBlog, SharerKind::SocialNetwork}));
  sharing.showActionSheet(ShareItem::link("http://a/", "A"), delegate);
  // Button 0 is Cancel, so the outbox keeps its single delivery.
  ASSERT_TRUE(AlertPresenter::shared().tapButton(0));
  while (MainLoop::runOnce() > 0) {
  }
  EXPECT_EQ(sharing.outbox().deliveries().size(), 1u);
}

TEST(SocialNetworkSharerTest, TakesItsOwnSchemeOnly) {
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
  // Removes the configuration from the process-wide Sharing instance that this test installed it
  // on.
  Sharing::shared().installConfiguration(nullptr);
}

}  // namespace
}  // namespace platform
