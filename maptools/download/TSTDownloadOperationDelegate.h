#pragma once

#include <cstdint>
#include <memory>

class TSTDownloadOperation;
class TSTUnzipOperation;

// The new operations of a retry: a download and, for a file that is unzipped, its unzip
// step (without a delegate).
struct TSTDependentOperations {
  std::shared_ptr<TSTDownloadOperation> download;
  std::shared_ptr<TSTUnzipOperation> unzip;
};

// What a download tells its unit, on the queue the unit gave it.
class TSTDownloadOperationDelegate {
 public:
  virtual ~TSTDownloadOperationDelegate() = default;

  virtual void downloadOperationFinishedSuccessfully(TSTDownloadOperation& download,
                                                     bool success) = 0;
  virtual void downloadOperationWillRetryWithDownloadOperation(
      TSTDownloadOperation& download, const TSTDependentOperations& operations) = 0;
  virtual void didReceiveTimeOut(TSTDownloadOperation& download) = 0;
  // The system ended the background time of a running download; this one comes on the
  // thread that ended it.
  virtual void operationCanceledByOS(TSTDownloadOperation& download) = 0;
  // A received chunk: its bytes, the request's received and expected bytes and the
  // file's expected size.
  virtual void downloadOperationBytesRead(TSTDownloadOperation& /*download*/, std::int32_t /*bytesRead*/,
                                          std::int64_t /*totalBytesRead*/,
                                          std::int64_t /*totalBytesExpected*/,
                                          std::int64_t /*totalBytesExpectedToReadForFile*/) {}
};
