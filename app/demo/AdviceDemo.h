#pragma once

#include <filesystem>
#include <iosfwd>

// Starts the engine, in this process, on a scratch copy of the compiled map version folder
// `versionFolder` with the built kit bundle's routing files, day style and advice
// configuration (the American English folder, its common files from the bundle's
// "AdvisorConfigs"), has the route manager compute the demo route across Monaco by car and
// prints the route's advice list as `VX_GetAdviceList` gives it: first with the sound-file
// tokens, then the same list spoken in American English and in German text to speech. Each
// advice's crossing picture is copied to `outFolder`/advice-NN.png (NN its number, two
// digits) and its path printed. Answers the exit status: 0 when the route came with advice,
// every voice loaded and every picture was copied.
int runAdviceDemo(const std::filesystem::path& versionFolder,
                  const std::filesystem::path& outFolder, std::ostream& out, std::ostream& err);
