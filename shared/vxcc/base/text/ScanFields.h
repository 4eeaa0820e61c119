#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// Reads the fields of one line of text the way a C scan format describes them, without the
// C library's fixed buffers: "%d" fills an int64_t (held at the int64 range's ends instead
// of wrapping, so callers test the range they need), "%f" a double, "%s" a std::string of
// the run up to white space, at most kMaxScanWordBytes bytes (the rest stays for the next
// directive). White space in the format matches any run of it, also none; every other byte
// must match itself. Conversions skip white space first. NUL bytes are ordinary bytes.
inline constexpr std::size_t kMaxScanWordBytes = 1024;

using ScanField = std::variant<int64_t*, double*, std::string*>;

// The number of fields filled before the first mismatch or the end of the text; each
// conversion takes the next field, whose type must match it ("%d" int64_t, "%f" double,
// "%s" string), else the scan stops there.
int scanFields(std::string_view text, std::string_view format,
               std::initializer_list<ScanField> fields);
