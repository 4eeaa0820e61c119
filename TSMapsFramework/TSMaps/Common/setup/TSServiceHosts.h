#pragma once

#include <string>

// The hosts the kit talks to, each "name[:port]". The host application installs them
// before the kit starts; all are empty by default, so an unconfigured kit contacts no
// host. They are never read from the bundle.
struct TSServiceHosts {
  std::string mapDataHost;
  std::string packageHost;
  std::string travelGuideHost;
  std::string fcdHost;
  std::string searchProxyHost;
  std::string entityServiceHost;

  // "http://" + searchProxyHost + "/tor"
  std::string searchProxyBase() const;
  // "http://" + entityServiceHost + "/entity"
  std::string entityServiceBase() const;

  // The hosts installed for the process. Safe from any thread.
  static TSServiceHosts current();
  static void install(TSServiceHosts hosts);
};
