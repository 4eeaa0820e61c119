#include "shared/vxcc/base/codecs/LzmaStream.h"

#include <LzmaDec.h>
#include <LzmaEnc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <endian.h>

#include "shared/vxcc/base/codecs/DecodeLimits.h"

namespace {

constexpr std::size_t kBufferSize = 65536;
constexpr int kLevel = 5;

void* allocate(void*, size_t size) {
  return std::malloc(size);
}
void release(void*, void* address) {
  std::free(address);
}
ISzAlloc heapAllocator{allocate, release};

// The SDK hands its stream callbacks a pointer to the interface struct, which is the
// first member here.
struct SourceReader {
  ISeqInStream stream;
  MemoryStream* source;
};

struct DestinationWriter {
  ISeqOutStream stream;
  ConsumeInterface* destination;
};

SRes readSource(void* self, void* buffer, size_t* size) {
  MemoryStream& source = *static_cast<SourceReader*>(self)->source;
  const std::size_t count = std::min(*size, source.remaining());
  // An empty source has no bytes behind its cursor, which may then be null.
  if (count > 0) {
    std::memcpy(buffer, source.cursor(), count);
  }
  source.setPosition(source.position() + count);
  *size = count;
  return SZ_OK;
}

size_t writeDestination(void* self, const void* buffer, size_t size) {
  // A short count is the encoder's write error, so a refusal fails the compression.
  return static_cast<DestinationWriter*>(self)->destination->consume(buffer, size) ? size : 0;
}

}  // namespace

bool lzmaCompress(MemoryStream& source, ConsumeInterface& destination) {
  CLzmaEncHandle encoder = LzmaEnc_Create(&heapAllocator);
  if (encoder == nullptr) {
    return false;
  }
  CLzmaEncProps properties;
  LzmaEncProps_Init(&properties);
  properties.level = kLevel;
  bool ok = LzmaEnc_SetProps(encoder, &properties) == SZ_OK;
  Byte header[LZMA_PROPS_SIZE];
  SizeT headerSize = sizeof(header);
  ok = ok && LzmaEnc_WriteProperties(encoder, header, &headerSize) == SZ_OK &&
       headerSize == LZMA_PROPS_SIZE && destination.consume(header, headerSize);
  // Starting an encoder clears match finder tables sized by its dictionary, which for a
  // small input costs far more than the input itself; told the input's size, the encoder
  // sizes its dictionary to the data. The header keeps the full window: a decoder with a
  // larger window than the encoder used reads the same stream, so every container keeps
  // the one header readers know.
  properties.reduceSize =
      static_cast<UInt32>(std::min<std::size_t>(source.remaining(), UINT32_MAX));
  ok = ok && LzmaEnc_SetProps(encoder, &properties) == SZ_OK;
  if (ok) {
    SourceReader reader{{readSource}, &source};
    DestinationWriter writer{{writeDestination}, &destination};
    ok = LzmaEnc_Encode(encoder, &writer.stream, &reader.stream, nullptr, &heapAllocator,
                        &heapAllocator) == SZ_OK;
  }
  LzmaEnc_Destroy(encoder, &heapAllocator, &heapAllocator);
  return ok;
}

bool lzmaDecompress(MemoryStream& source, ConsumeInterface& destination) {
  Byte header[LZMA_PROPS_SIZE];
  if (!source.read(header, sizeof(header))) {
    return false;
  }
  // The property bytes choose the window the decoder allocates, up to 4 GiB; a window larger
  // than any accepted output is never filled, so it is cut to that size.
  uint32_t dictionary = 0;
  std::memcpy(&dictionary, header + 1, sizeof(dictionary));
  dictionary = le32toh(dictionary);
  if (dictionary > DecodeLimits::kLzmaDictionaryBytes) {
    dictionary = htole32(static_cast<uint32_t>(DecodeLimits::kLzmaDictionaryBytes));
    std::memcpy(header + 1, &dictionary, sizeof(dictionary));
  }
  CLzmaDec decoder;
  LzmaDec_Construct(&decoder);
  if (LzmaDec_Allocate(&decoder, header, LZMA_PROPS_SIZE, &heapAllocator) != SZ_OK) {
    return false;
  }
  LzmaDec_Init(&decoder);
  static_assert(kBufferSize * 2 < 256 * 1024, "the buffers live on the stack");
  Byte input[kBufferSize];
  Byte output[kBufferSize];
  std::size_t inputSize = 0;
  std::size_t inputPos = 0;
  bool ok = true;
  for (;;) {
    if (inputPos == inputSize) {
      inputSize = std::min(kBufferSize, source.remaining());
      source.read(input, inputSize);
      inputPos = 0;
    }
    SizeT outputSize = kBufferSize;
    SizeT consumed = inputSize - inputPos;
    ELzmaStatus status;
    const SRes result = LzmaDec_DecodeToBuf(&decoder, output, &outputSize, input + inputPos,
                                            &consumed, LZMA_FINISH_ANY, &status);
    inputPos += consumed;
    if (result != SZ_OK || (outputSize > 0 && !destination.consume(output, outputSize))) {
      ok = false;
      break;
    }
    if (outputSize == 0 && consumed == 0) {
      break;
    }
  }
  // Without a size or an end marker, only the decoder's state tells a whole stream from
  // a cut one: the range coder must have been started and must end on a clean code with
  // nothing held back.
  ok = ok && decoder.needFlush == 0 && decoder.code == 0 && decoder.tempBufSize == 0;
  LzmaDec_Free(&decoder, &heapAllocator);
  return ok;
}
