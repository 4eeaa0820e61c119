#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// File system helpers over "/"-separated byte-string paths. Failures of the system are
// logged under "Core" as error lines and answered with false (or -1, or an empty list).
// New folders get mode 0777 and new files 0666, before the creation mask.

// Creates the folder and its missing parents; true when the folder exists afterwards.
bool makeDirRecursive(const std::string& path);
// Removes a file, a link or a whole tree. Links are removed as links, never followed.
bool removeRecursive(const std::string& path);

bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
// A file to read that comes from outside: opened only when it is a regular file, and
// without waiting (a FIFO without a writer would block the open). Null otherwise; the
// caller closes it. Without followLinks a link at the path is refused, not followed.
std::FILE* openRegularFileForReading(const std::string& path, bool followLinks = true);
// A file to write at a path that comes from outside: an existing regular file (emptied, or
// added to when appending) or a new one, opened without waiting. Anything else (a folder,
// a FIFO, a device) gives null and is left untouched; the caller closes the file.
std::FILE* openRegularFileForWriting(const std::string& path, bool append);
// Size of a regular file, -1 for anything else.
int64_t fileSize(const std::string& path);

// Pure texts, no file system access.
// "/a/b/" -> "/a", "/ab" -> "", paths of 2 characters or fewer and paths without such a "/"
// unchanged.
std::string parentDirectory(const std::string& path);
// The text after the last "/" ("" when the path ends with "/").
std::string fileNameOf(const std::string& path);
// The text up to and including the last "/" ("" without one).
std::string directoryOf(const std::string& path);
// A copy that ends with "/"; "" gives "./".
std::string ensureTrailingSlash(const std::string& path);

enum DirectoryListKind : int {
  ListAllEntries = 0,
  ListRegularFiles = 1,
  ListDirectories = 2,
};
// Names (not paths) of the folder's entries of the kind, in directory order. An empty
// folder text leaves the list as it was; otherwise the list is cleared first.
void listDirectory(const std::string& folder, std::vector<std::string>& names, int kind);
// Names of the subfolders whose names are longer than suffix and end with it (every
// subfolder when suffix is null). An empty folder text means ".".
void listDirectoryWithSuffix(const std::string& folder, std::vector<std::string>& names,
                             const char* suffix);
// Breadth-first walk; appends the paths of files whose names end with suffix (all files
// for an empty suffix). Each folder is entered once, so linked cycles end.
void walkDirectory(const std::string& root, const std::string& suffix,
                   std::vector<std::string>& paths);

// Whole-file copy through a 64 KiB buffer. A target that is the source itself is left alone.
bool copyFile(const std::string& source, const std::string& target);
// Copies to "<target>.tstmp", then renames that onto the target, so the target holds either
// its old or its complete new content.
bool copyFileViaTemp(const std::string& source, const std::string& target);
// Writes the bytes to "<target>.tstmp" and renames that onto the target: false, with no
// temporary file left and the target untouched, when they cannot be written completely.
bool writeFileAtomically(const std::string& target, std::string_view bytes);
// Rename, else copy through a temporary file and unlink the source.
bool moveFile(const std::string& source, const std::string& target);
// Moves the contents of sourceFolder into targetParent/<last name of sourceFolder>. True
// when every entry moved; a failure does not stop the others.
bool moveDirectoryRecursive(const std::string& sourceFolder, const std::string& targetParent);
// Copies sourceFolder, under its own name, with its contents into targetFolder. Regular
// files and folders only; links are skipped. True when every entry was copied.
bool copyDirectoryRecursive(const std::string& sourceFolder, const std::string& targetFolder);
// Creates or truncates path and writes all bytes, creating the parent folder when needed.
bool writeFile(const std::string& path, const void* bytes, size_t length);
