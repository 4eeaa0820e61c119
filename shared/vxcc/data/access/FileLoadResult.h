#pragma once

// How loading a file of outside bytes ended. Only a file shown to be damaged (its size or
// structure checks failed on bytes that were read) may be deleted and fetched again; one
// that could not be opened or read is kept, since the cause (permissions, no descriptor
// or memory left, a file being replaced) may pass.
enum class FileLoadResult { kLoaded, kDamaged, kUnreadable };
