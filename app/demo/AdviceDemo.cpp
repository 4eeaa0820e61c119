#include "app/demo/AdviceDemo.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/demo/RouteDemo.h"
#include "platform/appfolders/Bundle.h"
#include "platform/image/PNGReader.h"
#include "shared/vxcc/advice/VXAdviceInfoExport.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tools/scratch_map/ScratchMapVersion.h"

namespace {

// The route's points and items, which the advice is made from.
constexpr int kPointsAndItems = 1 | 2;
constexpr int32_t kDefaultAlternatives = 1;
constexpr int kMetres = 2;

// The kit bundle's folders the demo reads.
struct BundleFolders {
  std::filesystem::path mapResources;
  std::filesystem::path advisorConfigs;

  std::string voiceFolder(const char* voice) const {
    return (advisorConfigs / "Languages" / voice / "advisor_configfiles").string();
  }
};

std::optional<BundleFolders> bundleFolders(std::ostream& err) {
  const auto& bundle = platform::Bundle::main();
  const auto resources = bundle.pathForResource("MapResources", "TSMaps.bundle");
  const auto advisor = bundle.pathForResource("AdvisorConfigs", "TSMaps.bundle");
  if (!resources || !advisor) {
    err << "yonderpicks: no TSMaps.bundle/MapResources and AdvisorConfigs in "
        << bundle.resourcePath().string() << '\n';
    return std::nullopt;
  }
  return BundleFolders{*resources, *advisor};
}

// The engine without drawing on the map version copied into `scratch`, with the bundle's
// routing files and day style (whose advice colours and sizes the crossing pictures take),
// and the advisor in American English sound files.
bool startEngine(const std::filesystem::path& scratch, const BundleFolders& bundle) {
  const std::string resources = bundle.mapResources.string() + "/";
  VXInitParameters parameters;
  parameters.dataPaths[0] = scratch.string();
  // Nobody listens there: the demo is offline.
  parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
  parameters.commonResourcesPath = resources + "Common/";
  parameters.styleFolderPath = resources + "DayStyle/";
  parameters.styleFilePath = resources + "DayStyle/daystyle.json";
  parameters.displayDensity = 2;
  parameters.router.routingConfigPath = resources + "Routing/";
  parameters.advisor.adviceResourcePath = bundle.voiceFolder("en_us");
  parameters.advisor.adviceConfigPath = bundle.advisorConfigs.string();
  parameters.advisor.visualAdvicePath = (scratch / "routes").string();
  parameters.advisor.adviceLanguage = "en_us";
  parameters.advisor.distanceUnit = kMetres;
  return VX_Initialize(parameters);
}

std::string twoDigits(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

std::string typeWord(int32_t type) {
  const std::string_view word = adviceTypeName(type);
  return word.empty() ? "none" : std::string(word);
}

// "  03  rndabout                   420 m  " and then the words.
void printAdvice(int number, const VXAdviceInfoExport& advice, const std::string& words,
                 std::ostream& out) {
  std::string type = typeWord(advice.type);
  type.resize(std::max<std::size_t>(type.size() + 1, 25), ' ');
  char distance[32];
  std::snprintf(distance, sizeof distance, "%6d m  ", advice.distanceToManeuver);
  out << "  " << twoDigits(number) << "  " << type << distance << words << '\n';
}

std::string joinedTokens(const VXAdviceInfoExport& advice) {
  std::string joined;
  for (const std::string& token : advice.audioTokens) {
    joined += (joined.empty() ? "" : " ") + token;
  }
  return joined;
}

// The route's advice in the advisor's voice of the moment; false, told on `err`, when there
// is none.
bool adviceList(int routeId, std::vector<VXAdviceInfoExport>& advice, std::ostream& err) {
  VX_GetAdviceList(routeId, &advice);
  if (advice.empty()) {
    err << "yonderpicks: the advisor gave no advice for route " << routeId << '\n';
    return false;
  }
  return true;
}

// Copies each advice's crossing picture into the output folder and prints its path and size;
// false when a picture could not be copied.
bool copyPictures(const std::vector<VXAdviceInfoExport>& advice,
                  const std::filesystem::path& outFolder, std::ostream& out, std::ostream& err) {
  out << "Their crossing pictures:\n";
  bool copied = true;
  for (std::size_t index = 0; index < advice.size(); ++index) {
    const std::string& written = advice[index].visualAdviceFile;
    if (written.empty()) {
      continue;
    }
    const int number = static_cast<int>(index) + 1;
    const std::filesystem::path target = outFolder / ("advice-" + twoDigits(number) + ".png");
    std::error_code error;
    std::filesystem::copy_file(written, target, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
      err << "yonderpicks: " << written << " could not be copied to " << target.string() << ": "
          << error.message() << '\n';
      copied = false;
      continue;
    }
    std::string size;
    if (const auto picture = platform::readPNGFile(target)) {
      size = " (" + std::to_string(picture.value().width) + "x" +
             std::to_string(picture.value().height) + ")";
    }
    printAdvice(number, advice[index], target.string() + size, out);
  }
  return copied;
}

// Switches the advisor to the text-to-speech folder of the voice and prints the route's advice
// spoken in it; false when the voice did not load or gave no advice.
bool printSpokenList(int routeId, const char* language, const char* title,
                     const BundleFolders& bundle, std::ostream& out, std::ostream& err) {
  const std::string folder = bundle.voiceFolder(language);
  VX_SetAdvisorLanguage(language);
  if (VX_SetTextToSpeechConfigPath(folder) != 1 || VX_SetTextToSpeech(1) != 1) {
    err << "yonderpicks: the text to speech of " << folder << " did not load\n";
    return false;
  }
  std::vector<VXAdviceInfoExport> advice;
  if (!adviceList(routeId, advice, err)) {
    return false;
  }
  out << "The same advice spoken in " << title << ":\n";
  for (std::size_t index = 0; index < advice.size(); ++index) {
    printAdvice(static_cast<int>(index) + 1, advice[index], advice[index].audioText, out);
  }
  return true;
}

// Computes the demo route through the started engine's route manager and prints its advice;
// the exit status.
int printRouteAdvice(const BundleFolders& bundle, const std::filesystem::path& outFolder,
                     std::ostream& out, std::ostream& err) {
  const std::optional<std::vector<ManagerRouteReport>> reported =
      requestDemoRouteFromManager(kOnBoardConnection, kPointsAndItems, kDefaultAlternatives, err);
  if (!reported) {
    return 1;
  }
  if (reported->empty() || reported->front().code != 600) {
    err << "yonderpicks: the route manager found no demo route\n";
    return 1;
  }
  const ManagerRouteReport& route = reported->front();
  out << "The demo route across Monaco by car, from the route manager: id " << route.routeId << ", "
      << route.distance << " m, " << route.time << " s\n";
  std::vector<VXAdviceInfoExport> advice;
  if (!adviceList(route.routeId, advice, err)) {
    return 1;
  }
  out << "Its advice (number, type, metres to the maneuver), in American English sound files:\n";
  for (std::size_t index = 0; index < advice.size(); ++index) {
    printAdvice(static_cast<int>(index) + 1, advice[index], joinedTokens(advice[index]), out);
  }
  std::error_code error;
  std::filesystem::create_directories(outFolder, error);
  int status = copyPictures(advice, outFolder, out, err) ? 0 : 1;
  if (!printSpokenList(route.routeId, "en_us", "American English", bundle, out, err) ||
      !printSpokenList(route.routeId, "de", "German", bundle, out, err)) {
    status = 1;
  }
  return status;
}

}  // namespace

int runAdviceDemo(const std::filesystem::path& versionFolder,
                  const std::filesystem::path& outFolder, std::ostream& out, std::ostream& err) {
  const std::optional<BundleFolders> bundle = bundleFolders(err);
  if (!bundle) {
    return 1;
  }
  const std::filesystem::path scratch = makeScratchFolder("yonderpicks-advice", err);
  if (scratch.empty()) {
    return 1;
  }
  int status = 1;
  if (copyMapVersion(versionFolder, scratch, err)) {
    if (!startEngine(scratch, *bundle)) {
      err << "yonderpicks: the map engine did not start on " << scratch.string() << '\n';
    } else {
      status = printRouteAdvice(*bundle, outFolder, out, err);
      // The routing map keeps no tiles of a map access that is about to go.
      if (const std::shared_ptr<CRoutingMap> routingMap = CRoutingMap::getInstance()) {
        routingMap->releaseMemory();
      }
    }
    VX_Finalize();
  }
  std::error_code error;
  std::filesystem::remove_all(scratch, error);
  return status;
}
