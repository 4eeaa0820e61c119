#pragma once

#include <cstdint>
#include <string>

class TSTGroupedOperations;

// What a unit tells its grouped download. State and progress reports come while the unit
// holds its lock, so their handlers take no lock.
class TSTGroupedOperationsDelegate {
 public:
  virtual ~TSTGroupedOperationsDelegate() = default;

  virtual void groupedOperationFinishedWithSuccess(TSTGroupedOperations& unit, bool success) = 0;
  virtual void groupedOperationUnzipUpdatedProgressString(TSTGroupedOperations& /*unit*/,
                                                          const std::string& /*progress*/,
                                                          float /*percentage*/) {}
  virtual void groupedOperationTotalBytesRead(TSTGroupedOperations& /*unit*/, std::int64_t /*bytesRead*/,
                                              std::int64_t /*totalExpected*/) {}
  virtual void groupedOperationDidUpdateDownloadState(TSTGroupedOperations& /*unit*/,
                                                      std::int32_t /*state*/) {}
  virtual void groupedOperationCanceledByOS(TSTGroupedOperations& /*unit*/) {}
  virtual void groupedOperationDidReceiveTimeout() {}
};
