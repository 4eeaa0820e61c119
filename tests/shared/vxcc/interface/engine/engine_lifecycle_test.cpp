/*
 * Drives the engine's start and stop through VX_Initialize and VX_Finalize and checks what lies
 * between. Start-up builds the route manager, matcher, search and renderer with their threads,
 * sets the base address and zoom scales, writes a fixed order of API log lines, and clears
 * callbacks set beforehand. A second VX_Initialize keeps the objects already built. Finalize
 * empties the state and callbacks and must leave only a fixed number of extra threads. Other tests
 * cover restarting after Finalize, a missing style file, calls made before start, map languages by
 * data version, asynchronous style parsing and process exit. SetUp only fills parameters; each
 * test installs its own data version.
 */
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"

// Every test here starts the one engine of its process; ctest runs each in its own.
namespace {

constexpr const char* kMapServer = "http://127.0.0.1:9/vxemaps/versioned/full/";

// Counts the entries of /proc/self/task, one per thread of the process, skipping "." and "..". It
// returns 0 when the folder cannot be opened.
int threadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.') {
        ++count;
      }
    }
    closedir(tasks);
  }
  return count;
}

// State shared with onStyleParsed, which may run on an engine thread, so each value is atomic.
std::atomic<int> styleReports{0};
std::atomic<unsigned> reportedStyle{0};
std::atomic<bool> reportedFromOtherThread{false};
// Set by the test before it parses a style, so the callback can tell whether it runs on a
// different thread.
std::thread::id callerThread;

// Records the reported style id and whether it was reported off the caller's thread, and counts
// the reports.
void onStyleParsed(int styleId) {
  reportedStyle.store(static_cast<unsigned>(styleId));
  reportedFromOtherThread.store(std::this_thread::get_id() != callerThread);
  styleReports.fetch_add(1);
}

void onRenderRequest(int) {}

class EngineLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Core), true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Styler), true);
    parameters.dataPaths[0] = scratch / "data";
    parameters.preinstalledMapsPath = scratch / "bundle";
    parameters.commonResourcesPath = scratch / "resources";
    parameters.shadersPath = scratch / "shaders";
    parameters.mapServerUrl = kMapServer;
    parameters.styleId = 1;
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    parameters.advisor.adviceLanguage = "en";
    // The drive-hull option and world textures are checked after start: driveHull().option() reads
    // 1, and the world-texture callback is logged.
    parameters.driveHullOption = true;
    parameters.useWorldTextures = true;
    parameters.useGlobe = true;
    writeWholeFile(scratch / "style.json", R"({"version": 1, "layers": []})");
  }

  // A data folder holding the given version, listed with the route server address.
  void installVersion(const std::string& version) {
    DataFolderFixture(scratch / "data")
        .addLayoutFolder(version)
        .putVersionList(
            {version + " 100 http://127.0.0.1:9/ router 1.2 names 3.4 traffic incidents"});
  }

  // Module logs land in data/logs under the first data path, one file per module name.
  std::string logFile(const char* module) {
    return readWholeFile(scratch / ("data/logs/" + std::string(module) + ".appLog"));
  }

  ScratchFolder scratch;
  VXInitParameters parameters;
};

