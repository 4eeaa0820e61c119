#pragma once

// Search settings of the flat interface; each does nothing without a search engine.

// Non-zero reads package indexes from their files instead of holding them in memory.
void VX_SetSearchFromFiles(int fromFiles);
