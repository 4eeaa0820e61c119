#pragma once

#include <cstdint>

// The number a route answer writes as an incident's "type", from the incident's type bit;
// a value that is not one known bit is 0.
int32_t incidentTypeCode(uint32_t typeBit);
