#pragma once

#include <string_view>
#include <vector>

#include "tools/fcd_service/FcdUploadService.h"

namespace standin {

// Reads a "positions" part: lines "lat|lon|course|time|hacc|alt|vacc|speed", each ending
// in "\n", every column a whole number or decimal as the engine writes it. False (and no
// positions) at the first line that is not one.
bool parseFcdPositions(std::string_view text, std::vector<FcdReceivedPosition>& positions);

}  // namespace standin
