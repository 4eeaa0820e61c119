#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// Decodes an "application/x-www-form-urlencoded" body exactly: "+" is a blank, "%XX"
// the byte XX. Nothing for a malformed body: a field without "=", an empty field, a
// bad escape or a name given twice. An empty body has no fields.
std::optional<std::map<std::string, std::string>> decodeForm(std::string_view body);

// One name or value of a form or query decoded the same way; nothing for a bad escape.
std::optional<std::string> decodeFormText(std::string_view text);

}  // namespace standin
