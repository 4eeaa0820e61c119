#pragma once

#include <string>
#include <string_view>

namespace guidegen {

// The city's folder key: the name in lower case without blanks ("laturbie").
std::string cityKey(std::string_view cityName);

// The key as the upload service's folders name it: first letter upper case, the rest
// lower case ("Laturbie").
std::string capitalisedKey(std::string_view key);

// Lower-case ASCII letters and digits joined by single '-', at most 80 bytes; "spot"
// when nothing is left. Safe as a file name and in an address.
std::string slug(std::string_view name);

// The profile page name of a picker without a user name: the full name lower-cased,
// with only the letters a to z kept, plus ".html" ("Anna María" -> "annamara.html").
std::string profilePageName(std::string_view fullName);

}  // namespace guidegen
