/*
 * Starts the engine on a scratch copy of a map version. It first writes an empty style file "{}"
 * into the scratch folder, so that styleFilePath names a file that exists. It then fills
 * VXInitParameters with the scratch folder as both the data and the style folder, the routing
 * folder, and the optional fallback route server, and returns VX_Initialize's result.
 */
#include "tools/scratch_map/OfflineEngine.h"

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/state/VXInitParameters.h"

bool startOfflineEngine(const std::filesystem::path& scratch, const std::filesystem::path& routing,
                        const std::string& routeServerUrl) {
  const std::filesystem::path style = scratch / "style.json";
  constexpr char kEmptyStyle[] = "{}";
  // The size leaves out the array's terminating NUL, so exactly the two bytes "{}" are written.
  if (!writeFile(style.string(), kEmptyStyle, sizeof kEmptyStyle - 1)) {
    return false;
  }
  VXInitParameters parameters;
  parameters.dataPaths[0] = scratch.string();
  parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
  parameters.styleFolderPath = scratch.string();
  parameters.styleFilePath = style.string();
  // The routing folder is passed with a trailing slash, e.g. /x/Routing becomes /x/Routing/.
  parameters.router.routingConfigPath = routing.string() + "/";
  parameters.advisor.visualAdvicePath = (scratch / "routes").string();
  if (!routeServerUrl.empty()) {
    parameters.fallbackServiceUrls[VXInitParameters::kFallbackBaseUrl] = routeServerUrl;
    parameters.fallbackServiceUrls[VXInitParameters::kFallbackRouterVersion] = "1.0";
  }
  return VX_Initialize(parameters);
}
