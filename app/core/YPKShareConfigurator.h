#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/sharing/SharingConfiguration.h"

// The application's answers to the sharing framework: its identity, the services'
// identifiers and credentials (the credentials and addresses from the application's
// settings) and its presentation choices. Holds no state.
class YPKShareConfigurator : public platform::SharingConfiguration {
 public:
  std::string applicationName() const override { return "Yonder Picks iPhone app"; }
  std::string socialNetworkApplicationId() const override { return "903528416072598"; }
  std::optional<platform::PlistValue> value(std::string_view setting) const override;
  std::optional<platform::Color> colorValue(std::string_view setting) const override;
};
