#pragma once

#include <string_view>

#include "tools/standin/rule.h"

namespace standin {

// Codes the rule's body as the client's "Accept-Encoding" asks: gzip when it names gzip,
// else deflate (a zlib stream) when it names deflate, else as it is.
void codeForClient(Rule& rule, std::string_view acceptEncoding);

}  // namespace standin
