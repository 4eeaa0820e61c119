/*
 * Runs an in-process engine as the route server's answerer. start finds the routing files, makes a
 * scratch folder, copies the map version into it, registers the completion callback and starts the
 * engine offline; the object exists from the scratch folder on, so any later failure lets the
 * destructor finalize and remove it. answer sends one request at a time and waits on a
 * process-wide counter that the engine's completion callback raises, then fetches the JSON answer
 * and takes its HTTP status from the status object.
 */
#include "tools/routeserver_service/EngineRouteAnswers.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <ostream>
#include <string>
#include <system_error>

#include <json/json.h>

#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "tools/scratch_map/OfflineEngine.h"
#include "tools/scratch_map/ScratchMapVersion.h"

namespace standin {
namespace {

// Given when the answer names no usable HTTP code.
constexpr int kNoStatus = 500;
// Given when the engine told no answer within kAnswerTimeout.
constexpr int kNoAnswer = 503;

// How many answers the engine told through the server-like-computation-complete slot.
struct ToldAnswers {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t count = 0;
};

// A function-local static, so the callback, which receives no user pointer, can reach the one
// counter of the process.
ToldAnswers& toldAnswers() {
  static ToldAnswers told;
  return told;
}

// Only counts; the answer text is fetched afterwards by answer() through VX_GetOnboardJsonAnswer.
void onAnswerTold(const char* /*answer*/, int /*id*/) {
  ToldAnswers& told = toldAnswers();
  std::lock_guard guard(told.mutex);
  ++told.count;
  told.changed.notify_all();
}

// The "httpCode" of the answer's status object, when it names an HTTP status.
int httpStatusOf(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject() ||
      !root["status"].isObject()) {
    return kNoStatus;
  }
  const Json::Value& code = root["status"]["httpCode"];
  // Non-integers and codes outside 100-599 give 500, e.g. {"status":{"httpCode":404}} gives 404
  // and {"status":{}} gives 500.
  return code.isInt() && code.asInt() >= 100 && code.asInt() <= 599 ? code.asInt() : kNoStatus;
}

}  // namespace

std::unique_ptr<EngineRouteAnswers> EngineRouteAnswers::start(
    const std::filesystem::path& versionFolder, std::ostream& err) {
  const std::filesystem::path routing = bundleRoutingFolder(err);
  if (routing.empty()) {
    return nullptr;
  }
  const std::filesystem::path scratch = makeScratchFolder("routeserver-service", err);
  if (scratch.empty()) {
    return nullptr;
  }
  // From here the destructor takes the engine down and removes the copy.
  std::unique_ptr<EngineRouteAnswers> answers(new EngineRouteAnswers(scratch));
  if (!copyMapVersion(versionFolder, scratch, err)) {
    return nullptr;
  }
  // Registered before the engine starts, so completions are counted from the first request on.
  VX_SetServerLikeComputationCompleteCallback(&onAnswerTold);
  if (!startOfflineEngine(scratch, routing, "")) {
    err << "the engine did not start on " << versionFolder.string() << '\n';
    return nullptr;
  }
  return answers;
}

EngineRouteAnswers::~EngineRouteAnswers() {
  // The engine is finalized before its callback is cleared and before the folder it runs on is
  // removed.
  VX_Finalize();
  VX_SetServerLikeComputationCompleteCallback(nullptr);
  std::error_code error;
  // The error_code form keeps removal failures from throwing out of the destructor.
  std::filesystem::remove_all(scratch_, error);
}

Rule EngineRouteAnswers::answer(const RecordedRequest& request) {
  // One request at a time, since the counter only tells that some answer arrived, not which one.
  std::lock_guard oneRequest(oneAtATime_);
  ToldAnswers& told = toldAnswers();
  std::size_t before = 0;
  {
    std::lock_guard guard(told.mutex);
    // Sampled before the request is sent, so an answer told before the wait begins still counts as
    // new.
    before = told.count;
  }
  VX_SetRouteByOnboardRequest(request.path + "?" + request.query);
  bool answered = false;
  {
    std::unique_lock guard(told.mutex);
    // The predicate guards against spurious wakeups; false after kAnswerTimeout (120 s) with no
    // new count.
    answered = told.changed.wait_for(guard, kAnswerTimeout, [&] { return told.count > before; });
  }
  VXJsonAnswer answer;
  if (!answered || VX_GetOnboardJsonAnswer(answer) != 0) {
    return Rule::text("the engine gave no answer\n", kNoAnswer);
  }
  Rule rule = Rule::text(answer.text, httpStatusOf(answer.text));
  rule.headers.emplace_back("Content-Type", "application/json");
  return rule;
}

}  // namespace standin
