#include <cstdint>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/server/AnswerApiCode.h"
#include "shared/vxcc/router/server/AnswerValues.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

namespace {

constexpr int32_t kApiSuccess = 600;
constexpr int32_t kApiInvalidAnswer = 690;

// The contour sizes and the number of points they count together.
bool readContourSizes(const Json::Value& sizes, CDriveHull& hull, std::size_t& total) {
  for (const Json::Value& size : sizes) {
    int16_t count = 0;
    if (!readAnswerInt(size, count) || count < 0) {
      engineLogError(EngineLogModule::Router,
                     "invalid json response: a contour size has wrong format");
      return false;
    }
    hull.contourSizes.push_back(count);
    total += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

int32_t CRouteAsJson::readDriveHullAnswer(const Json::Value& root,
                                          const std::shared_ptr<CDriveHull>& hull) const {
  if (!hull)
    return kApiInvalidAnswer;
  hull->setStatus(eCOMPUTATION_ERROR);
  int32_t apiCode = 0;
  if (!readAnswerApiCode(root, apiCode))
    return kApiInvalidAnswer;
  if (apiCode != kApiSuccess) {
    engineLogError(EngineLogModule::Router, "apiCode: %d", apiCode);
    return apiCode;
  }
  const Json::Value& area = answerMember(root, "driveHull");
  if (!area.isObject()) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'drivehull' field");
    return kApiInvalidAnswer;
  }
  const Json::Value& sizes = answerMember(area, "contourSizes");
  if (!isNonEmptyArray(sizes)) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'contourSizes' field");
    return kApiInvalidAnswer;
  }
  std::size_t total = 0;
  if (!readContourSizes(sizes, *hull, total))
    return kApiInvalidAnswer;
  const Json::Value& coordinates = answerMember(area, "mercPoints");
  if (!isNonEmptyArray(coordinates)) {
    engineLogError(EngineLogModule::Router, "invalid json response: invalid 'mercPoints' field");
    return kApiInvalidAnswer;
  }
  // The sizes may count no more points than the answer gives, so that the reservation
  // made from them stays within the answer's own size.
  if (total > coordinates.size() / 2) {
    engineLogError(EngineLogModule::Router,
                   "invalid json response: a mercator coordinate has wrong format");
    return kApiInvalidAnswer;
  }
  hull->points.reserve(hull->points.size() + total);
  for (std::size_t k = 0; k < total; ++k) {
    MercatorPosition point;
    if (!readAnswerInt(coordinates[static_cast<Json::ArrayIndex>(2 * k)], point.x) ||
        !readAnswerInt(coordinates[static_cast<Json::ArrayIndex>(2 * k + 1)], point.y)) {
      engineLogError(EngineLogModule::Router,
                     "invalid json response: a mercator coordinate has wrong format");
      return kApiInvalidAnswer;
    }
    hull->points.push_back(point);
  }
  // A peer may put the box at the root or inside "driveHull"; only the root is looked at,
  // and without one there the points give it.
  BBox2<MercatorPosition> box;
  if (readMercatorBox(root, box))
    hull->mercBBox = box;
  else
    hull->updateBoundingBox();
  hull->setStatus(eSUCCESS);
  return kApiSuccess;
}
