// Arbitrary bytes as a cached packet file, read, then merged with the packet of the bytes
// after its first images part (a cache holds files written one after another): nothing may
// crash, no part read is longer than the file, and a merge either stays within the
// file bound or leaves its destination as it was.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/vxcc/fcd/FcdPacket.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "packet file property broken: %s\n", what);
  std::abort();
}

// The packet reads a path: the bytes go into a file in memory, read through its descriptor.
int memoryFile(const char* name) {
  const int descriptor = memfd_create(name, 0);
  if (descriptor < 0) {
    fail("no file in memory");
  }
  return descriptor;
}

std::string pathOf(int descriptor, std::string_view bytes) {
  if (ftruncate(descriptor, 0) != 0 ||
      pwrite(descriptor, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    fail("the input was not written");
  }
  return "/proc/self/fd/" + std::to_string(descriptor);
}

std::shared_ptr<FcdPacket> readPacket(int descriptor, std::string_view bytes) {
  const auto packet = FcdPacket::readFromFile("trip#1", 1, VXFcdInitParams{},
                                              pathOf(descriptor, bytes));
  if (packet == nullptr) {
    return nullptr;
  }
  // Parts may overlap (a tag inside another part's data), but none is longer than the file.
  for (const std::string* text : {&packet->initTrip, &packet->positions, &packet->accelerations,
                                  &packet->signs, &packet->images}) {
    if (text->size() > bytes.size()) {
      fail("a part longer than its file");
    }
  }
  return packet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int destinationFile = memoryFile("destination");
  static const int sourceFile = memoryFile("source");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto destination = readPacket(destinationFile, bytes);
  constexpr std::string_view kImagesEnd = "</BINARIES_PART>\n";
  const std::size_t firstEnd = bytes.find(kImagesEnd);
  const std::string_view rest =
      firstEnd == std::string_view::npos ? bytes : bytes.substr(firstEnd + kImagesEnd.size());
  const auto source = readPacket(sourceFile, rest);
  if (destination == nullptr || source == nullptr) {
    return 0;
  }
  const FcdPacket before = *destination;
  if (destination->append(*source)) {
    if (destination->fileBytes() > FcdPacket::kMaxFileBytes) {
      fail("a merge passed the file bound");
    }
  } else if (destination->positions != before.positions ||
             destination->accelerations != before.accelerations ||
             destination->signs != before.signs || destination->images != before.images ||
             destination->initTrip != before.initTrip) {
    fail("a refused merge changed its destination");
  }
  return 0;
}
