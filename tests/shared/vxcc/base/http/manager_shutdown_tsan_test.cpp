/*
 * Shuts the manager down while its only request is held at the origin's gate, then releases the
 * gate and waits 300 ms. The delegate must get no report, and the manager must still report itself
 * shut down.
 */
#include <thread>

#include "tests/shared/vxcc/base/http/http_test_support.h"
#include "tests/shared/vxcc/base/http/recording_delegate.h"

namespace {

using standin::HttpScript;

// Shutting the manager down cannot be undone in a process: this file holds that one test.
class HttpManagerShutdownTest : public HttpTest {};

TEST_F(HttpManagerShutdownTest, RequestsInFlightAreAbandonedWithoutAReport) {
  RecordingDelegate delegate;
  HttpScript gated = HttpScript::answer(200, "late");
  gated.mode = HttpScript::Mode::kGated;
  origin.setScript("/held", gated);
  auto held = std::make_shared<HttpRequest>(1);
  held->url = origin.url("/held");
  held->delegate = &delegate;
  HttpManager& manager = HttpManager::getInstance();
  ASSERT_TRUE(manager.enqueue(held));
  // Ensures the request is in flight before shutdown starts.
  origin.waitUntilHeld("/held", 1);

  HttpManager::shutdown();
  origin.releaseGate("/held");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(delegate.reports().empty());
  EXPECT_TRUE(HttpManager::isShutDown());
}

}  // namespace
