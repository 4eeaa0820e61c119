#pragma once

class StyleBudget;
struct StyleContent;
struct StyleWalkState;

// One handler per section of a style file. Each is offered every value of its section
// with the walk's key ids and reads what those ids name.
void handleStyleEntry(StyleWalkState& state);
void commitStyleEntry(StyleWalkState& state);
void handleTextures(StyleWalkState& state);
void handleBadges(StyleWalkState& state);
void handleFonts(StyleWalkState& state);
void handleZoom(StyleWalkState& state);
void handleWorld(StyleWalkState& state);
void handleTraffic(StyleWalkState& state);
void handleCategories(StyleWalkState& state);
void handleCluster(StyleWalkState& state);
void handleCity(StyleWalkState& state);
void handleNavigation(StyleWalkState& state);

// After the walk: the per-code width and colour tables of the listed codes, each taken
// from the budget.
void buildZoomTables(StyleContent& content, StyleBudget& budget);
// After the walk: log lines about incomplete texture, traffic, world and city settings.
void logResourceDiagnostics(const StyleContent& content);
void logMapSettingsDiagnostics(const StyleContent& content);
void logCityDiagnostics(const StyleContent& content);
