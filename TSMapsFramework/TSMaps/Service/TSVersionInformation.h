/*
 * A plain value holder for one map version's record. The version and its router and name browser
 * versions are always present and start empty; the minimum revision, base URL, service names and
 * server addresses may be absent. Setters take their argument by value and move it in, and
 * description() summarises only the three version texts.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

// One published map version, as the map version list records it.
class TSVersionInformation {
 public:
  static std::shared_ptr<TSVersionInformation> versionInformation() {
    return std::make_shared<TSVersionInformation>();
  }

  const std::string& version() const { return version_; }
  void setVersion(std::string version) { version_ = std::move(version); }
  // The lowest engine revision that can use this version.
  const std::optional<std::string>& minimumRevision() const { return minimumRevision_; }
  void setMinimumRevision(std::optional<std::string> revision) {
    minimumRevision_ = std::move(revision);
  }
  const std::optional<std::string>& baseURL() const { return baseURL_; }
  void setBaseURL(std::optional<std::string> url) { baseURL_ = std::move(url); }
  const std::optional<std::string>& routerServiceName() const { return routerServiceName_; }
  void setRouterServiceName(std::optional<std::string> name) {
    routerServiceName_ = std::move(name);
  }
  const std::string& routerVersion() const { return routerVersion_; }
  void setRouterVersion(std::string version) { routerVersion_ = std::move(version); }
  const std::optional<std::string>& nameBrowserServiceName() const {
    return nameBrowserServiceName_;
  }
  void setNameBrowserServiceName(std::optional<std::string> name) {
    nameBrowserServiceName_ = std::move(name);
  }
  const std::string& nameBrowserVersion() const { return nameBrowserVersion_; }
  void setNameBrowserVersion(std::string version) { nameBrowserVersion_ = std::move(version); }
  const std::optional<std::string>& trafficService() const { return trafficService_; }
  void setTrafficService(std::optional<std::string> url) { trafficService_ = std::move(url); }
  const std::optional<std::string>& incidentsServer() const { return incidentsServer_; }
  void setIncidentsServer(std::optional<std::string> url) { incidentsServer_ = std::move(url); }

  // For version "12", router "3" and name browser "4" this gives "TSVersionInformation :
  // Version:12,\n RouterVersion:3,\n NBVersion:4", with real line breaks.
  std::string description() const {
    return "TSVersionInformation : Version:" + version_ + ",\n RouterVersion:" + routerVersion_ +
           ",\n NBVersion:" + nameBrowserVersion_;
  }

 private:
  // The three version texts are plain strings, so an unset one reads as empty rather than absent.
  std::string version_;
  // An absent value stays distinct from one holding an empty text, and the getters hand back the
  // optional as stored.
  std::optional<std::string> minimumRevision_;
  std::optional<std::string> baseURL_;
  std::optional<std::string> routerServiceName_;
  std::string routerVersion_;
  std::optional<std::string> nameBrowserServiceName_;
  std::string nameBrowserVersion_;
  std::optional<std::string> trafficService_;
  std::optional<std::string> incidentsServer_;
};
