/*
 * Language, advisor and GL settings of the flat interface; each function writes its API line
 * first. A language index is checked against the map data version, turned into a code through a
 * seven-entry table, and stored as both index and code in the engine state. It is then passed on
 * to the style, renderer or search that uses it. Several advisor setters fetch the shared advisor
 * into the state on first need through engineAdvisor, so they work before VX_Initialize. The
 * language functions, VX_SetAdvisorLanguage and VX_InitializeGL need an initialised engine.
 */
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"

#include <array>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"

namespace {

// Indexes 0 and 1 give the same code. Index 6, the last entry, is the one gated by
// kFullLanguageDataVersion.
constexpr std::array<const char*, 7> kLanguageCodes{"en", "en", "de", "fr", "it", "es", "ru"};
// Map data older than this has no labels in the last language of the table.
constexpr uint32_t kFullLanguageDataVersion = 20140103;
// Must stay the last index of kLanguageCodes. Every index above it is refused as too new.
constexpr int kNewestLanguageIndex = 6;

// The LanguageAnswer values are the 0, 1 and 2 the language functions return to the host.
enum LanguageTarget { kMapLanguage = 0, kFallbackLanguage = 1, kSearchLanguage = 2 };
enum LanguageAnswer { kNotDone = 0, kDone = 1, kRefusedByData = 2 };

// Without map access the version is 0, so index 6 is then always refused.
uint32_t mapDataVersion(VXEngineState& state) {
  return state.mapAccess != nullptr ? state.mapAccess->currentVersion() : 0;
}

// Example: index 6 with data version 20131231 is refused, and with 20140103 it is allowed. Index 7
// is refused, so its caller answers 2. A negative index passes here and is only turned down later,
// by its empty code, so its caller answers 0.
bool languageAllowed(VXEngineState& state, int index) {
  if (index > kNewestLanguageIndex) {
    return false;
  }
  return index < kNewestLanguageIndex || mapDataVersion(state) >= kFullLanguageDataVersion;
}

// Stores the index and its code as a pair in the target's fields, so the two never disagree. A
// target outside the enum leaves the state alone.
int setLanguageByIndex(VXEngineState& state, int index, LanguageTarget target) {
  const std::string code = languageCodeForIndex(index);
  if (code.empty()) {
    return kNotDone;
  }
  switch (target) {
    case kMapLanguage:
      state.mapLanguage.store(index);
      state.mapLanguageCode = code;
      return kDone;
    case kFallbackLanguage:
      state.fallbackLanguage.store(index);
      state.fallbackLanguageCode = code;
      return kDone;
    case kSearchLanguage:
      state.searchLanguage.store(index);
      state.searchLanguageCode = code;
      return kDone;
  }
  return kNotDone;
}

// The advisor the engine keeps, taken from the shared registry on first need.
TsAdvisor& engineAdvisor(VXEngineState& state) {
  // The advisor is fetched once and then kept. Later calls reuse the state's pointer even if the
  // registry changes.
  if (state.advisor == nullptr) {
    state.advisor = currentAdvisor();
  }
  return *state.advisor;
}

}  // namespace

// Bounds-checked, so -1 or 7 gives an empty code rather than reading past the table.
std::string languageCodeForIndex(int index) {
  if (index < 0 || index >= static_cast<int>(kLanguageCodes.size())) {
    return {};
  }
  return kLanguageCodes[static_cast<std::size_t>(index)];
}

int VX_SetMapLanguage(int index) {
  vxApiLog("VX_SetMapLanguage %d", index);
  VXEngineState& state = VXEngineState::instance();
  // Not initialised answers 0 before the data check. Note that 0 also covers an index without a
  // code.
  if (!state.initialized.load()) {
    return kNotDone;
  }
  if (!languageAllowed(state, index)) {
    return kRefusedByData;
  }
  if (setLanguageByIndex(state, index, kMapLanguage) != kDone) {
    return kNotDone;
  }
  // The style takes the code while the renderer takes the index, so both are read from the state
  // after the store above.
  if (StyleCollection* style = state.currentStyle.load(); style != nullptr) {
    style->setLanguage(state.mapLanguageCode);
  }
  if (state.renderer != nullptr) {
    state.renderer->setMapLanguage(state.mapLanguage.load());
    // Cached POI tiles still hold labels in the old language. Clearing them makes them be built
    // again in the new one.
    state.renderer->clearRenderTileCaches(MapRenderer::kPoiCache);
  }
  return kDone;
}

int VX_SetMapFallbackLanguage(int index) {
  vxApiLog("VX_SetMapFallbackLanguage %d", index);
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load()) {
    return kNotDone;
  }
  if (!languageAllowed(state, index)) {
    return kRefusedByData;
  }
  if (setLanguageByIndex(state, index, kFallbackLanguage) != kDone) {
    return kNotDone;
  }
  if (state.renderer != nullptr) {
    // The renderer gets the caller's index directly, which is the value just stored.
    state.renderer->setMapFallbackLanguage(index);
  }
  return kDone;
}

int VX_SetSearchLanguage(int index) {
  vxApiLog("VX_SetSearchLanguage %d", index);
  VXEngineState& state = VXEngineState::instance();
  // Also answers 0 when search was never built, since there would be nothing to set.
  if (!state.initialized.load() || state.mapSearch == nullptr) {
    return kNotDone;
  }
  if (!languageAllowed(state, index)) {
    return kRefusedByData;
  }
  if (setLanguageByIndex(state, index, kSearchLanguage) != kDone) {
    return kNotDone;
  }
  // Online search uses the code, and local search uses the index narrowed to int16_t. Both come
  // from the values just stored.
  state.mapSearch->onlineSearch.language = state.searchLanguageCode;
  state.mapSearch->searchLanguage.store(static_cast<int16_t>(state.searchLanguage.load()));
  return kDone;
}

