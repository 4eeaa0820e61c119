#pragma once

#include <cstdint>
#include <vector>

// Appends `value` as an unsigned LEB128 varint: 7 bits a byte, low group first.
void putVarint(std::vector<uint8_t>& out, uint64_t value);

// Appends the low `width` bytes of `value`, least significant first.
void putLittleEndian(std::vector<uint8_t>& out, uint64_t value, int width);
