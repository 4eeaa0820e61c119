/*
 * Starts the kit offline on a scratch Monaco copy and computes a car route across it. Each advice
 * of that route is spoken into WAV files, first in American English and then in German. The route
 * is then driven in simulation with spoken advice, and everything is printed. Three delegate
 * classes turn routing, navigation and speech callbacks into fields that main-loop waits poll, and
 * each wait has its own time limit. Steps must run in order: the route before its advice list, the
 * speech folder and prefix before any speaking, and navigation stopped before the folder is
 * cleared.
 */
#include "app/demo/NavigationDemo.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iomanip>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteInformation.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteSettings.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationDelegate.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingDelegate.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"
#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "app/demo/KitDemoStart.h"
#include "app/demo/RouteDemo.h"
#include "platform/runloop/MainLoop.h"
#include "platform/speech/PlaybackClock.h"
#include "platform/speech/SpeechOutput.h"
#include "platform/ui/toolkit/Window.h"

namespace {

constexpr platform::Rect kWindowFrame{{0, 0}, {320, 480}};
constexpr double kScreenScale = 2.0;
// Passed both to the advisor settings and to each playString call, so the two always carry the
// same language.
constexpr TSTTSLanguage kAmericanEnglish = 3;
constexpr TSTTSLanguage kGerman = 1;
// An expired route or drive wait fails the demo; an expired speech wait fails it only inside
// speakAdviceList.
constexpr std::chrono::seconds kRouteLimit{60};
constexpr std::chrono::seconds kSpeechLimit{60};
constexpr std::chrono::seconds kDriveLimit{180};
// The simulated drive's length, and the route simulation's steps: one per 300 ms, 5 m each
// until raised.
constexpr double kDriveSeconds = 20.0;
// 1000 / 300 ≈ 3.33 simulation steps per second.
constexpr double kSimulationStepsPerSecond = 1000.0 / 300.0;
constexpr double kSimulationDefaultStep = 5.0;
// A WAV file's header before its 16-bit mono samples at espeak-ng's rate.
constexpr std::uintmax_t kWavHeaderBytes = 44;
constexpr double kSpeechSampleRate = 22050.0;

// respondsTo limits the service to the two calls it overrides. Either call fills a field that ends
// the route wait.
class RouteReports : public TSRoutingDelegate {
 public:
  bool respondsTo(Method method) const override {
    return method == Method::DidFinishRouteCalculationWithInfo ||
           method == Method::DidFailWithErrorCode;
  }
  void routingServiceDidFinishRouteCalculationWithInfo(
      TSRoutingService&, const std::shared_ptr<TSRouteInformation>& information) override {
    route = information;
  }
  void routingServiceDidFailWithErrorCode(TSRoutingService&, int32_t code) override {
    errorCode = code;
  }

  std::shared_ptr<TSRouteInformation> route;
  std::optional<int32_t> errorCode;
};

// Counts the utterances the player hands to the synthesizer and those it finished, on the
// speaking thread.
class SpeechReports : public TSTTSPlayerDelegate {
 public:
  // The counters are atomics because they are raised on the speaking thread and read by main-loop
  // waits.
  bool respondsTo(Method method) const override { return method == Method::WillPlayUtterance; }
  void TTSPlayerWillPlayUtterance(TSTTSPlayer&,
                                  const std::shared_ptr<platform::SpeechUtterance>&) override {
    ++asked;
  }
  void speechSynthesizerDidFinish(const std::shared_ptr<platform::SpeechUtterance>&) override {
    ++done;
  }
  void speechSynthesizerDidCancel(const std::shared_ptr<platform::SpeechUtterance>&) override {
    ++done;
  }

  // Also true before anything has been asked, when both counters are 0.
  bool allDone() const { return done.load() >= asked.load(); }

  std::atomic<int> asked{0};
  std::atomic<int> done{0};
};

// Prints what navigation tells, from the main thread and the navigation queue, and lets the
// kit speak each new advice.
class DriveReports : public TSNavigationDelegate {
 public:
  explicit DriveReports(std::ostream& out) : out_(out) {}

