#pragma once

#include <string>

// The engine's process-wide "User-Agent" header line; an empty text removes it.
void setUserAgent(const std::string& agent);
// The whole line with its CR LF, or an empty text.
std::string userAgentLine();
