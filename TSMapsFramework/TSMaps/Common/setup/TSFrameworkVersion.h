#pragma once

// The kit's version; its major and minor part is what the resource bundle must carry.
inline constexpr const char* kTSFrameworkVersion = "2.5.1";
