/*
 * Makes and keeps a random UUID in a private file. value() answers, in this order, a test's fixed
 * answer, the copy cached in memory, a valid UUID read from the file, or a new one that is cached
 * and then written. The cache lets later calls skip the disk, and one mutex orders all of this.
 */
#include "platform/device/VendorIdentifier.h"

#include <cctype>
#include <cstdio>
#include <random>

#include "platform/appfolders/AppFolders.h"
#include "platform/appfolders/PrivateFolder.h"
#include "platform/plist/FileIO.h"

namespace platform {
namespace {

// A version 4 (random) UUID.
std::string makeUuid() {
  std::random_device device;
  unsigned char bytes[16];
  for (unsigned char& byte : bytes) {
    byte = static_cast<unsigned char>(device() & 0xff);
  }
  // Sets the top nibble of byte 6 to 4 and the top two bits of byte 8 to binary 10, the version
  // and variant marks of a random UUID.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups of hex digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      text += '-';
    }
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace

bool isUuidText(const std::string& text) {
  if (text.size() != 36) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    // Lower-case hex digits also pass, though makeUuid writes upper case.
    if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return true;
}

VendorIdentifier::VendorIdentifier(std::filesystem::path file) : file_(std::move(file)) {}

VendorIdentifier& VendorIdentifier::standard() {
  static VendorIdentifier identifier(AppFolders::standard().library() / "Device" /
                                     "vendor-identifier");
  return identifier;
}

std::string VendorIdentifier::value() {
  std::lock_guard lock(mutex_);
  if (forced_) {
    return *forced_;
  }
  if (!cached_.empty()) {
    return cached_;
  }
  std::string kept;
  if (readFileContents(file_, &kept) == FileReadStatus::Ok) {
    // Trailing whitespace is dropped, such as the newline written after the identifier.
    while (!kept.empty() && std::isspace(static_cast<unsigned char>(kept.back()))) {
      kept.pop_back();
    }
    if (isUuidText(kept)) {
      cached_ = kept;
      return cached_;
    }
  }
  cached_ = makeUuid();
  std::string error;
  if (!createPrivateFolder(file_.parent_path(), &error) ||
      !writeFileAtomically(file_, cached_ + "\n", 0600, &error)) {
    std::fprintf(stderr, "VendorIdentifier: %s\n", error.c_str());
  }
  return cached_;
}

void VendorIdentifier::setValueForTesting(std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  forced_ = std::move(value);
}

}  // namespace platform