// Covers one full start, a repeated start that changes nothing, and a Finalize that empties the
// state and stops the threads it started.
TEST_F(EngineLifecycleTest, StartsEveryObjectAndTakesItAllDownAgain) {
  installVersion("20150413");
  const int threadsBefore = threadCount();
  // A callback set before VX_Initialize must be cleared by it, as the check after start shows.
  VX_SetRequestRenderCallback(&onRenderRequest);

  ASSERT_TRUE(VX_Initialize(parameters));
  VXEngineState& state = VXEngineState::instance();
  EXPECT_FALSE(state.callbacks.isSet(kRequestRenderSlot));
  // The base URL is the server URL given in the parameters with "v1/" appended.
  EXPECT_EQ(std::string(VX_GetMapBaseURL()), std::string(kMapServer) + "v1/");
  // The scale doubles with each zoom level and is 1 at zoom 17: zoom 0 gives 2^-17, and zoom 19
  // gives 4.
  EXPECT_FLOAT_EQ(ZoomScaleTable::scale(0), std::ldexp(1.0f, -17));
  EXPECT_FLOAT_EQ(ZoomScaleTable::scale(17), 1.0f);
  EXPECT_FLOAT_EQ(ZoomScaleTable::scale(19), 4.0f);
  ASSERT_NE(state.routeManager, nullptr);
  EXPECT_EQ(state.routeManager->routeServerUrl(), "http://127.0.0.1:9/");
  EXPECT_EQ(state.routeManager->routerServiceName(), "router");
  EXPECT_TRUE(state.routeManager->routingThreadRunning());
  ASSERT_NE(state.matcher, nullptr);
  EXPECT_TRUE(state.matcher->workerRunning());
  EXPECT_EQ(state.matcher->sourceType(), MapMatcher::kRealSource);
  EXPECT_EQ(state.matcher->renderer(), state.renderer);
  ASSERT_NE(state.mapSearch, nullptr);
  EXPECT_TRUE(state.mapSearch->workerRunning());
  EXPECT_EQ(state.mapSearch->onlineSearch.serviceName, "names");
  EXPECT_EQ(state.mapSearch->onlineSearch.serviceVersion, "3.4");
  ASSERT_NE(state.renderer, nullptr);
  EXPECT_TRUE(state.renderer->frameTimerRunning());
  EXPECT_TRUE(state.renderer->backgroundThreadsRunning());
  int tileKey = 0;
  // Calling the renderer's world-texture callback with a key pointer hands that same pointer over
  // to the renderer.
  state.renderer->worldTextureCallback()(&tileKey, nullptr);
  EXPECT_EQ(state.renderer->worldTextureHandover().first, &tileKey);
  EXPECT_NE(logFile("VX_API").find("VX_LoadWorldTextures 0x"), std::string::npos);
  EXPECT_NE(state.travelGuideManager, nullptr);
  EXPECT_EQ(state.renderer->driveHull().option(), 1);
  EXPECT_GT(threadCount(), threadsBefore);

  MapRenderer* renderer = state.renderer;
  MapMatcher* matcher = state.matcher;
  StyleCollection* style = state.currentStyle.load();
  // A second start while running returns true and keeps the renderer, matcher and style objects.
  EXPECT_TRUE(VX_Initialize(parameters));
  EXPECT_EQ(state.renderer, renderer);
  EXPECT_EQ(state.matcher, matcher);
  EXPECT_EQ(state.currentStyle.load(), style);

  const std::string apiLog = logFile("VX_API");
  std::size_t at = 0;
  // The five lines must appear in this order: each search starts where the previous line was
  // found.
  for (const char* line : {"VX_Initialize", "VX_SetFcdParameters", "VX_SetMapLanguage 1",
                           "VX_AdvisorSettings", "VX_ParseStyle"}) {
    at = apiLog.find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
  }
  // At start-up the engine is not yet usable, so the start language cannot be set.
  EXPECT_NE(logFile("Core").find("Cannot set language code, using defaults!"), std::string::npos);

  EXPECT_TRUE(VX_Finalize());
  // A second Finalize finds nothing running and returns false.
  EXPECT_FALSE(VX_Finalize());
  EXPECT_FALSE(state.initialized.load());
  EXPECT_EQ(state.renderer, nullptr);
  EXPECT_EQ(state.matcher, nullptr);
  EXPECT_EQ(state.mapSearch, nullptr);
  EXPECT_TRUE(state.styles.empty());
  for (std::size_t slot = 0; slot < VXCallbackRegistry::kSlotCount; ++slot) {
    // Only the style-parse slot may outlive Finalize, the same slot that clearAll keeps.
    if (slot != kParseStyleCompleteSlot) {
      EXPECT_FALSE(state.callbacks.isSet(slot)) << slot;
    }
  }
  // Only the HTTP manager's two workers may remain (and ThreadSanitizer's own thread,
  // which it starts on its first need).
  int allowed = threadsBefore + 2;
#if defined(__SANITIZE_THREAD__)
  allowed += 1;
#endif
  EXPECT_LE(threadCount(), allowed);
}

