#pragma once

#include <map>
#include <string>

#include "shared/vxcc/base/http/VXConnectionProxy.h"

// The engine's one process-wide record of where its online services live and how to
// reach them. Every function takes the one settings mutex for its access and returns
// copies, so a concurrent proxy change never pulls text out from under a reader.
class ServerSettings {
 public:
  ServerSettings() = delete;

  // Empty texts are ignored.
  static void setRouteServerUrl(const std::string& url);
  static void setFcdBaseUrl(const std::string& url);
  static void setMapServerUrl(const std::string& url);
  static void setWikiTravelUrl(const std::string& url);
  // Host (and port) of the traffic service and of the custom traffic file, "host:port";
  // both empty until set, and no traffic address exists without one.
  static void setTrafficHost(const std::string& host);
  static void setCustomTrafficHost(const std::string& host);

  static std::string getRouteServerUrl();
  static std::string getFcdBaseUrl();
  static std::string getMapServerUrl();
  static std::string getWikiTravelUrl();
  static std::string getTrafficHost();
  static std::string getCustomTrafficHost();

  // Stores the record of its kind (0 HTTP, 1 SOCKS); another kind is refused with false.
  // Returns whether the stored record is enabled: it needs a host and a port.
  static bool setProxy(const VXConnectionProxy& proxy);
  // Switches a record on (flag exactly 1, with host and port) or off; returns the state.
  static bool enableProxy(int kind, int on);

  // False, with the outputs untouched, while the HTTP proxy is off; otherwise copies its
  // host and port and answers whether the port is set.
  static bool getHttpProxy(std::string& host, int& port);
  static bool useHttpProxyAuthentication();
  // Base64 of "user:password" of the HTTP proxy record; the SOCKS record's credentials
  // never reach this header.
  static std::string getProxyCredentials();

  static bool isSocksProxyEnabled();
  static std::string getSocksProxyMask();
  static std::string getSocksProxyAddress();
  static int getSocksProxyPort();
  // The whole SOCKS record, read at once.
  static VXConnectionProxy getSocksProxy();

  // Keys in byte order; pairs with an empty key or value are skipped.
  static void setRequestParameters(const std::map<std::string, std::string>& parameters);
  static std::string getRequestParameters();
};
