#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The stand-in's own reading of a query (without the '?'): its "&"-separated items in
// order, each split at its first '=' into key and value (a value of "" without one), both
// percent-decoded; empty items are skipped, a '%' not followed by two hex digits is kept
// as it stands. Kept apart from the engine's request readers so that the engine's query
// writer and its reader cannot share a mistake unseen.
QueryPairs decodeQueryPairs(std::string_view query);

}  // namespace standin
