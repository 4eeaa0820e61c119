#pragma once

// Frees what the engine keeps only to be fast: each part that exists drops its caches (the
// renderer its tiles outside the view, the matcher its road buffer and road tiles). Writes
// its API line; needs nothing.
void VX_ClearMemory();
