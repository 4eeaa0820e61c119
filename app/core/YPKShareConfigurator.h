#pragma once

#include <string>

#include "platform/sharing/SharingConfiguration.h"

// The application's answers to the sharing framework.
class YPKShareConfigurator : public platform::SharingConfiguration {
 public:
  std::string applicationName() const override { return "Yonder Picks iPhone app"; }
  std::string socialNetworkApplicationId() const override { return "903528416072598"; }
};
