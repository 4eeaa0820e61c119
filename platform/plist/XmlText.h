#pragma once

#include <string_view>

namespace platform {

// Whether `text` is UTF-8 made only of characters an XML 1.0 document can carry.
bool isXmlSafeText(std::string_view text);

// XML white space: space, tab, line feed, carriage return.
bool isXmlWhiteSpace(char c);

}  // namespace platform
