#pragma once

#include <stdexcept>
#include <string>

// A misconfiguration the kit finds at start-up, raised with a fixed name and reason.
// what() is the reason.
class TSKitException : public std::runtime_error {
 public:
  TSKitException(std::string name, std::string reason);

  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string name_;
  std::string reason_;
};
