#pragma once

#include <optional>
#include <string>
#include <string_view>

// The host of an "http://" or "https://" address in lower case, without user
// information, port or brackets; nullopt for other text or an empty host.
std::optional<std::string> addressHost(std::string_view address);

// Whether a request to the address may carry a password: https (certificates are
// always checked), or plain http to this machine (a local stand-in service).
bool mayCarrySecrets(std::string_view address);

// The address a service record names, against the service's base address: an
// absolute http(s) address stays as it is (whether under the base or on another
// host), an address without a scheme is taken relative to the base. nullopt when the
// result is not an http(s) address with a host, or holds blanks or control characters.
std::optional<std::string> resolveServiceAddress(std::string_view address, std::string_view base);
