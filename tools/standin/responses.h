#pragma once

// Turns answers into httplib responses. Internal to the server: it is the only
// place besides server.cpp that sees httplib.

#include <httplib.h>

#include "tools/standin/folder.h"
#include "tools/standin/gate.h"
#include "tools/standin/rule.h"

namespace standin {

// Status, headers and body of `rule`; a stall or a drop is played while the body is
// written, after this returns. `gate` must outlive the response.
void respondWithRule(const Rule& rule, httplib::Response& response, Gate& gate);

// A file of `folder` for a GET or HEAD request with its "ETag" and "Last-Modified",
// honouring "Range" (unless "If-Range" names another version) and "If-Modified-Since".
void respondFromFolder(const Folder& folder, const httplib::Request& request,
                       httplib::Response& response);

}  // namespace standin
