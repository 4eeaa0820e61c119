#pragma once

#include <string>

class TSTUnzipOperation;

// What an unzip step tells its unit, on the thread that runs the step.
class TSTUnzipOperationDelegate {
 public:
  virtual ~TSTUnzipOperationDelegate() = default;

  virtual void unzipOperationUpdatedProgressPercentage(TSTUnzipOperation& unzip,
                                                       float percentage) = 0;
  virtual void unzipOperationFinishedForFile(TSTUnzipOperation& unzip, const std::string& archive,
                                             bool success) = 0;
};
