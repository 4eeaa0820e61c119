#pragma once

// The hand-over of background textures: the engine's texture threads call these through
// the two trampolines, so each hand-over passes the interface frame and its log line.
void VX_LoadWorldTextures(void* tileKey, void* image);
void VX_LoadEarthTextures(void* record, void* pixels);

// The load callbacks that start-up gives the renderer's world-texture and globe threads.
void worldTexturesTrampoline(void* loader, void* context);
void earthTexturesTrampoline(void* loader, void* context);
