#pragma once

#include <string>

#include <json/json.h>

// The answer as the route server sends it: one line without indentation, members in name
// order, reals with 16 significant digits.
std::string routeAnswerText(const Json::Value& root);
