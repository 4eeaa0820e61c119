#pragma once

// Travel guides through the flat interface.

// With a travel-guide manager: the service address goes to the server settings (an empty
// one keeps the stored address) and, with a trailing "/", to the manager. Without one
// nothing is stored.
void VX_SetWikiTravelURL(const char* url);
