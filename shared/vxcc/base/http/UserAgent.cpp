/*
 * Keeps one process-wide header line behind a mutex, prebuilt as "User-Agent: <agent>" plus CR LF
 * so that readers copy it whole; an empty agent stores an empty line.
 */
#include "shared/vxcc/base/http/UserAgent.h"

#include <mutex>

namespace {

std::mutex agentMutex;
std::string agentLine;

}  // namespace

void setUserAgent(const std::string& agent) {
  std::lock_guard lock(agentMutex);
  agentLine = agent.empty() ? std::string() : "User-Agent: " + agent + "\r\n";
}

std::string userAgentLine() {
  std::lock_guard lock(agentMutex);
  return agentLine;
}
