#pragma once

#include "platform/ui/web/WebSandbox.h"

class DataManager;

// What the guide's pages may read: the application's bundle and the current city's HTML
// and image folders, and nothing else of the application's folders (the keychain, the
// databases and the settings stay out of every page's reach).
platform::WebSandbox guidePageSandbox(const DataManager& store);
