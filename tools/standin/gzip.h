#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// The bytes of a "Content-Encoding: gzip" body holding `data`.
std::string gzipCompress(std::string_view data);

// A valid gzip file that inflates to `expandedSize` zero bytes, built in about a
// thousandth of that size without compressing it all: the deflate output of one
// flushed block of zeros is repeated. Its CRC and length trailer are correct, so only
// a reader that bounds what it inflates stops it early.
std::string gzipBomb(std::uint64_t expandedSize);

}  // namespace standin
