#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/standin/LoopbackListener.h"

namespace standin {

// How the SOCKS 5 stand-in answers (RFC 1928, RFC 1929).
struct Socks5Behaviour {
  enum class ReplyShape {
    kOneWrite,   // the 10-byte CONNECT reply in one write
    kTwoWrites,  // the same split into two writes
    kIPv6Bound,  // a 22-byte reply with an IPv6 BND.ADDR
    kCutShort,   // the first 6 bytes, then close
  };

  bool silent = false;       // accept and never answer
  uint8_t version = 5;       // version byte of the method reply
  uint8_t method = 0;        // 0x00, 0x02 or 0xFF
  uint8_t authStatus = 0;    // RFC 1929 status
  uint8_t connectReply = 0;  // CONNECT reply code
  uint8_t boundAddressType = 1;
  ReplyShape shape = ReplyShape::kOneWrite;
};

// A SOCKS 5 server that records every handshake byte; after a successful CONNECT it
// connects to the requested IPv4 destination and relays both ways.
class Socks5StandIn {
 public:
  Socks5StandIn() = default;
  ~Socks5StandIn() { stop(); }

  bool start(const std::string& address = "127.0.0.1");
  void stop() { listener_.stop(); }
  uint16_t port() const { return listener_.port(); }

  void setBehaviour(const Socks5Behaviour& behaviour);
  // The handshake bytes of every connection, in arrival order.
  std::vector<std::vector<uint8_t>> handshakes() const;
  int connections() const;

 private:
  void handle(int socket);
  bool handshake(int socket, const Socks5Behaviour& behaviour, std::vector<uint8_t>& record,
                 std::string& host, uint16_t& port);
  void relay(int client, int destination);

  LoopbackListener listener_;
  mutable std::mutex mutex_;
  Socks5Behaviour behaviour_;
  std::vector<std::vector<uint8_t>> handshakes_;
  int connections_ = 0;
};

}  // namespace standin
