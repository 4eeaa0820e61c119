#pragma once

// Posted, with no sender, through the default notification centre after the main map style
// was switched, on the thread that switched it. No user information.
inline constexpr const char* kMapStyleChangedNotification = "mapStyleChangedNotification";

// Posted, with no sender, on the main thread once an alternative style parsed in the
// background is ready; its user information holds the style's id (an int) under
// kTSMapStyleParsingFinishedStyleIDKey.
inline constexpr const char* kTSMapStyleParsingFinishedNotification =
    "kTSMapStyleParsingFinishedNotification";
inline constexpr const char* kTSMapStyleParsingFinishedStyleIDKey =
    "kTSMapStyleParsingFinishedStyleIDKey";
