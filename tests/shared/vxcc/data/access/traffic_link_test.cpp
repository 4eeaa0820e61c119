// Map access's link to the traffic manager, through a recording stand-in of the manager.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/vxcc/data/access/TrafficLink.h"

namespace {

// Stands in for the manager and records each call's info and area in order.
class RecordingTraffic : public TrafficLink {
 public:
  void setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info,
                           const TileBox& area) override {
    received.push_back(info);
    areas.push_back(area);
  }
  std::vector<std::vector<VXInrixTrafficInfo>> received;
  std::vector<TileBox> areas;
};

// A function-local static, so the plain function getter below can reach it and the fixture can
// reset it.
std::shared_ptr<RecordingTraffic>& runningManager() {
  static std::shared_ptr<RecordingTraffic> manager;
  return manager;
}

std::shared_ptr<TrafficLink> getRunningManager() {
  return runningManager();
}

class TrafficLinkTest : public ::testing::Test {
 protected:
  // Clears the process-wide getter and manager so that a later test starts detached.
  void TearDown() override {
    setTrafficLinkGetter(nullptr);
    runningManager().reset();
  }
};

TEST_F(TrafficLinkTest, InformationIsDroppedUntilARunningManagerIsAttached) {
  AttachedTrafficLink link;
  VXInrixTrafficInfo info;
  info.code = 4711;
  info.subSegments.push_back({1, 2, 30});
  const TileBox area{1, 2, 3, 4};

  // No getter registered, then a getter but traffic never started.
  link.attach();
  link.setInrixTrafficInfo({info}, area);
  setTrafficLinkGetter(&getRunningManager);
  link.attach();
  // Neither a missing getter nor a getter returning null attaches the link, and info sent in the
  // meantime is dropped.
  EXPECT_FALSE(link.isAttached());

  runningManager() = std::make_shared<RecordingTraffic>();
  const std::shared_ptr<RecordingTraffic> first = runningManager();
  link.attach();
  ASSERT_TRUE(link.isAttached());
  link.setInrixTrafficInfo({info}, area);
  ASSERT_EQ(first->received.size(), 1u);
  EXPECT_EQ(first->received[0][0].code, 4711);
  EXPECT_EQ(first->received[0][0].subSegments[0].speed, 30);
  EXPECT_EQ(first->areas[0], area);

  // A second attach keeps the first manager.
  runningManager() = std::make_shared<RecordingTraffic>();
  // The link already holds the first manager, so this attach changes nothing and later info still
  // goes to it.
  link.attach();
  link.setInrixTrafficInfo({}, area);
  EXPECT_EQ(first->received.size(), 2u);
  EXPECT_TRUE(runningManager()->received.empty());
}

}  // namespace