// A start after a full Finalize must bring the threads back, log as the first start did, and take
// everything down again.
TEST_F(EngineLifecycleTest, AnEngineStartedAgainAfterFinalizeLogsAndIsTakenDownAgain) {
  installVersion("20150413");
  const int threadsBefore = threadCount();
  ASSERT_TRUE(VX_Initialize(parameters));
  ASSERT_TRUE(VX_Finalize());
  VXEngineState& state = VXEngineState::instance();
  // The finalizing flag must drop back to false, or the second start could not proceed.
  EXPECT_FALSE(state.finalizing.load());

  ASSERT_TRUE(VX_Initialize(parameters));
  ASSERT_NE(state.routeManager, nullptr);
  EXPECT_TRUE(state.routeManager->routingThreadRunning());
  ASSERT_NE(state.renderer, nullptr);
  EXPECT_TRUE(state.renderer->frameTimerRunning());
  // The second start writes its lines as the first did.
  const std::string apiLog = logFile("VX_API");
  // Looks for VX_Initialize only after the first VX_Finalize, which finds the second start.
  const std::size_t second = apiLog.find("VX_Initialize", apiLog.find("VX_Finalize"));
  EXPECT_NE(second, std::string::npos);
  EXPECT_NE(apiLog.find("VX_ParseStyle", second), std::string::npos);

  EXPECT_TRUE(VX_Finalize());
  EXPECT_FALSE(state.finalizing.load());
  EXPECT_EQ(state.routeManager, nullptr);
  EXPECT_EQ(state.renderer, nullptr);
  EXPECT_EQ(state.matcher, nullptr);
  int allowed = threadsBefore + 2;
#if defined(__SANITIZE_THREAD__)
  allowed += 1;
#endif
  EXPECT_LE(threadCount(), allowed);
}

// A style file that cannot be opened is logged by both Styler and Core, the engine still has a
// current style, and the parse callback is never called.
TEST_F(EngineLifecycleTest, MissingStyleFileStillGivesAUsableEngine) {
  installVersion("20150413");
  parameters.styleFilePath = scratch / "absent.json";
  VX_SetParseStyleCompleteCallback(&onStyleParsed);
  EXPECT_TRUE(VX_Initialize(parameters));
  EXPECT_NE(VXEngineState::instance().currentStyle.load(), nullptr);
  EXPECT_NE(logFile("Styler").find("Failed to open style file"), std::string::npos);
  EXPECT_NE(logFile("Core").find("Cannot parse JSON style file!"), std::string::npos);
  EXPECT_EQ(styleReports.load(), 0);
  EXPECT_TRUE(VX_Finalize());
}

// Before any start, Finalize refuses, VX_SetMapLanguage answers 0, the base URL is empty and
// VX_InitializeGL answers 1.
TEST_F(EngineLifecycleTest, FinalizeBeforeInitializeChangesNothing) {
  EXPECT_FALSE(VX_Finalize());
  EXPECT_FALSE(VXEngineState::instance().finalizing.load());
  EXPECT_EQ(VX_SetMapLanguage(1), 0);
  EXPECT_STREQ(VX_GetMapBaseURL(), "");
  EXPECT_EQ(VX_InitializeGL(0, 1, 1), 1);
  // Online mode needs no engine: the HTTP manager follows at once.
  VX_SetOnLine(1);
  EXPECT_TRUE(VX_GetOnLine());
  VX_SetOnLine(0);
  EXPECT_FALSE(VX_GetOnLine());
}

// On 20131231 data, languages 6 and 7 are refused with 2 and -1 gives 0. Language 5 is accepted
// and the style switches to "es". Internationalization is refused with 2. Languages 0 and 1 are
// both accepted and leave the code at "en".
TEST_F(EngineLifecycleTest, LanguagesFollowTheMapDataVersion) {
  installVersion("20131231");
  ASSERT_TRUE(VX_Initialize(parameters));
  VXEngineState& state = VXEngineState::instance();
  EXPECT_EQ(VX_SetMapLanguage(6), 2);
  EXPECT_EQ(VX_SetMapLanguage(5), 1);
  EXPECT_EQ(state.currentStyle.load()->language(), "es");
  EXPECT_EQ(state.mapLanguage.load(), 5);
  EXPECT_FALSE(state.renderer->setMapLanguage(5));
  EXPECT_EQ(VX_SetMapLanguage(7), 2);
  EXPECT_EQ(VX_SetMapLanguage(-1), 0);
  EXPECT_EQ(VX_SetInternationalization(3, 1, 0, 0), 2);
  EXPECT_EQ(VX_SetMapLanguage(0), 1);
  EXPECT_EQ(state.mapLanguageCode, "en");
  EXPECT_EQ(VX_SetMapLanguage(1), 1);
  EXPECT_EQ(state.mapLanguageCode, "en");
  EXPECT_TRUE(VX_Finalize());
}

