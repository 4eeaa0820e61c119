#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file into `bytes`. False, with `bytes` untouched, when the file cannot be
// opened, is empty or cannot be read completely.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
