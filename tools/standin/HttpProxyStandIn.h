#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/standin/ScriptedHttpServer.h"

namespace standin {

// An HTTP proxy that forwards nothing: it records each request (absolute-URI request line
// and every header) and answers with its scripted reply. Once stopped its port is
// closed, which makes it a refusing proxy.
class HttpProxyStandIn {
 public:
  bool start(const std::string& address = "127.0.0.1") { return server_.start(address); }
  void stop() { server_.stop(); }
  uint16_t port() const { return server_.port(); }

  void setReply(HttpScript reply) { server_.setDefaultScript(std::move(reply)); }
  std::vector<RawRequest> requests() const { return server_.requests(); }

 private:
  ScriptedHttpServer server_;
};

}  // namespace standin