// On 20150413 data, internationalization is accepted and raises the redraw flag with the
// state-changed bit, and language 6 becomes acceptable.
TEST_F(EngineLifecycleTest, NewerDataAllowsInternationalizationAndRaisesRedraw) {
  installVersion("20150413");
  ASSERT_TRUE(VX_Initialize(parameters));
  VXRedrawFlags& redraw = VXEngineState::instance().redraw;
  // The frame timer takes requests while no frame is drawn: held quiet, it keeps them.
  VXEngineState::instance().renderer->frameTimer().setFrameInProgress(true);
  // Both flags are cleared first, so the checks below see only what VX_SetInternationalization
  // raised.
  redraw.needsRedraw.store(false);
  redraw.changeFlags.store(0);
  EXPECT_EQ(VX_SetInternationalization(3, 1, 0, 0), 1);
  EXPECT_TRUE(redraw.needsRedraw.load());
  EXPECT_EQ(redraw.changeFlags.load() & VXRedrawFlags::kStateChanged, VXRedrawFlags::kStateChanged);
  EXPECT_EQ(VX_SetMapLanguage(6), 1);
  // Without a GL context the driver names no extension and the shader folder does not exist:
  // the shader files count as missing. engine_gl_test runs it on a context.
  EXPECT_EQ(VX_InitializeGL(0, 1, 1), 3);
  EXPECT_TRUE(VX_Finalize());
}

// Two asynchronous parses in a row must produce exactly one report, carrying id 7, from a thread
// other than the test's; Finalize must not add another.
TEST_F(EngineLifecycleTest, AsynchronousStyleReportsOnceFromItsOwnThread) {
  installVersion("20150413");
  ASSERT_TRUE(VX_Initialize(parameters));
  callerThread = std::this_thread::get_id();
  VX_SetParseStyleCompleteCallback(&onStyleParsed);
  VXStyleParameters style;
  style.styleId = 7;
  style.styleFolder = scratch.path();
  style.styleFileName = scratch / "style.json";
  VX_ParseStyle(style, true);
  VX_ParseStyle(style, true);
  // Waits at most 1000 times 10 ms, ten seconds, for the first report.
  for (int wait = 0; wait < 1000 && styleReports.load() == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(styleReports.load(), 1);
  EXPECT_EQ(reportedStyle.load(), 7u);
  EXPECT_TRUE(reportedFromOtherThread.load());
  EXPECT_TRUE(VX_Finalize());
  EXPECT_EQ(styleReports.load(), 1);
}

// The block runs in a child process; std::exit runs static destructors with the engine still
// running, and the child must still end with code 0, which it reaches only when the engine had
// started.
TEST_F(EngineLifecycleTest, ExitTakesARunningEngineDownCleanly) {
  installVersion("20150413");
  EXPECT_EXIT(
      {
        VX_Initialize(parameters);
        std::exit(VXEngineState::instance().initialized.load() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// No engine runs here; the log folder is set directly so the API lines can be read. A null text
// answers 0 and is logged as NULL, and a path answers 1.
TEST_F(EngineLifecycleTest, AdvisorConfigPathNeedsAText) {
  ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch / "data/logs/", 0));
  EXPECT_EQ(VX_SetAdvisorConfigPath(nullptr), 0);
  EXPECT_EQ(VX_SetAdvisorConfigPath("/nowhere"), 1);
  EXPECT_EQ(VX_SetAdvisorLanguage(nullptr), 0);
  const std::string apiLog = logFile("VX_API");
  EXPECT_NE(apiLog.find("VX_SetAdvisorConfigPath NULL"), std::string::npos);
  EXPECT_NE(apiLog.find("VX_SetAdvisorLanguage NULL"), std::string::npos);
}

}  // namespace
