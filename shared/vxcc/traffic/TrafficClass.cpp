/*
 * Maps traffic class numbers 1..6 to one bit each and back; the switches are inverses for those
 * numbers, class 4 taking bit 2 and classes 1..3 bits 4, 8 and 16.
 */
#include "shared/vxcc/traffic/TrafficClass.h"

int trafficClassBit(int classIndex) {
  switch (classIndex) {
    case 1:
      return 4;
    case 2:
      return 8;
    case 3:
      return 16;
    case 4:
      return 2;
    case 5:
      return 32;
    case 6:
      return 64;
    default:
      return 1;
  }
}

int trafficClassIndex(int classBit) {
  switch (classBit) {
    case 2:
      return 4;
    case 4:
      return 1;
    case 8:
      return 2;
    case 16:
      return 3;
    case 32:
      return 5;
    case 64:
      return 6;
    default:
      return 0;
  }
}
