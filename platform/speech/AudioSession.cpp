/*
 * Gives the process one AudioSession, created on first use.
 */
#include "platform/speech/AudioSession.h"

namespace platform {

AudioSession& AudioSession::shared() {
  static AudioSession session;
  return session;
}

}  // namespace platform
