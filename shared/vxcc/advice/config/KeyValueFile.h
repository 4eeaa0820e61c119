#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// A file of "key = value ; comment" lines, as the ".adv" files of the advice configuration
// write them. The file is read whole when it is constructed; readKeyValueFile turns it into
// its entries. Keys compare byte by byte and a key seen again replaces its earlier value.
class KeyValueFile {
 public:
  using Entries = std::map<std::string, std::string, std::less<>>;
  // Keys and values each keep at most this many characters; the rest of a longer one is
  // passed over.
  static constexpr std::size_t kMaxTextLength = 399;

  explicit KeyValueFile(const std::string& path);

  bool isOpen() const { return open_; }
  // The entries of the file (emptied first; none when the file did not open).
  void readKeyValueFile();
  // The entries of `text`, as if it were the file's content (emptied first).
  void readText(std::string_view text);

  const Entries& entries() const { return entries_; }

 private:
  std::string text_;
  bool open_ = false;
  Entries entries_;
};
