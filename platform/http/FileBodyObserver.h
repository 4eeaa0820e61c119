#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/http/TransferObserver.h"

namespace platform {

// Writes a body to a file on the worker thread. The file is made when the first
// byte of an answer of 200 to 299 arrives (or at the end of such an answer without
// a body), and removed again unless the transfer ends well. Internal to the client.
class FileBodyObserver final : public TransferObserver {
 public:
  using Ended = std::function<void(const HttpResponse& response,
                                   const std::optional<HttpError>& error, bool cancelled)>;

  FileBodyObserver(std::filesystem::path file, Ended ended);
  ~FileBodyObserver() override;

  void response(const HttpResponse& response) override;
  std::optional<HttpError> data(const char* bytes, std::size_t size) override;
  void finished(const HttpResponse& response, const std::optional<HttpError>& error,
                bool cancelled) override;

 private:
  std::optional<HttpError> open();
  void discard();

  const std::filesystem::path file_;
  Ended ended_;
  std::FILE* stream_ = nullptr;
  bool accepted_ = false;
};

}  // namespace platform
