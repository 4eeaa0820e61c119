#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <json/value.h>

namespace guidegen {

// Writes `bytes` to `path`, creating its folders. Throws std::runtime_error on failure.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The stable JSON form of every generated file: one-blank indent, UTF-8 kept, doubles
// with 7 decimals, trailing newline.
std::string jsonText(const Json::Value& value);

// "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::int64_t secondsSince1970);

}  // namespace guidegen
