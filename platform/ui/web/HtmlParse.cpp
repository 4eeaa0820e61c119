#include "platform/ui/web/HtmlParse.h"

#include <gumbo.h>

#include <csetjmp>
#include <cstdlib>

namespace platform {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// Larger requests (the parser's growing vectors and text buffers) get a block of their own.
constexpr std::size_t kLargestPiece = kChunkBytes / 4;
constexpr std::size_t kAlignment = 16;
// The clock is read every so many allocations: the parser allocates for every token, and
// its slowest steps (scope checks over a deep stack) lie between two allocations.
constexpr unsigned kAllocationsPerClockReading = 64;

std::size_t aligned(std::size_t bytes) {
  return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

// Memory handed out from large blocks, chained through a header at their start, so that
// handing out memory never allocates anything else: nothing may throw or need unwinding
// inside the parser.
class HtmlParserArena {
 public:
  HtmlParserArena(std::size_t budget, ThreadCpuClock::time_point deadline)
      : budget_(budget), deadline_(deadline) {}
  ~HtmlParserArena() {
    while (blocks_ != nullptr) {
      Block* next = blocks_->next;
      std::free(blocks_);
      blocks_ = next;
    }
  }
  HtmlParserArena(const HtmlParserArena&) = delete;
  HtmlParserArena& operator=(const HtmlParserArena&) = delete;

  // Gumbo's allocator and deallocator. The allocator leaves the parser, to the point
  // parse() set, once the budget is spent; it holds no object with a destructor.
  static void* allocate(void* userdata, std::size_t size) {
    auto* arena = static_cast<HtmlParserArena*>(userdata);
    const std::size_t bytes = aligned(size == 0 ? 1 : size);
    arena->used_ += bytes;
    if (bytes < size || arena->used_ > arena->budget_) {
      arena->leave(HtmlParse::Status::TooLarge);
    }
    if (++arena->sinceClockReading_ >= kAllocationsPerClockReading) {
      arena->sinceClockReading_ = 0;
      if (ThreadCpuClock::now() > arena->deadline_) {
        arena->leave(HtmlParse::Status::TooSlow);
      }
    }
    char* piece = bytes > kLargestPiece ? arena->newBlock(bytes) : arena->piece(bytes);
    if (piece == nullptr) {
      arena->leave(HtmlParse::Status::TooLarge);
    }
    return piece;
  }
  static void deallocate(void*, void*) {}

  // The parse, or nothing with the reason in exitStatus().
  GumboOutput* parse(const GumboOptions* options, const char* text, std::size_t length) {
    if (setjmp(exit_) != 0) {
      return nullptr;
    }
    return gumbo_parse_with_options(options, text, length);
  }

  HtmlParse::Status exitStatus() const { return exitStatus_; }
  std::size_t used() const { return used_; }

 private:
  struct Block {
    Block* next;
  };
  static constexpr std::size_t kHeaderBytes = (sizeof(Block) + kAlignment - 1) / kAlignment * kAlignment;

  [[noreturn]] void leave(HtmlParse::Status status) {
    exitStatus_ = status;
    std::longjmp(exit_, 1);
  }

  char* newBlock(std::size_t bytes) {
    auto* block = static_cast<Block*>(std::malloc(kHeaderBytes + bytes));
    if (block == nullptr) {
      return nullptr;
    }
    block->next = blocks_;
    blocks_ = block;
    return reinterpret_cast<char*>(block) + kHeaderBytes;
  }

  char* piece(std::size_t bytes) {
    if (bytes > left_) {
      cursor_ = newBlock(kChunkBytes);
      if (cursor_ == nullptr) {
        return nullptr;
      }
      left_ = kChunkBytes;
    }
    char* piece = cursor_;
    cursor_ += bytes;
    left_ -= bytes;
    return piece;
  }

  Block* blocks_ = nullptr;
  char* cursor_ = nullptr;
  std::size_t left_ = 0;
  std::size_t used_ = 0;
  std::size_t budget_;
  ThreadCpuClock::time_point deadline_;
  unsigned sinceClockReading_ = 0;
  HtmlParse::Status exitStatus_ = HtmlParse::Status::TooLarge;
  std::jmp_buf exit_;
};

HtmlParse::HtmlParse(std::string_view html, std::size_t maxBytes, ThreadCpuClock::time_point deadline,
                     int maxErrors)
    : arena_(std::make_unique<HtmlParserArena>(maxBytes, deadline)) {
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &HtmlParserArena::allocate;
  options.deallocator = &HtmlParserArena::deallocate;
  options.userdata = arena_.get();
  options.max_errors = maxErrors;
  output_ = arena_->parse(&options, html.data(), html.size());
  if (output_ == nullptr) {
    status_ = arena_->exitStatus();
  }
}

HtmlParse::~HtmlParse() = default;

const GumboInternalNode* HtmlParse::root() const {
  return output_ != nullptr ? output_->root : nullptr;
}

std::size_t HtmlParse::errors() const {
  return output_ != nullptr ? output_->errors.length : 0;
}

std::size_t HtmlParse::bytesUsed() const {
  return arena_->used();
}

}  // namespace platform
