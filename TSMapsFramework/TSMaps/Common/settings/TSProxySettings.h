#pragma once

#include <memory>
#include <optional>
#include <string>

// A proxy for the engine's requests. The type goes to the engine unchanged: 0 the HTTP
// proxy, 1 the SOCKS 5 proxy.
class TSProxySettings {
 public:
  static std::shared_ptr<TSProxySettings> proxySettings();

  long type() const { return type_; }
  void setType(long type) { type_ = type; }
  const std::string& ip() const { return ip_; }
  void setIp(std::string ip) { ip_ = std::move(ip); }
  long port() const { return port_; }
  void setPort(long port) { port_ = port; }
  // Dotted IPv4 network mask of the SOCKS rule.
  const std::string& mask() const { return mask_; }
  void setMask(std::string mask) { mask_ = std::move(mask); }
  bool useAutenthication() const { return useAutenthication_; }
  void setUseAutenthication(bool use) { useAutenthication_ = use; }
  const std::optional<std::string>& user() const { return user_; }
  void setUser(std::optional<std::string> user) { user_ = std::move(user); }
  const std::optional<std::string>& password() const { return password_; }
  void setPassword(std::optional<std::string> password) { password_ = std::move(password); }

  // "Type:%ld IP:%s Mask:%s Port:%d"; the user and the password are never shown.
  std::string description() const;

 private:
  long type_ = 0;
  std::string ip_;
  long port_ = 0;
  std::string mask_;
  bool useAutenthication_ = false;
  std::optional<std::string> user_;
  std::optional<std::string> password_;
};
