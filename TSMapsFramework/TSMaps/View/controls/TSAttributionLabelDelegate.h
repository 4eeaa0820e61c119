#pragma once

#include <string>

// Told of a tap on an attribution label, with the address behind it.
class TSAttributionLabelDelegate {
 public:
  virtual ~TSAttributionLabelDelegate() = default;
  virtual void didTapAttributionWithUrl(const std::string& url) = 0;
};
