#pragma once

#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

// A city record of the catalog or of the installed cities: "cityname", "cityid" and
// whatever else the service sends.
using CityRecord = platform::PlistDictionary;

// The city's folder key: its name lower-cased with every blank (U+0020) removed.
// Other characters, accents, tabs and other white space included, stay.
std::string cityKeyFromName(std::string_view name);

// The folder key of a record's "cityname"; empty when it has no text name.
std::string cityKeyOf(const CityRecord& city);

// A key names a folder under the documents folder and prefixes file names in it, so
// it must stay one path component: not empty, not "." or "..", no "/" or NUL, and
// at most 240 bytes (the longest file name is the key + "favorites.plist", and a
// name holds at most 255 bytes).
bool isSafeCityKey(std::string_view key);

// The text under `key` of a dictionary; empty when absent or not text.
std::string textValue(const platform::PlistDictionary& dictionary, std::string_view key);

// A number given as a number or as text (read with the platform's text rules);
// 0 for anything else.
double numberValue(const platform::PlistValue& value);
