#include <signal.h>

#include <array>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/driver/HeadlessScriptInput.h"
#include "app/driver/MapPinLocator.h"
#include "app/driver/ScriptDriver.h"
#include "app/driver/ScriptParser.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "tests/app/map/MapScreenFixture.h"
#include "tests/tools/standin/program_process.h"
#include "tools/standin/server.h"

namespace {

using standin::testing::ProgramProcess;

// The part of a "<word> http://127.0.0.1:PORT" or "port PORT" line after the word.
std::string valueOf(const std::string& line) {
  const auto blank = line.find(' ');
  // Keeps the text after the first blank without the line's last character: for "port 8080\n",
  // size 10 and blank 4 give substr(5, 4), which is "8080".
  return line.substr(blank + 1, line.size() - blank - 2);
}

std::uint16_t portOf(const std::string& address) {
  return static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

// The guide after a restart with no network: Monaco installed by a child process against the
// stand-in programs, which are then gone, the map's downloaded tiles removed, and on every
// former port a server that records each request and drops its connection. The application
// starts in this process on that home.
class OfflineRestartTest : public MapScreenFixture {
 protected:
  void SetUp() override {
    // Bound before anything else, because the launch and the script runs below rely on the main
    // loop of this thread.
    platform::MainLoop::bindToCurrentThread();
    const char* data = std::getenv("YPK_DATA_DIR");
    // Both the map service and the guide service read their files from under this folder, so the
    // test cannot run without it.
    ASSERT_NE(data, nullptr);
    ::setenv("YPK_HOME", (scratch / "home").c_str(), 1);
    ::setenv("YPK_BUNDLE_DIR", YPK_APP_RESOURCES, 1);
    std::vector<std::string> addresses;
    {
      ProgramProcess maps(YPK_MAPDATA_SERVICE_EXECUTABLE,
                          {"--root", std::string(data) + "/mapservice"});
      ProgramProcess guide(YPK_GUIDE_SERVICE_EXECUTABLE, {"--data", std::string(data) + "/guide"});
      // The map service prints one line with its port; the guide service prints three lines, read
      // here in the order root, upload, media.
      const std::string mapHost = "127.0.0.1:" + valueOf(maps.readLine());
      const std::string guideRoot = valueOf(guide.readLine());
      const std::string upload = valueOf(guide.readLine());
      const std::string media = valueOf(guide.readLine());
      ProgramProcess install(YPK_EXECUTABLE,
                             {"--headless", "install", "monaco", "--guide", guideRoot, "--upload",
                              upload, "--media", media, "--map-host", mapHost});
      // Reads the install's output until readLine gives an empty line, and only then takes the
      // exit status.
      while (!install.readLine().empty()) {
      }
      ASSERT_EQ(install.exitStatus(), 0) << "the child's install failed";
      // Both services must exit with status 0, and they must be gone before their ports are taken
      // again below.
      EXPECT_EQ(maps.stopWith(SIGTERM), 0);
      EXPECT_EQ(guide.stopWith(SIGTERM), 0);
      // The settings keep the former addresses, so any request the application makes now lands on
      // a recording server.
      ApplicationSettings settings;
      settings.guideServiceRoot = guideRoot;
      settings.uploadServiceBase = upload;
      settings.mediaServiceBase = media;
      settings.mapKitHosts.mapDataHost = mapHost;
      settings.mapKitHosts.packageHost = mapHost;
      ApplicationSettings::install(settings);
      addresses = {"http://" + mapHost, guideRoot, upload, media};
    }
    // Only the installed package may serve the map now.
    const auto cache =
        platform::AppFolders::standard().caches() / "maps" / "v1" / kVersion / "cache";
    ASSERT_TRUE(std::filesystem::is_directory(cache)) << cache;
    // Deletes every entry in the cache but keeps the folder itself, which the previous line
    // requires to exist.
    for (const auto& entry : std::filesystem::directory_iterator(cache)) {
      std::filesystem::remove_all(entry.path());
    }
    for (const auto& address : addresses) {
      standin::Options options;
      options.port = portOf(address);
      // Each server binds the same port as the stopped service. The rule on every method and path
      // drops the connection at once but still records the request.
      auto server = std::make_unique<standin::Server>(options);
      standin::Rule drop;
      drop.dropAfter = 0;
      server->on("*", "*").always(drop);
      recorders.push_back(std::move(server));
    }

    kit_logs::switchOn(engineLogFolder());
    auto& screen = platform::Screen::main();
    // The screen size and scale are set before launch, so that points convert to screenshot pixels
    // by kScale.
    screen.setBoundsSize({320, 568});
    screen.setScale(kScale);
    platform::Image::setPreferredScale(kScale);
    platform::Appearance::shared().reset();
    platform::AlertPresenter::shared().dismissAll();
    ASSERT_NO_FATAL_FAILURE(launch());
  }

  // Runs a script against the window; 0 when every action worked.
  int runScript(const std::string& script) {
    auto parsed = ScriptParser::parse(script);
    // If parsing fails, this records the script and std::get on the next line then throws
    // std::bad_variant_access.
    EXPECT_TRUE(std::holds_alternative<std::vector<ScriptAction>>(parsed)) << script;
    ScriptDriver driver(std::get<std::vector<ScriptAction>>(std::move(parsed)), scratch / "shots");
    HeadlessScriptInput input(window(), kScale);
    std::ostringstream errors;
    const int status = driver.run(input, errors);
    EXPECT_EQ(status, 0) << errors.str();
    return status;
  }

  std::size_t requestsRecorded() const {
    std::size_t count = 0;
    for (const auto& server : recorders) {
      count += server->requests().size();
    }
    return count;
  }

  // The row of the spot titled so in the spot list of "Everything".
  std::string rowOf(const std::string& title) {
    // Row numbers follow the spot list of the first activity, and the result is given as text so
    // it can go straight into a tap-row action.
    const auto spots = store().spotsForActivity(store().allActivities().front());
    for (std::size_t row = 0; row < spots->size(); ++row) {
      if ((*spots)[row].title() == title) {
        return std::to_string(row);
      }
    }
    ADD_FAILURE() << "no spot " << title;
    // Returning "0" lets the script still run after the failure has been recorded.
    return "0";
  }

  std::vector<std::unique_ptr<standin::Server>> recorders;
};

TEST_F(OfflineRestartTest, TheMapTabContactsNothingAndDrawsFromTheInstalledPackage) {
  ASSERT_EQ(runScript("settle\n"
                      "tap-row 0 0\n"
                      "settle\n"),
            0);
  // The script makes the second spot a favourite, returns to the list and opens the article of the
  // spot the map will select.
  ASSERT_EQ(runScript("tap-row 0 " + rowOf("Musée Océanographique") + "\n" +
                      "settle\n"
                      "tap \"Favorite\"\n"
                      "settle\n"
                      "back\n"
                      "settle\n"
                      "tap-row 0 " +
                      rowOf("Stars n Bars") + "\n" + "settle\n"),
            0);
  // Taken after all earlier navigation, so that only requests made from the map tab can change the
  // count.
  const std::size_t before = requestsRecorded();
  ASSERT_EQ(runScript("tap \"On map\"\n"
                      "settle 60\n"),
            0);
  EXPECT_EQ(requestsRecorded(), before) << "a connection from the map tab";
  EXPECT_TRUE(viewComplete());
  EXPECT_EQ(VX_GetOnLine(), 0);

  const platform::Bitmap shown = screenshot();
  struct PinProbe {
    const char* title;
    std::array<int, 3> colour;
  };
  for (const PinProbe& probe :
       {PinProbe{"Stars n Bars", {30, 90, 220}}, PinProbe{"Musée Océanographique", {240, 180, 0}},
        PinProbe{"La Rascasse", {200, 30, 40}}}) {
    const auto point = mapPinTapPoint(window(), probe.title);
    ASSERT_TRUE(std::holds_alternative<platform::Point>(point))
        << probe.title << ": " << std::get<std::string>(point);
    const auto& at = std::get<platform::Point>(point);
    const auto pixel =
        shown.pixel(static_cast<int>(at.x * kScale), static_cast<int>(at.y * kScale));
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(pixel[c], probe.colour[c], 3) << probe.title;
    }
  }
  // Checked again because looking up the pin positions and taking the screenshot must not open a
  // connection either.
  EXPECT_EQ(requestsRecorded(), before);
}

}  // namespace
