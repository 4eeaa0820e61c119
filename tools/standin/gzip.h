#pragma once

#include <string>
#include <string_view>

namespace standin {

// The bytes of a "Content-Encoding: gzip" body holding `data`.
std::string gzipCompress(std::string_view data);

}  // namespace standin
