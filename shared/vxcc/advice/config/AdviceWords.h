#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The fixed words advice sentences are built of, each a dictionary key of the advice
// configuration, and the names of the configuration's files and settings.

inline constexpr std::string_view kGeneralConfigFile = "general_config.adv";
inline constexpr std::string_view kGeneralTableFile = "general.csv";
inline constexpr std::string_view kNumbersFile = "numbers.adv";
inline constexpr std::string_view kAngleIntervalsFile = "angle_intervals.adv";
inline constexpr std::string_view kAdvicePlacesFile = "advice_places.adv";
inline constexpr std::string_view kReferenceStreetNamesFile = "reference_street_names.csv";
inline constexpr std::string_view kPluralsFile = "plurals.adv";
inline constexpr std::string_view kSyntaxFile = "syntax.adv";
inline constexpr std::string_view kSpeechConfigFile = "general_config_TTS.adv";
inline constexpr std::string_view kSpeechTableFile = "general_TTS.csv";

inline constexpr std::string_view kTimeBetweenSpeedLimitWarningsKey =
    "timeBetweenSpeedLimitWarnings";
inline constexpr std::string_view kMaxDistanceKey = "maxDistance";
inline constexpr std::string_view kNotClosedSuffixKey = "notClosedSufix";
inline constexpr std::string_view kClosedSuffixKey = "closedSufix";
inline constexpr std::string_view kUseCommaSeparatorKey = "useCommaSeparator";
// The closed suffix of a configuration that sets none.
inline constexpr std::string_view kDefaultClosedSuffix = "_geschlossen";

// Compass points 1 to 4 and the sides 0 (left) and 1 (right).
inline constexpr std::array<std::string_view, 4> kCompassWords{"north", "south", "east", "west"};
inline constexpr std::array<std::string_view, 2> kSideWords{"left_side", "right_side"};

inline constexpr std::array<std::string_view, 4> kTimeWords{"second", "minute", "hour", "day"};

// The combination of two maneuvers: the key's start and its two area words.
inline constexpr std::string_view kCombineWord = "combine";
inline constexpr std::string_view kCityWord = "City";
inline constexpr std::string_view kOutsideWord = "Outside";

// The templates of the messages 1 to 12, in message order.
inline constexpr std::array<std::string_view, 12> kMessageWords{"over_spead_limit",
                                                                "speed_limit",
                                                                "driving_speed",
                                                                "reach_destination_hour",
                                                                "reach_destination_remaining_time",
                                                                "reach_destination_distance",
                                                                "reach_destination",
                                                                "reach_destination_remaining",
                                                                "bad_gps_reception",
                                                                "no_internet_connection",
                                                                "spead_cam_with_distance",
                                                                "speed_cam_in_forbidden_country"};

// Place warning rules name the camera sentence so, while the voice files key it by message
// 11's word; a place warning finds it by either.
inline constexpr std::string_view kSpeedCameraWarningName = "speed_cam_with_distance";

// A roundabout exit's key is its number followed by this ending.
inline constexpr std::string_view kExitKeyEnding = "_exit";

// The compass word of orientation 1 to 4; empty for other values.
std::string_view orientationName(int32_t orientation);
// The side word of 0 (left) and 1 (right); empty for other values.
std::string_view sideName(int32_t side);
