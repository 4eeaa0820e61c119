#pragma once

#include <string>

namespace mapc {

// Reads "--input PATH --output PATH" in either order from a command's own arguments (the
// command name already removed); reading stops at the first other flag. False when either
// path is missing or a flag is left without a value; the caller prints its usage then.
bool parseInputOutput(int argc, char** argv, std::string& input, std::string& output);

}  // namespace mapc
