/*
 * Creates default proxy settings and writes them as one line of text.
 */
#include "TSMapsFramework/TSMaps/Common/settings/TSProxySettings.h"

std::shared_ptr<TSProxySettings> TSProxySettings::proxySettings() {
  return std::make_shared<TSProxySettings>();
}

std::string TSProxySettings::description() const {
  // The port is cast to int before formatting, so 8080 gives "Port:8080".
  return "Type:" + std::to_string(type_) + " IP:" + ip_ + " Mask:" + mask_ +
         " Port:" + std::to_string(static_cast<int>(port_));
}