  // Names the six methods this class prints or answers.
  bool respondsTo(Method method) const override {
    switch (method) {
      case Method::DidChangeCurrentAdvice:
      case Method::DidChangeDistanceToDestination:
      case Method::DidUpdateSpeedWarningWithInstruction:
      case Method::DidUpdateFilteredAudioInstruction:
      case Method::DidReachDestination:
      case Method::DidStartRerouting:
        return true;
      default:
        return false;
    }
  }
  void routingServiceDidChangeCurrentAdvice(TSRoutingService&,
                                            const std::shared_ptr<TSRouteAdvice>& advice,
                                            bool isLastAdvice) override {
    if (advice == nullptr) {
      return;
    }
    // The mutex keeps lines from the main thread and from the navigation queue from interleaving
    // on `out_`.
    std::lock_guard lock(mutex_);
    out_ << "  advice " << advice->adviceID() << (isLastAdvice ? " (last)" : "") << ": "
         << advice->adviceInstruction() << '\n';
  }
  void routingServiceDidChangeDistanceToDestination(TSRoutingService&, int,
                                                    const std::string& formatted) override {
    std::lock_guard lock(mutex_);
    out_ << "  to the destination: " << formatted << '\n';
  }
  void routingServiceDidUpdateSpeedWarningWithInstruction(TSRoutingService&, bool status,
                                                          const std::string& instruction,
                                                          bool insideCity) override {
    std::lock_guard lock(mutex_);
    out_ << "  speed warning " << (status ? "on" : "off") << (insideCity ? " in town" : "") << ": "
         << instruction << '\n';
  }
  bool routingServiceDidUpdateFilteredAudioInstruction(TSRoutingService&, const std::string&,
                                                       int) override {
    return true;
  }
  void routingServiceDidStartRerouting(TSRoutingService&) override {
    std::lock_guard lock(mutex_);
    out_ << "  rerouting\n";
  }
  void routingServiceDidReachDestination(TSRoutingService&) override {
    std::lock_guard lock(mutex_);
    out_ << "  destination reached\n";
    // Atomic, because the main loop polls it while navigation sets it.
    reached = true;
  }

