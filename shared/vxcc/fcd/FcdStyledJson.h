#pragma once

#include <string>

#include <json/value.h>

// A JSON value as jsoncpp's styled writer writes it: members sorted by name, three-space
// indentation, " : " between key and value, a closing line break. The service reads
// init_trip.json and the signs in this form.
std::string fcdStyledJson(const Json::Value& value);