int VX_SetInternationalization(int langOpt1, int langOpt2, int addLangs, int backupTranslit) {
  vxApiLog("VX_SetInternationalization langOpt1 %d langOpt2 %d addLangs %d backupTranslit %d",
           langOpt1, langOpt2, addLangs, backupTranslit);
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load()) {
    return kNotDone;
  }
  // No index to check here: only the data version gates it. Missing map access counts as version 0
  // and answers 2.
  if (mapDataVersion(state) < kFullLanguageDataVersion) {
    return kRefusedByData;
  }
  if (state.renderer != nullptr) {
    state.renderer->setInternationalization(langOpt1, langOpt2, addLangs, backupTranslit);
  }
  // Asks for a redraw even without a renderer, so the new labels show on the next frame.
  state.raiseRedraw();
  return kDone;
}

int VX_AdvisorSettings(const VXAdvisorSettings& settings) {
  vxApiLog("VX_AdvisorSettings");
  VXEngineState& state = VXEngineState::instance();
  // Needs no initialised engine, because the advisor is fetched on demand. The route manager
  // handed over below may still be null.
  TsAdvisor& advisor = engineAdvisor(state);
  // The record's second folder holds the common files every configuration falls back to;
  // its first, empty in the kit's record, is the configuration folder and refused empty.
  advisor.resourcesPath = settings.adviceConfigPath;
  advisor.setConfigurationPath(settings.adviceResourcePath);
  advisor.routeManager = state.routeManager;
  advisor.adviceListComplete = true;
  advisor.setMeasurementUnit(settings.distanceUnit);
  advisor.setLanguage(settings.adviceLanguage);
  advisor.setTextToSpeech(settings.adviceOption);
  // Flags are only ever set, never cleared: a bit set by an earlier call stays on. Example:
  // adviceFlags 5 sets flags 0 and 2. Bits beyond optionFlags' size are ignored.
  for (std::size_t bit = 0; bit < advisor.optionFlags.size(); ++bit) {
    if ((settings.adviceFlags & (1 << bit)) != 0) {
      advisor.optionFlags[bit] = true;
    }
  }
  return 1;
}

int VX_SetAdvisorConfigPath(const char* path) {
  vxApiLog("VX_SetAdvisorConfigPath %s", vxApiText(path));
  // The advisor is fetched before the null check, so even a null path leaves the state holding it.
  TsAdvisor& advisor = engineAdvisor(VXEngineState::instance());
  if (path == nullptr) {
    return 0;
  }
  advisor.setConfigurationPath(path);
  return 1;
}

int VX_ReloadAdvicePlacesConfigFile(const std::string& path) {
  vxApiLog("VX_ReloadAdvicePlacesConfigFile %s", path.c_str());
  VXEngineState& state = VXEngineState::instance();
  // Unlike the other advisor setters, this one does not fetch the advisor. It answers 0 until
  // something else has.
  if (state.advisor == nullptr) {
    return 0;
  }
  return state.advisor->reloadAdvicePlaces(path) ? 1 : 0;
}

int VX_SetAdvisorLanguage(const char* language) {
  vxApiLog("VX_SetAdvisorLanguage %s", vxApiText(language));
  VXEngineState& state = VXEngineState::instance();
  // Needs both an initialised engine and an advisor the state already holds.
  if (language == nullptr || !state.initialized.load() || state.advisor == nullptr) {
    return 0;
  }
  state.advisor->setLanguage(language);
  return 1;
}

int VX_SetTextToSpeech(int on) {
  vxApiLog("VX_SetTextToSpeech %d", on);
  // The answer mirrors setTextToSpeech's own result, not just the request.
  return engineAdvisor(VXEngineState::instance()).setTextToSpeech(on != 0) ? 1 : 0;
}

int VX_SetTextToSpeechConfigPath(const std::string& path) {
  vxApiLog("VX_SetTextToSpeechConfigPath %s", path.c_str());
  return engineAdvisor(VXEngineState::instance()).setTextToSpeechConfigPath(path) ? 1 : 0;
}

bool VX_TextToSpeechEnabled() {
  vxApiLog("VX_TextToSpeechEnabled");
  VXEngineState& state = VXEngineState::instance();
  // False while the state holds no advisor, whatever the registry's advisor says.
  return state.advisor != nullptr && state.advisor->textToSpeech;
}

int VX_InitializeGL(int refreshFonts, int reloadFonts, int reloadTextures) {
  vxApiLog("VX_InitializeGL refreshFonts %d reloadFonts %d reloadTextures %d", refreshFonts,
           reloadFonts, reloadTextures);
  VXEngineState& state = VXEngineState::instance();
  // The shader setup exists only once a renderer was built, so all three checks must pass before
  // GL work is tried.
  if (!state.initialized.load() || state.renderer == nullptr || state.shaderSetup == nullptr) {
    return 1;
  }
  const int answer = state.renderer->initGLResources(&state.currentStyle, *state.shaderSetup,
                                                     refreshFonts, reloadFonts, reloadTextures);
  // The background layers are resized and a redraw requested after every GL setup, whatever its
  // answer.
  state.renderer->resizeBackgroundLayers();
  state.raiseRedraw();
  return answer;
}
