#pragma once

// Traffic class numbers (1..6) and the bits that stand for them in route data.
// Anything unknown maps to bit 1 and to index 0.
int trafficClassBit(int classIndex);
int trafficClassIndex(int classBit);
