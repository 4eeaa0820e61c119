#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/AnswerValues.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

namespace {

// A header names its factor by an index of 10 bits; a longer dictionary needs an index
// word after each header.
constexpr std::size_t kHeaderDictionaryLimit = 1024;
// Every route piece takes three members of "ctxN": its segment, its DT and its factor.
constexpr uint32_t kMembersPerPiece = 3;

void logBadSegmentEntry() {
  engineLogError(EngineLogModule::Router,
                 "invalid json response: a context segment-entry has wrong format");
}

void penalise(ServerRouteResult& result, uint32_t page, uint32_t segment, float factor) {
  const uint32_t id = ((page & 0x7FFFFu) << 13) | (segment & 0x1FFFu);
  result.segmentPenalties[static_cast<int32_t>(id)] = factor;
}

// "segs": page headers, dictionary indexes and one or two segments per word, by the top
// two bits. An index outside the dictionary, or a segment after a header whose factor
// was never named, makes the list wrong.
bool readSegmentWords(const Json::Value& words, const std::vector<float>& dictionary,
                      ServerRouteResult& result) {
  uint32_t page = 0;
  float factor = 1.0f;
  bool factorNamed = true;
  const auto nameFactor = [&](uint32_t index) {
    if (index >= dictionary.size()) {
      logBadSegmentEntry();
      return false;
    }
    factor = dictionary[index];
    factorNamed = true;
    return true;
  };
  for (const Json::Value& word : words) {
    int32_t signedWord = 0;
    if (!readAnswerInt(word, signedWord)) {
      logBadSegmentEntry();
      return false;
    }
    const uint32_t bits = static_cast<uint32_t>(signedWord);
    switch (bits >> 30) {
      case 2: {
        page = bits & 0x3FFFFu;
        // A longer dictionary names the page's factor by the index word that must follow.
        if (dictionary.size() > kHeaderDictionaryLimit) {
          factorNamed = false;
          break;
        }
        if (!nameFactor((bits >> 18) & 0x3FFu))
          return false;
        break;
      }
      case 3:
        if (!nameFactor(bits & 0x3FFFFFFFu))
          return false;
        break;
      default:
        if (!factorNamed) {
          logBadSegmentEntry();
          return false;
        }
        penalise(result, page, bits, factor);
        if ((bits >> 30) == 0)
          penalise(result, page, bits >> 13, factor);
        break;
    }
  }
  if (!factorNamed) {
    logBadSegmentEntry();
    return false;
  }
  return true;
}

}  // namespace

bool CRouteAsJson::readContext(const Json::Value& route, ServerRouteResult& result) const {
  const Json::Value& context = answerMember(route, "context");
  if (!context.isObject()) {
    // The context is optional.
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'context' field");
    return true;
  }
  // The route pieces only help a later reroute: without them the route stands.
  readCompactContext(context, result);
  uint32_t profileCode = 0;
  if (!readAnswerIntegral(answerMember(context, "profileCode"), profileCode))
    return isAnswerInt(answerMember(context, "tempRouteMode"));
  result.routeProfile.decodeProfileCode(profileCode);
  std::vector<float> dictionary;
  if (!readPenaltyDictionary(context, dictionary))
    return true;
  const Json::Value& words = answerMember(context, "segs");
  if (!isNonEmptyArray(words)) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'segs' field");
    return false;
  }
  return readSegmentWords(words, dictionary, result);
}

bool CRouteAsJson::readPenaltyDictionary(const Json::Value& context,
                                         std::vector<float>& factors) const {
  const Json::Value& dictionary = answerMember(context, "dic");
  if (!isNonEmptyArray(dictionary)) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'dic' field");
    return false;
  }
  factors.reserve(dictionary.size());
  for (const Json::Value& entry : dictionary) {
    float factor = 0.0f;
    if (!readAnswerReal(entry, factor)) {
      engineLogError(EngineLogModule::Router,
                     "invalid json response: a penalization factor has wrong format");
      return false;
    }
    factors.push_back(factor);
  }
  return true;
}

bool CRouteAsJson::readCompactContext(const Json::Value& context, ServerRouteResult& result) const {
  const Json::Value& pieces = answerMember(context, "ctxN");
  if (!pieces.isObject()) {
    engineLog(EngineLogModule::Router, "json response: no 'ctxN' field!");
    return false;
  }
  int32_t count = 0;
  // The count sizes the pieces before they are read, so it may not exceed what the
  // object holds.
  if (!readAnswerInt(answerMember(pieces, "nbCtx"), count) ||
      (count > 0 && static_cast<uint32_t>(count) > pieces.size() / kMembersPerPiece)) {
    engineLogError(EngineLogModule::Router,
                   "invalid json response: the number of compact context descriptors has "
                   "wrong format");
    return false;
  }
  RouteReference zero;
  zero.firstSegment = 0;
  result.routePieces.assign(count > 0 ? static_cast<std::size_t>(count) : 0, zero);
  // A piece is taken whole or not at all: a bad member leaves it and those after it zero.
  for (int32_t index = 0; index < count; ++index) {
    const std::string prefix = "ctx" + std::to_string(index);
    RouteReference piece = zero;
    if (!readAnswerInt(answerMember(pieces, (prefix + "S").c_str()), piece.firstSegment)) {
      engineLogError(EngineLogModule::Router,
                     "invalid json response: one segment in a compact context descriptor has "
                     "wrong format");
      return false;
    }
    uint32_t distanceAndWay = 0;
    if (!readAnswerIntegral(answerMember(pieces, (prefix + "DT").c_str()), distanceAndWay)) {
      engineLogError(EngineLogModule::Router,
                     "invalid json response: DT in a compact context descriptor has wrong "
                     "format");
      return false;
    }
    piece.oneWay = static_cast<int32_t>(distanceAndWay & 7u);
    piece.distance = static_cast<int32_t>(distanceAndWay / 8u);
    if (!readAnswerReal(answerMember(pieces, (prefix + "F").c_str()), piece.factor))
      return false;
    result.routePieces[static_cast<std::size_t>(index)] = piece;
  }
  return true;
}
