/*
 * Keeps the name and the reason, and passes a copy of the reason to std::runtime_error so what()
 * returns it.
 */
#include "TSMapsFramework/TSMaps/Common/TSKitException.h"

TSKitException::TSKitException(std::string name, std::string reason)
    : std::runtime_error(reason), name_(std::move(name)), reason_(std::move(reason)) {}
