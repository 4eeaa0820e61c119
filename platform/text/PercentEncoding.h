#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform {

// Every byte except the unreserved A-Z a-z 0-9 - . _ ~ as "%XX" (upper-case hex), so
// an encoded value can never add fields ("&", "="), become a blank ("+") or end a path.
std::string percentEncode(std::string_view text);

// "k=v&k=v" of the pairs in the map's order, keys and values each percent-encoded.
std::string queryString(const std::map<std::string, std::string>& parameters);

// Escapes a whole address: every byte outside A-Z a-z 0-9 and the characters an address
// uses for its own structure (- . _ ~ : / ? # [ ] @ ! $ & ' ( ) * + , ; =) becomes
// "%XX", so " " gives "%20", "%" gives "%25" and "ü" gives "%C3%BC".
std::string percentEncodeUrl(std::string_view url);

// Turns every "%XX" (either case of hex) into its byte; a "%" not followed by two hex
// digits stays as it is, and "+" stays "+". The result may hold any byte, NUL and "/"
// included: callers that make a file name of it check it as such.
std::string percentDecode(std::string_view text);

}  // namespace platform
