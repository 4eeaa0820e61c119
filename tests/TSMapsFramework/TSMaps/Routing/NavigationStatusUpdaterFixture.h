/*
 * Sets up a kit started on a local Monaco version, the shared routing service, a started status
 * updater with a recording delegate, and a recording delegate on the shared TTS player. Tests push
 * hand-made engine records into the registered callback slots through the static report helpers,
 * then call settle() to drain the updater's navigation queue and the main loop before reading what
 * the delegates recorded. The delegate is attached only after updating has started.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"
#include "platform/runloop/MainLoop.h"
#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "tests/TSMapsFramework/TSMaps/Routing/MonacoRouteState.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RecordingNavigationDelegate.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RecordingPlayerDelegate.h"
#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"

// The kit started on the Monaco version with its default advisor (American English sound
// files), a started status updater with a recording delegate, and the engine's navigation
// slots invoked by hand. The test's thread is the main thread.
class NavigationStatusUpdaterFixture : public KitServiceFixture {
 protected:
  void SetUp() override {
    KitServiceFixture::SetUp();
    addLocalMonacoVersion();
    // A failed start ends SetUp here, before the service, updater and queue below are assigned.
    ASSERT_TRUE(startAndWaitUntilInitialised());
    service = TSRoutingService::sharedInstance();
    TSTTSPlayer::sharedInstance()->setDelegate(player);
    updater = TSNavigationStatusUpdater::create();
    // The recording delegate is handed the updater's own dispatch queue, and tests later compare
    // each recorded call's thread with NavigationQueue or Main.
    queue = updater->navigationDispatchQueue();
    delegate->navigationQueue = queue;
    updater->startUpdatingRouteStatus(*TSNavigationSettings::navigationSettings());
    updater->setDelegate(delegate);
  }

  void TearDown() override {
    // Settling first lets jobs still queued from the last report run before the updater is
    // dropped.
    settle();
    updater.reset();
    service.reset();
    // The shared routing service and TTS player are released only after the fixture's own
    // references are reset.
    TSRoutingService::releaseSharedInstanceForTesting();
    TSTTSPlayer::releaseSharedInstanceForTesting();
    KitServiceFixture::TearDown();
  }

  // Advice as text to speak instead of sound files.
  void switchSpeechOn() {
    // Advisor type 1 switches the advice to text for speaking, which VX_TextToSpeechEnabled then
    // confirms. An ASSERT here returns only from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    auto settings = std::make_shared<TSAdvisorSettings>();
    settings->setAdvisorType(1);
    service->setAdvisorConfigurationSettings(settings);
    ASSERT_TRUE(VX_TextToSpeechEnabled());
  }

  // Each report helper invokes the engine's slot synchronously on the calling thread, just as the
  // engine would; work the updater posts from there is seen only after settle().
  static void report(const VXRouteState& state) {
    VXCallbackRegistry::instance().invoke<VXRouteStateCallback>(kRouteStateSlot, state);
  }
  static void reportFreeDrive(const VXFreedriveState& state) {
    VXCallbackRegistry::instance().invoke<VXFreedriveStateCallback>(kFreedriveStateSlot, state);
  }
  // The second slot argument is passed as 0 in every report made here.
  static void reportNewAdvice(const std::vector<std::string>& files, const std::string& text) {
    VXCallbackRegistry::instance().invoke<VXSignalNewAdviceCallback>(kSignalNewAdviceSlot, files, 0,
                                                                     text);
  }
  static void reportSpeed(int status, const std::vector<std::string>& files,
                          const std::string& text) {
    VXCallbackRegistry::instance().invoke<VXSpeedExceededCallback>(kSpeedExceededSlot, status,
                                                                   files, text);
  }

  // Works off what the navigation queue holds, then every main-queue job that came of it.
  void settle() {
    // An empty sync job returns only after every job queued on the serial queue before it has run.
    queue->sync([] {});
    // runOnce is repeated until a pass runs nothing, so main-queue jobs posted by other main-queue
    // jobs are handled too.
    while (platform::MainLoop::runOnce() > 0) {
    }
  }

  // Returns a fresh record on each call, so tests can change fields without affecting one another.
  static VXRouteState routeState() { return monacoRouteState(); }

  std::shared_ptr<TSRoutingService> service;
  std::shared_ptr<TSNavigationStatusUpdater> updater;
  std::shared_ptr<platform::SerialQueue> queue;
  std::shared_ptr<RecordingNavigationDelegate> delegate =
      std::make_shared<RecordingNavigationDelegate>();
  std::shared_ptr<RecordingPlayerDelegate> player = std::make_shared<RecordingPlayerDelegate>();
};
