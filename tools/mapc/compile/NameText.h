#pragma once

#include <string>

#include "tools/mapc/osm/MapFeatures.h"

namespace mapc {

// A name value made safe for the multi-name texts: bytes below 32 become blanks, the
// separators "/", "#" and "$" become "-", and the text is cut at 1,023 bytes on a UTF-8
// character boundary.
std::string cleanNameValue(const std::string& value);

// The multi-name text of an object: eleven fields joined by "/" (0 local, 1 en, 2 de,
// 3 fr, 4 it, 5 es, 6 ru, 7 tr, each name:xx or else the local name, 8 and 9 empty, 10
// the local name) followed by `numbers` ("#..." and "$..."); the local name alone when
// no language differs and no number follows. Empty without a name.
std::string multiNameText(const OsmTags& tags, const std::string& numbers = {});

}  // namespace mapc
