#pragma once

#include <set>
#include <string>

#include "tools/guidegen/OsmExtract.h"

namespace guidegen {

// The activity ids ("1" to "6") whose tag rows match; empty for none.
std::set<int> classify(const Tags& tags);

// The value of the first matching tag row ("restaurant", "museum", ...).
std::string mainTagValue(const Tags& tags);

}  // namespace guidegen
