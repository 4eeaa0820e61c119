/*
 * Keeps the process-wide service addresses, request parameters and two proxy records in one lazily
 * created Settings object guarded by its mutex. Setters and getters reach a text field through a
 * pointer to member, so locking and copying happen in one place. Proxy records are chosen by kind,
 * and storing the HTTP record also re-derives the Base64 credentials that requests send to the
 * proxy.
 */
#include "shared/vxcc/base/http/ServerSettings.h"

#include <mutex>

#include "shared/vxcc/base/http/Base64.h"
#include "shared/vxcc/base/text/TextUtils.h"

namespace {

// Builds a record whose kind matches its slot; the other fields keep their defaults.
VXConnectionProxy recordOf(int kind) {
  VXConnectionProxy record;
  record.kind = kind;
  return record;
}

struct Settings {
  std::mutex mutex;
  std::string routeServerUrl;
  std::string fcdBaseUrl;
  std::string mapServerUrl;
  std::string travelGuideUrl;
  std::string trafficHost;
  std::string customTrafficHost;
  // Only the HTTP record's credentials go into "Proxy-Authorization"; the SOCKS record
  // keeps its own for the SOCKS sub-negotiation.
  std::string proxyCredentials;
  std::string requestParameters;
  VXConnectionProxy webProxy = recordOf(VXConnectionProxy::kHttp);
  VXConnectionProxy socksProxy = recordOf(VXConnectionProxy::kSocks);
};

Settings& settings() {
  // A function-local static is built on first use, and C++ makes that initialisation thread-safe.
  static Settings instance;
  return instance;
}

// The pointer to member picks the field. An empty value returns before locking, so a stored
// address cannot be set back to empty.
void storeUrl(std::string Settings::*field, const std::string& url) {
  if (url.empty()) {
    return;
  }
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  s.*field = url;
}

std::string loadText(std::string Settings::*field) {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.*field;
}

// An unknown kind gives null, which the callers turn into false.
VXConnectionProxy* recordOfKind(Settings& s, int kind) {
  if (kind == VXConnectionProxy::kHttp) {
    return &s.webProxy;
  }
  if (kind == VXConnectionProxy::kSocks) {
    return &s.socksProxy;
  }
  return nullptr;
}

bool isUsable(const VXConnectionProxy& record) {
  return record.port != 0 && !record.host.empty();
}

}  // namespace

void ServerSettings::setRouteServerUrl(const std::string& url) {
  storeUrl(&Settings::routeServerUrl, url);
}
void ServerSettings::setFcdBaseUrl(const std::string& url) {
  storeUrl(&Settings::fcdBaseUrl, url);
}
void ServerSettings::setMapServerUrl(const std::string& url) {
  storeUrl(&Settings::mapServerUrl, url);
}
void ServerSettings::setWikiTravelUrl(const std::string& url) {
  storeUrl(&Settings::travelGuideUrl, url);
}
void ServerSettings::setTrafficHost(const std::string& host) {
  storeUrl(&Settings::trafficHost, host);
}
void ServerSettings::setCustomTrafficHost(const std::string& host) {
  storeUrl(&Settings::customTrafficHost, host);
}

std::string ServerSettings::getRouteServerUrl() {
  return loadText(&Settings::routeServerUrl);
}
std::string ServerSettings::getFcdBaseUrl() {
  return loadText(&Settings::fcdBaseUrl);
}
std::string ServerSettings::getMapServerUrl() {
  return loadText(&Settings::mapServerUrl);
}
std::string ServerSettings::getWikiTravelUrl() {
  return loadText(&Settings::travelGuideUrl);
}
std::string ServerSettings::getTrafficHost() {
  return loadText(&Settings::trafficHost);
}
std::string ServerSettings::getCustomTrafficHost() {
  return loadText(&Settings::customTrafficHost);
}

bool ServerSettings::setProxy(const VXConnectionProxy& proxy) {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  VXConnectionProxy* record = recordOfKind(s, proxy.kind);
  if (record == nullptr) {
    return false;
  }
  *record = proxy;
  // The enabled flag is recomputed rather than copied as given: a record asking to be enabled
  // without a host or a port is stored disabled.
  record->enabled = proxy.enabled && isUsable(proxy);
  if (proxy.kind == VXConnectionProxy::kHttp) {
    // Credentials are cleared on every store of the HTTP record, so storing it without
    // authentication drops the old ones. A SOCKS record never touches them.
    s.proxyCredentials.clear();
    if (proxy.authenticate) {
      const std::string pair = proxy.user + ":" + proxy.password;
      base64Encode(s.proxyCredentials, pair.data(), pair.size());
    }
  }
  return record->enabled;
}

bool ServerSettings::enableProxy(int kind, int on) {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  VXConnectionProxy* record = recordOfKind(s, kind);
  if (record == nullptr) {
    return false;
  }
  // `on` is compared with exactly 1, so 2 switches the record off, and so does a record lacking a
  // host or port.
  record->enabled = on == 1 && isUsable(*record);
  return record->enabled;
}

bool ServerSettings::getHttpProxy(std::string& host, int& port) {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  if (!s.webProxy.enabled) {
    return false;
  }
  host = s.webProxy.host;
  port = s.webProxy.port;
  // An enabled record always has a port, as setProxy and enableProxy both require one.
  return port != 0;
}

bool ServerSettings::useHttpProxyAuthentication() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  // Authentication counts only while the HTTP proxy is enabled.
  return s.webProxy.enabled && s.webProxy.authenticate;
}

std::string ServerSettings::getProxyCredentials() {
  return loadText(&Settings::proxyCredentials);
}

bool ServerSettings::isSocksProxyEnabled() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.socksProxy.enabled;
}

std::string ServerSettings::getSocksProxyMask() {
  // Each of these three takes its own copy under the lock, so separate calls may see different
  // records if one is stored in between.
  return getSocksProxy().mask;
}
std::string ServerSettings::getSocksProxyAddress() {
  return getSocksProxy().host;
}
int ServerSettings::getSocksProxyPort() {
  return getSocksProxy().port;
}

VXConnectionProxy ServerSettings::getSocksProxy() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.socksProxy;
}

// Keys are copied as they are and values are URL-encoded. {a:"1", b:"", c:"2"} gives "a=1&c=2".
void ServerSettings::setRequestParameters(const std::map<std::string, std::string>& parameters) {
  std::string text;
  for (const auto& [key, value] : parameters) {
    if (key.empty() || value.empty()) {
      continue;
    }
    text += key;
    text += '=';
    urlEncode(value, text, "-_.~");
    text += '&';
  }
  // Drops the trailing "&"; an all-skipped map stores an empty text.
  if (!text.empty()) {
    text.pop_back();
  }
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  s.requestParameters = std::move(text);
}

std::string ServerSettings::getRequestParameters() {
  return loadText(&Settings::requestParameters);
}
