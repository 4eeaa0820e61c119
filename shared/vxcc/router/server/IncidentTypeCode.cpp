/*
 * Maps one incident type bit to the number a route answer writes as its type; anything else
 * becomes 0.
 */
#include "shared/vxcc/router/server/IncidentTypeCode.h"

int32_t incidentTypeCode(uint32_t typeBit) {
  switch (typeBit) {
    case 2: return 4;
    case 4: return 1;
    case 8: return 2;
    case 16: return 3;
    case 32: return 5;
    case 64: return 6;
    default: return 0;
  }
}
