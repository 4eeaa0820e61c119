#pragma once

#include <cstddef>

// The number of global operator new calls so far in this benchmark process, so
// a benchmark can show that the code it times allocates nothing.
std::size_t allocationCount();
// The bytes those calls asked for.
std::size_t allocatedBytes();
