#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/plist/PlistValue.h"

// The fields of a form body, sent in this order.
using FormFields = std::vector<std::pair<std::string, platform::PlistValue>>;

// "key=value&key=value": each value is the text itself or a number's decimal text,
// percent-encoded as UTF-8 bytes with only A-Z a-z 0-9 - . _ ~ left as they are, so
// that no value can add fields ("&", "=") or turn into a blank ("+"). Values that are
// neither text nor number, and empty texts, are left out with their key.
std::string encodeFormFields(const FormFields& fields);
