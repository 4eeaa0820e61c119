#pragma once

#include <string>
#include <string_view>

// Names that a file read from outside (a style, for instance) gives for files beside it,
// held to the folder they are meant for. A name is joined to its folder only when it is
// relative and climbs nowhere. Links inside the folder are followed: they were put there by
// whoever filled the folder, which the file's names cannot do.

// True for a name that stays below its folder as written: not absolute, no ".." component
// and no zero byte (which would end the path early for the system).
bool isFolderRelativeName(std::string_view name);

enum class FolderEntry {
  // A regular file inside the folder; its resolved path is given.
  Inside,
  // Nothing usable there: no such file, or not a regular file (a folder, a pipe).
  Missing,
  // The name climbs out as written.
  Outside,
};

// Where `folder` + `name` leads once every link is resolved; on Inside `path` holds the
// resolved path, so that two spellings of one file are known as one.
FolderEntry resolveInFolder(const std::string& folder, const std::string& name, std::string& path);
