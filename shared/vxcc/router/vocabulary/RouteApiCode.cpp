/*
 * Translates result classes to api codes by indexing a table, and api codes to HTTP statuses by a
 * linear search; each has a fallback for values its table lacks.
 */
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

#include <iterator>

namespace {

// Classes 1, 4, 5 and 8 name no failure any status has; they answer the unknown code.
constexpr int32_t kUnclassifiedApiCode = 690;
constexpr int32_t kApiCodeOfResultClass[] = {600, 690, 680, 681, 690, 690, 684, 682, 690, 683};

struct HttpRow {
  int32_t apiCode;
  int32_t httpCode;
};

constexpr HttpRow kHttpCodes[] = {
    {600, 200}, {601, 200}, {610, 400}, {611, 400}, {621, 404}, {631, 405},
    {680, 200}, {681, 200}, {682, 200}, {683, 200}, {684, 200}, {690, 200},
};
constexpr int32_t kServerErrorHttpCode = 500;

}  // namespace

int32_t resultClassToApiCode(int32_t resultClass) {
  // Negative classes, such as the -1 of statuses without a class, and any class from 10 up give
  // 690.
  if (resultClass < 0 || resultClass >= static_cast<int32_t>(std::size(kApiCodeOfResultClass))) {
    return kUnclassifiedApiCode;
  }
  return kApiCodeOfResultClass[resultClass];
}

int32_t apiCodeToHttpCode(int32_t apiCode) {
  for (const HttpRow& row : kHttpCodes) {
    if (row.apiCode == apiCode) {
      return row.httpCode;
    }
  }
  // Codes absent from the table, such as 901 for a cancelled route, get 500.
  return kServerErrorHttpCode;
}
