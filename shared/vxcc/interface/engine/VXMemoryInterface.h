#pragma once

// Frees what the engine keeps only to be fast: each part that exists drops its caches (the
// renderer its tiles outside the view, an idle search its results, an idle route manager its
// solver's caches, the matcher its road buffer and road tiles). Writes
// its API line; needs nothing.
void VX_ClearMemory();
