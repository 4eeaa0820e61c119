/*
 * Checks that ImageLoader fetches a picture over HTTP into an ImageView, and reports failure
 * without touching the view for an error status, a non-picture body, an oversized body and a file
 * URL. It also checks that a view released while its download is still running is not updated. A
 * ScriptedHttpServer started in SetUp serves a canned answer per path. Each case calls load, turns
 * the main loop until the loader is idle, and then reads the callback outcomes and the view's
 * image.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/image/PNGWriter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/ImageLoader.h"
#include "platform/ui/toolkit/ImageView.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"
#include "tools/standin/ScriptedHttpServer.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Makes real PNG bytes by writing a solid picture to a temporary file named after the process id,
// reading the file back and deleting it. EXPECT_TRUE is used rather than ASSERT_TRUE because
// gtest's ASSERT macros can only be used in functions returning void.
std::string pngBytes(int width, int height) {
  const auto path = std::filesystem::temp_directory_path() / ("loader-" + std::to_string(::getpid()) + ".png");
  EXPECT_TRUE(writePNG(path, testing::solidImage(width, height, {10, 20, 30, 255})).ok());
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::bindToCurrentThread();
    ASSERT_TRUE(server_.start());
  }

  // Fails after 20 seconds rather than hanging when the loader never becomes idle.
  bool waitIdle(ImageLoader& loader) {
    return MainLoop::runUntil([&] { return loader.isIdle(); }, 20s);
  }

  standin::ScriptedHttpServer server_;
};

TEST_F(ImageLoaderTest, LoadsTwoXXPicturesAndLeavesTheViewAloneOtherwise) {
  ImageLoader loader;
  server_.setScript("/previews/monacoscreenshot1.png", standin::HttpScript::answer(200, pngBytes(64, 32)));
  server_.setScript("/previews/monacoscreenshot2.png", standin::HttpScript::answer(404, "missing"));
  server_.setScript("/text", standin::HttpScript::answer(200, "not a picture"));
  // One byte over kMaximumBytes, so the size limit is tested exactly at its edge.
  server_.setScript("/huge", standin::HttpScript::answer(200, std::string(ImageLoader::kMaximumBytes + 1, 'x')));

  auto loaded = std::make_shared<ImageView>();
  std::vector<bool> outcomes;
  loader.load(server_.url("/previews/monacoscreenshot1.png"), loaded, [&](bool ok) { outcomes.push_back(ok); });
  EXPECT_FALSE(loader.isIdle());
  ASSERT_TRUE(waitIdle(loader));
  // After the loader reports idle, one more loop turn runs before the view or the outcomes are
  // read.
  MainLoop::runOnce();
  ASSERT_TRUE(loaded->image());
  EXPECT_EQ(loaded->image()->pixelWidth(), 64);

  for (const char* path : {"/previews/monacoscreenshot2.png", "/text", "/huge"}) {
    // Each view starts out holding the picture loaded above, so a failed load is shown by the
    // image pointer staying the same.
    auto untouched = std::make_shared<ImageView>(loaded->image());
    loader.load(server_.url(path), untouched, [&](bool ok) { outcomes.push_back(ok); });
    ASSERT_TRUE(waitIdle(loader)) << path;
    MainLoop::runOnce();
    EXPECT_EQ(untouched->image(), loaded->image()) << path;
  }
  auto local = std::make_shared<ImageView>();
  loader.load("file:///etc/passwd", local, [&](bool ok) { outcomes.push_back(ok); });
  // This URL never reaches the server, so the wait is on the callback count rather than on
  // idleness: the fifth outcome belongs to this load.
  MainLoop::runUntil([&] { return outcomes.size() == 5; }, 20s);
  EXPECT_EQ(outcomes, (std::vector<bool>{true, false, false, false, false}));
  // One request for the first picture plus three from the loop; the file URL adds none.
  EXPECT_EQ(server_.requests().size(), 4u);
}

TEST_F(ImageLoaderTest, AViewGoneBeforeThePictureArrivesIsNotTouched) {
  ImageLoader loader;
  // The body is delivered slowly so that the view can be released before the picture arrives.
  server_.setScript("/slow.png", standin::HttpScript::slow(pngBytes(8, 8), 16, 5ms));
  auto view = std::make_shared<ImageView>();
  bool finished = false;
  bool result = true;
  loader.load(server_.url("/slow.png"), view, [&](bool ok) {
    finished = true;
    result = ok;
  });
  // This drops the test's only reference, so the loader must not keep the view alive; the callback
  // is still expected, reporting false.
  view.reset();
  ASSERT_TRUE(MainLoop::runUntil([&] { return finished; }, 20s));
  EXPECT_FALSE(result);
  EXPECT_TRUE(loader.isIdle());
}

}  // namespace
}  // namespace platform
