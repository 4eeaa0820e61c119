#pragma once

#include <filesystem>
#include <memory>

#include "platform/http/HttpClient.h"
#include "platform/runloop/Operation.h"

namespace platform {

// A download of one body into a file, as an operation of an OperationQueue: the
// operation ends when the transfer has ended, so a serial queue fetches one body at a
// time. The file follows HttpClient::download. The completion runs on the main queue
// unless the operation is cancelled first; a cancelled download leaves no file.
class DownloadOperation final : public Operation,
                                public std::enable_shared_from_this<DownloadOperation> {
 public:
  // Create operations through make(): the completion keeps the operation alive until
  // it has run.
  static std::shared_ptr<DownloadOperation> make(HttpClient& client, HttpRequest request,
                                                 std::filesystem::path file,
                                                 HttpClient::DownloadCompletion completion);

 protected:
  void main() override;

 private:
  DownloadOperation(HttpClient& client, HttpRequest request, std::filesystem::path file,
                    HttpClient::DownloadCompletion completion);

  void removeFile() const;

  HttpClient& client_;
  HttpRequest request_;
  std::filesystem::path file_;
  HttpClient::DownloadCompletion completion_;
};

}  // namespace platform
