#pragma once

// How map data tells the traffic side that a requested segment dictionary file is now in
// place. The traffic side registers the hook; map data never links the traffic library.
using TrafficDictionaryStoredHook = void (*)();

// Null unregisters.
void setTrafficDictionaryStoredHook(TrafficDictionaryStoredHook hook);
// Calls the registered hook, if any.
void reportTrafficDictionaryStored();
