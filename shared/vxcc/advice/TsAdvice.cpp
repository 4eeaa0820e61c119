#include "shared/vxcc/advice/TsAdvice.h"

TsAdvice::TsAdvice(const AdviceInfo& description, CRoute* adviceRoute)
    : info(description), route(adviceRoute) {}
