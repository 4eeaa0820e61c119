#pragma once

#include <array>
#include <string>

#include "shared/vxcc/base/http/VXConnectionProxy.h"

// The records through which the kit starts and configures the engine. The engine
// copies what it keeps; the kit may destroy them once the call returns.

struct VxRouterInitParameters {
  std::string routingConfigPath;
  std::string routingConfigFile = "OSM.txt";
  int routeQuality = 1;
};

struct VXAdvisorSettings {
  std::string adviceResourcePath;
  std::string adviceConfigPath;
  std::string visualAdvicePath;
  std::string adviceLanguage;
  bool adviceOption = false;
  int distanceUnit = 0;
  int matcherParameter = 500;
  // Bits 0, 1 and 2 switch the advisor's three options on.
  int adviceFlags = 0;
};

struct VXAppInfo {
  std::string id;
  std::string name;
  std::string version;
};

struct VXDeviceInfo {
  std::string osName;
  std::string osVersion;
  std::string maker;
  std::string model;
  int orientation = 0;
};

struct VXFcdInitParams {
  std::string pathSuffix;
  std::string language;
  std::string cachePath;
  std::string serverUrl;
  std::string deviceId;
  VXAppInfo app;
  VXDeviceInfo device;
};

// The kit's start value: an HTTP proxy on port 80, switched off.
inline VXConnectionProxy kitDefaultProxy() {
  VXConnectionProxy proxy;
  proxy.kind = VXConnectionProxy::kHttp;
  proxy.port = 80;
  return proxy;
}

struct VXInitParameters {
  // Where the fallback service addresses sit in `fallbackServiceUrls`.
  enum FallbackService {
    kFallbackBaseUrl = 0,
    kFallbackRouterServiceName = 1,
    kFallbackRouterVersion = 2,
    kFallbackNameBrowserServiceName = 3,
    kFallbackNameBrowserVersion = 4,
  };

  std::string commonResourcesPath;
  std::string shadersPath;
  std::string preinstalledMapsPath;
  // Up to three map data roots; the first also holds the engine log folder "logs/".
  std::array<std::string, 3> dataPaths;
  unsigned styleId = 0;
  std::string styleFolderPath;
  std::string styleFilePath;
  int styleDetailLevel = 0;
  int styleParseOption = 0;
  int displayDensity = 0;
  VxRouterInitParameters router;
  // Ends in "/"; tile addresses are this followed by "v1/".
  std::string mapServerUrl;
  std::array<std::string, 5> fallbackServiceUrls;
  std::string userAgent;
  std::string mapVersionFileName;
  VXAdvisorSettings advisor;
  int mapLanguage = 1;
  unsigned viewWidth = 0;
  unsigned viewHeight = 0;
  float screenScale = 0.0f;
  float contentScale = 0.0f;
  unsigned roadCacheSize = 0;
  unsigned shapeCacheSize = 0;
  unsigned poiCacheSize = 0;
  unsigned renderCacheCapacity = 33554432;
  unsigned worldTexturesCacheSize = 0;
  unsigned worldTexturesSize = 0;
  bool useWorldTextures = false;
  bool useGlobe = false;
  bool renderBicycleLanes = false;
  bool extraTilePasses = false;
  bool showOneWays = false;
  bool showStreetSigns = true;
  bool driveHullOption = false;
  VXConnectionProxy proxy = kitDefaultProxy();
  std::array<bool, 2> matcherFlags{false, false};
  VXFcdInitParams fcd;
};

// The start style, or a style the host asks to be parsed.
struct VXStyleParameters {
  unsigned styleId = 0;
  std::string styleFolder;
  // The full path of the style file.
  std::string styleFileName;
  int styleDetailLevel = 0;
  int styleOption = 0;
  int displayDensity = 0;
};
