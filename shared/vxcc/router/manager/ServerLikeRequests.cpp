/*
 * Hands a server-style text request to the thread waiting on wakeUp_ and publishes its JSON
 * answer. startServerRequest, under mutex_, cancels any running computation, marks the pending
 * command as server-like and stores the text. answerServerRequest is entered with the lock held,
 * runs the handler unlocked and stores the result as lastJsonAnswer_, which copyLastJsonAnswer
 * copies out.
 */
#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"

void RouteManager::startServerRequest(const std::string& text) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  engineLog(EngineLogModule::Router, "Start new computation by server request.");
  cancelRunningComputation();
  cancelRequested_ = false;
  // Earlier action bits are cleared, so the pending command carries no action besides kServerLike.
  pendingFlags_ = (pendingFlags_ & ~(ManagerFlags::kServerLike | ManagerFlags::kActionMask)) |
                  ManagerFlags::kServerLike;
  pendingKind_ = CommandKind::kServerLike;
  pendingInput_.reset();
  serverRequestText_ = text;
  wakeUp_.notify_all();
}

bool RouteManager::copyLastJsonAnswer(VXJsonAnswer& answer) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_ || lastJsonAnswer_ == nullptr) {
    return false;
  }
  answer = *lastJsonAnswer_;
  return true;
}

void RouteManager::answerServerRequest(std::unique_lock<std::mutex>& lock) {
  activeServerRequestText_ = serverRequestText_;
  computing_ = true;
  answerInProgress_ = std::make_shared<VXJsonAnswer>();
  answerInProgress_->id = generateRouteUniqueId();
  const std::shared_ptr<VXJsonAnswer> answer = answerInProgress_;
  const std::string request = activeServerRequestText_;
  // liveTileRelease is forced on while the request runs, and the previous setting is restored
  // under the lock afterwards.
  const bool liveTileRelease = solver_.liveTileRelease;
  solver_.liveTileRelease = true;
  // The handler runs unlocked, so start and copy calls can take mutex_ meanwhile.
  lock.unlock();
  holdAtComputationLatch();

  const int32_t api = serverLikeHandler_.handleRequest(request, answer->text);

  lock.lock();
  solver_.liveTileRelease = liveTileRelease;
  computing_ = false;
  runningFlags_ &= ~ManagerFlags::kServerLike;
  // Published only after the handler returns, so copyLastJsonAnswer never copies a half-written
  // answer.
  lastJsonAnswer_ = answer;
  lock.unlock();

  engineLog(EngineLogModule::Router, "Signaling clients!");
  engineLog(EngineLogModule::Router, "Tor Api Code is %d", api);
  // The text stays alive through the call: the answer is held here, whatever a later request
  // makes of lastJsonAnswer_.
  VXCallbackRegistry::instance().invoke<VXServerLikeComputationCompleteCallback>(
      kServerLikeComputationCompleteSlot, answer->text.c_str(), answer->id);
  // Relocked because the caller passed the lock in held.
  lock.lock();
}
