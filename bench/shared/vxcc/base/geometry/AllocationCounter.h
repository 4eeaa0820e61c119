#pragma once

#include <cstdint>

// Heap allocations made by this process so far (operator new is replaced in the
// benchmark binary only).
std::uint64_t allocationCount();
