/*
 * Splits a query into ordered key/value pairs and percent-decodes each side. decodeQueryPairs
 * walks the '&'-separated items and hands each half to percentDecoded, which turns each valid %XX
 * escape into its byte.
 */
#include "tools/routeserver_service/QueryPairs.h"

namespace standin {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// '+' stays '+': the engine writes exponents such as "1e+06" unescaped.
std::string percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // i + 2 < size needs both digits present: "a%20b" gives "a b", while "50%", "%4" at the end or
    // "%zz" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

}  // namespace

QueryPairs decodeQueryPairs(std::string_view query) {
  QueryPairs pairs;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view item = query.substr(0, end);
    // After the last '&' the rest is the final item; an empty item from "&&" or a trailing '&' is
    // skipped, e.g. "a=1&&b" gives (a,"1") and (b,"").
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (item.empty())
      continue;
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      pairs.emplace_back(percentDecoded(item), std::string());
    } else {
      // Split at the first '=' before decoding, so "k=a=b" gives key k and value "a=b", and an
      // encoded %3D stays inside its side.
      pairs.emplace_back(percentDecoded(item.substr(0, equals)),
                         percentDecoded(item.substr(equals + 1)));
    }
  }
  return pairs;
}

}  // namespace standin
