#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Replaces top-level entries of a folder with staged ones so that a kill at any moment
// leaves, after rollForwardStagedReplacement, exactly the old entries or exactly the
// new ones. The staged entries are in `staging`; `trash` (beside them, on the same file
// system as `target`) first gets a record of their names, written atomically, then each
// old namesake is renamed into it and the staged entry renamed in its place; last the
// trash and the staging folder are removed.
//
// False, with the reason in `error`, when a step failed; what is left is then rolled
// forward on the spot.
bool replaceWithStagedEntries(const std::filesystem::path& staging,
                              const std::filesystem::path& target,
                              const std::filesystem::path& trash, std::string* error = nullptr);

// Finishes a replacement a kill interrupted: with a readable record, every recorded
// entry still staged replaces its namesake; without one (the kill came before the
// record was whole) old entries go back where the target lacks them. The staging folder
// and the trash are then removed. Nothing happens when neither exists.
void rollForwardStagedReplacement(const std::filesystem::path& staging,
                                  const std::filesystem::path& target,
                                  const std::filesystem::path& trash);

}  // namespace platform
