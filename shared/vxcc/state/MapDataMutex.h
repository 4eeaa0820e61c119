#pragma once

#include <mutex>

// Serialises map version switches and deletions with the package functions, so no
// package is installed or deleted while version folders move. Never destroyed.
std::mutex& mapDataMutex();
