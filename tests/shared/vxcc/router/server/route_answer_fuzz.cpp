// Bytes as a route server's answer: parsed as the engine parses one, then read as a route
// answer with every part and as a reachable-area answer. The readers may refuse anything
// but must never throw, crash or reserve beyond what the answer holds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

namespace {

bool parseAnswer(const uint8_t* data, size_t size, Json::Value& root) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const char* text = reinterpret_cast<const char*>(data);
  std::string errors;
  try {
    return reader->parse(text, text + size, &root, &errors);
  } catch (const std::exception&) {
    // Nesting past the parser's depth limit is reported by an exception.
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value root;
  if (!parseAnswer(data, size, root))
    return 0;
  const CRouteAsJson json;
  SRouteSolverInput request;
  for (int32_t sequence = 0; sequence < 2; ++sequence) {
    ViaPointEntry via;
    via.sequence = sequence;
    request.viaPoints.push_back(via);
  }
  std::vector<ServerRouteResult> results;
  json.readRouteAnswer(root, 0xFF, request, results);
  json.readDriveHullAnswer(root, std::make_shared<CDriveHull>(1));
  return 0;
}