  std::atomic<bool> reached{false};

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

// Samples are 2 bytes at 22050 per second. For example, 88,244 bytes give (88,244 − 44) / 44,100 =
// 2.00 s. A missing file or one shorter than the header gives 0.
double wavSeconds(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(file, error);
  if (error || bytes < kWavHeaderBytes) {
    return 0.0;
  }
  return static_cast<double>(bytes - kWavHeaderBytes) / (2.0 * kSpeechSampleRate);
}

// Builds the advisor settings from a voice name, a language and advisor type 1.
std::shared_ptr<TSAdvisorSettings> spokenAdvice(const std::string& voice, TSTTSLanguage language) {
  auto settings = TSAdvisorSettings::advisorSettings();
  settings->setAdvisorVoice(voice);
  settings->setLanguage(language);
  settings->setAdvisorType(1);
  return settings;
}

// Speaks each advice of the current route into "<prefix>NN.wav", one after the other.
bool speakAdviceList(TSRoutingService& service, const std::filesystem::path& speech,
                     const std::string& prefix, TSTTSLanguage language, const SpeechReports& spoken,
                     std::ostream& out, std::ostream& err) {
  // Uses the route the service holds, so this needs a computed route.
  const std::vector<std::shared_ptr<TSRouteAdvice>> adviceList =
      service.routeAdviceListWithDistanceFormat(0);
  // Set before any playString, so that every utterance of this list goes to `speech` under
  // `prefix`.
  platform::SpeechOutput::shared().setFolder(speech, prefix);
  int number = 0;
  for (const std::shared_ptr<TSRouteAdvice>& advice : adviceList) {
    ++number;
    TSTTSPlayer::sharedInstance()->playString(advice->adviceInstruction(), language);
    if (!platform::MainLoop::runUntil([&] { return spoken.allDone(); }, kSpeechLimit)) {
      err << "yonderpicks: advice " << number << " was not spoken\n";
      return false;
    }
    std::ostringstream name;
    // The printed name pads the number to two digits, as in "advice-03.wav" for the third advice.
    // wavSeconds shows 0 when no file of that name exists.
    name << prefix << std::setw(2) << std::setfill('0') << number << ".wav";
    const std::filesystem::path file = speech / name.str();
    out << "  " << std::setw(2) << number << "  " << std::setw(5) << advice->distanceToAdvice()
        << " m  " << advice->adviceInstruction() << "  " << name.str() << "  " << std::fixed
        << std::setprecision(2) << wavSeconds(file) << " s\n";
  }
  // An empty advice list counts as failure.
  return number > 0;
}

}  // namespace

int runNavigationDemo(const std::filesystem::path& outputFolder, std::ostream& out,
                      std::ostream& err) {
  std::error_code error;
  std::filesystem::create_directories(outputFolder, error);
  const auto output = std::filesystem::absolute(outputFolder, error);
  const std::filesystem::path speech = output / "speech";
  // Clears an earlier run's files so that the folder holds only this run's speech. Errors are
  // ignored through `error`.
  std::filesystem::remove_all(speech, error);
  std::filesystem::create_directories(speech, error);
  if (!startKitOnScratchMonaco(output / "navigation-home", kWindowFrame.size, kScreenScale, err)) {
    return 1;
  }
  auto window = std::make_shared<platform::Window>(kWindowFrame);
  window->makeKeyAndVisible();
  auto mapView = TSMapView::create(kWindowFrame);
  if (mapView == nullptr) {
    err << "yonderpicks: the map view has no GL context\n";
    return 1;
  }
  window->addSubview(mapView);

  platform::SpeechOutput::shared().setClock(platform::PlaybackClock::unpaced());
  auto spoken = std::make_shared<SpeechReports>();
  // Set before any speaking, so the counters cover every utterance.
  TSTTSPlayer::sharedInstance()->setDelegate(spoken);
  const std::shared_ptr<TSRoutingService> service = TSRoutingService::sharedInstance();
  service->setMapView(mapView);
  auto routeReports = std::make_shared<RouteReports>();
  service->setRoutingDelegate(routeReports);
  service->setAdvisorConfigurationSettings(spokenAdvice("en_us", kAmericanEnglish));

  TSRouteSettings request;
  request.setStartCoordinate({kDemoRouteStart.latitude, kDemoRouteStart.longitude});
  request.setDestinationCoordinate(
      {kDemoRouteDestination.latitude, kDemoRouteDestination.longitude});
  request.setRouteMode(TSRouteModeCarFastest);
  request.setRouteConnectionMode(TSRouteConnectionModeOffline);
  service->calculateRoute(request);
  // Fails on a timeout and also when an error code arrives. When no code came at all, the message
  // shows error 0.
  if (!platform::MainLoop::runUntil(
          [&] { return routeReports->route != nullptr || routeReports->errorCode.has_value(); },
          kRouteLimit) ||
      routeReports->route == nullptr) {
    err << "yonderpicks: the demo route was not computed (error "
        << routeReports->errorCode.value_or(0) << ")\n";
    return 1;
  }
  // Stays valid while `routeReports` holds the shared pointer, which lasts until return.
  const TSRouteInformation& route = *routeReports->route;
  out << "Demo route by car across Monaco: " << route.distance() << " m, " << route.estimatedTime()
      << " s\n";

  out << "Advice in American English:\n";
  if (!speakAdviceList(*service, speech, "advice-", kAmericanEnglish, *spoken, out, err)) {
    return 1;
  }
  // The advisor switches to German before the German list is read, and back to American English
  // for the drive.
  service->setAdvisorConfigurationSettings(spokenAdvice("de", kGerman));
  out << "Advice in German:\n";
  if (!speakAdviceList(*service, speech, "de-advice-", kGerman, *spoken, out, err)) {
    return 1;
  }

  service->setAdvisorConfigurationSettings(spokenAdvice("en_us", kAmericanEnglish));
  platform::SpeechOutput::shared().setFolder(speech, "drive-");
  auto drive = std::make_shared<DriveReports>(out);
  service->setNavigationDelegate(drive);
  auto settings = TSNavigationSettings::navigationSettings();
  settings->setNavigationType(TSNavigationTypeSimulation);
  out << "Simulated drive:\n";
  service->startNavigationWithSettings(settings);
  // Steps per drive = 20 × 3.33 ≈ 66.7. A 2,000 m route gives 30 m per step, so the speed is
  // raised by 25. Routes that need at most 5 m per step keep the default speed, and the cast
  // truncates fractions.
  const double step = route.distance() / (kDriveSeconds * kSimulationStepsPerSecond);
  if (step > kSimulationDefaultStep) {
    TSPositionerService::sharedInstance()->increaseRouteSimulationSpeed(
        static_cast<int>(step - kSimulationDefaultStep));
  }
  const bool reached =
      platform::MainLoop::runUntil([&] { return drive->reached.load(); }, kDriveLimit);
  // The last advice is heard out before navigation stops the speech.
  platform::MainLoop::runUntil([&] { return spoken->allDone(); }, kSpeechLimit);
  // Stopped only after the speech wait, and the folder is cleared after it.
  service->stopNavigation();
  platform::SpeechOutput::shared().setFolder(std::nullopt);
  // Reported only after navigation is stopped and the folder cleared, so a failed drive leaves no
  // navigation running.
  if (!reached) {
    err << "yonderpicks: the simulated drive did not reach the destination\n";
    return 1;
  }
  out << "Speech written to " << speech.string() << '\n';
  return 0;
}
