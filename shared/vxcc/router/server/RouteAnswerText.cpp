/*
 * Renders an answer tree with jsoncpp's stream writer, using no indentation and 16-digit
 * precision.
 */
#include "shared/vxcc/router/server/RouteAnswerText.h"

std::string routeAnswerText(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["precision"] = 16;
  return Json::writeString(builder, root);
}
