#include "shared/vxcc/advice/TsAdviceGenerator.h"

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/crossings/TsCrossingAnalyzer.h"

TsAdviceGenerator::TsAdviceGenerator(TsAdvisor& advisor, bool textToSpeech)
    : advisor_(advisor), textToSpeech_(textToSpeech) {
  current_.clear();
  next_.clear();
}

TsAdviceGenerator::~TsAdviceGenerator() = default;

int32_t TsAdviceGenerator::generate(const AdviceVoice&, int32_t, bool, bool, CRoute*) {
  return 0;
}

void TsAdviceGenerator::reset() {
  current_.clear();
  next_.clear();
}

std::shared_ptr<TsAdvice> TsAdviceGenerator::finalAdvice(const AdviceVoice&) {
  return nullptr;
}
