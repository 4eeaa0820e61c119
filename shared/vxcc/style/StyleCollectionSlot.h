#pragma once

#include <atomic>

class StyleCollection;

// The engine's current style: written by switches on the GL thread while the tile
// selection worker, the overlays and the flat interface read it.
using StyleCollectionSlot = std::atomic<StyleCollection*>;
