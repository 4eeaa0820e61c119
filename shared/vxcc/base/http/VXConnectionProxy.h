#pragma once

#include <string>

// One proxy record: the HTTP proxy (kind 0) or the SOCKS 5 proxy (kind 1).
struct VXConnectionProxy {
  static constexpr int kHttp = 0;
  static constexpr int kSocks = 1;

  int kind = kHttp;
  std::string mask;  // dotted IPv4 network mask of the SOCKS rule
  std::string host;  // host name or dotted IPv4; SOCKS proxies take dotted IPv4 only
  std::string user;
  std::string password;
  int port = 0;
  bool authenticate = false;
  bool enabled = false;

  friend bool operator==(const VXConnectionProxy&, const VXConnectionProxy&) = default;
};
