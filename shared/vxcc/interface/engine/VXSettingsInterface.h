#pragma once

#include <string>

#include "shared/vxcc/interface/style/VXStyleInterface.h"
#include "shared/vxcc/state/VXInitParameters.h"

// Languages, advisor, styles and GL resources of the flat interface. The language
// functions answer 0 (not done), 1 (done) or 2 (refused: the map data is too old).

int VX_SetMapLanguage(int index);
int VX_SetMapFallbackLanguage(int index);
int VX_SetSearchLanguage(int index);
int VX_SetInternationalization(int langOpt1, int langOpt2, int addLangs, int backupTranslit);

// Sets the shared advisor up; always 1.
int VX_AdvisorSettings(const VXAdvisorSettings& settings);
// 0 for a null path; needs no initialised engine.
int VX_SetAdvisorConfigPath(const char* path);
int VX_ReloadAdvicePlacesConfigFile(const std::string& path);
int VX_SetAdvisorLanguage(const char* language);
int VX_SetTextToSpeech(int on);
int VX_SetTextToSpeechConfigPath(const std::string& path);
bool VX_TextToSpeechEnabled();

// On the GL thread: 1 when the engine is not initialised, else the renderer's answer
// (0 done, 2 or 3 shader failures).
int VX_InitializeGL(int refreshFonts, int reloadFonts, int reloadTextures);

// The two-letter code of a language index; empty for an index without one.
std::string languageCodeForIndex(int index);
