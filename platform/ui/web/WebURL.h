#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Addresses as the web view reads them.

// The scheme in lower case ("file", "https", "mailto"), or empty when the text has none.
std::string urlScheme(std::string_view url);

// The reference resolved against the base address. Nothing for an empty reference, and
// for a relative one against a base that has no hierarchy ("about:blank", "mailto:...").
std::optional<std::string> resolveURL(std::string_view base, std::string_view reference);

// The local path of a "file" address (its path percent-decoded, query and fragment
// dropped); nothing for other addresses, remote hosts and paths holding NUL.
std::optional<std::filesystem::path> filePathOfURL(std::string_view url);

// The "file" address of an absolute path.
std::string fileURLOfPath(const std::filesystem::path& path);

// An address fit for one log line: control characters as '?', at most 256 bytes.
std::string urlForLog(std::string_view url);

}  // namespace platform
