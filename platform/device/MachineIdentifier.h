#pragma once

#include <optional>
#include <string>

namespace platform {

// The hardware's machine identifier, as the system names it ("x86_64", "aarch64");
// empty when the system does not say. Tests set it.
std::string machineIdentifier();

// A fixed answer for tests; nullopt goes back to the system's.
void setMachineIdentifierForTesting(std::optional<std::string> identifier);

}  // namespace platform
