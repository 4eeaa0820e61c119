/*
 * Reads status.apiCode of a route server answer; a missing status or code comes back as null,
 * which the checks refuse with a log.
 */
#include "shared/vxcc/router/server/AnswerApiCode.h"

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/server/AnswerValues.h"

bool readAnswerApiCode(const Json::Value& root, int32_t& apiCode) {
  const Json::Value& status = answerMember(root, "status");
  if (!status.isObject()) {
    engineLogError(EngineLogModule::Router, "invalid json status:");
    return false;
  }
  if (!readAnswerIntegral(answerMember(status, "apiCode"), apiCode)) {
    engineLogError(EngineLogModule::Router, "invalid api code:");
    return false;
  }
  return true;
}
