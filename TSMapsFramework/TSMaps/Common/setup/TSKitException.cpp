/*
 * Builds the kit's exception. The base class copies reason before the member takes it by move.
 */
#include "TSMapsFramework/TSMaps/Common/setup/TSKitException.h"

TSKitException::TSKitException(std::string name, std::string reason)
    : std::runtime_error(reason), name_(std::move(name)), reason_(std::move(reason)) {}
