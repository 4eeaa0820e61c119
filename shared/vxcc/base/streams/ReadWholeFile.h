#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file into `bytes`. False, with `bytes` untouched, when the file cannot be
// opened, is empty or cannot be read completely.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

enum class CappedReadResult { kRead, kMissing, kTooLarge };

// Reads a file that comes from outside whole into `bytes`, only when it is a regular file of
// at most maxBytes: a folder or a FIFO in its place counts as missing and is never waited
// for, and no input decides how much is allocated beyond the cap. `bytes` is emptied first;
// a file that shrinks while it is read ends where the reading ended.
CappedReadResult readRegularFileCapped(const std::string& path, std::size_t maxBytes,
                                       std::string& bytes);
