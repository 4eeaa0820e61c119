// One tick of the animation controller over 1, 100 and 10,000 running arrivals near the
// view, on a hand clock that moves 25 ms per tick (the timer's period). The objects loop, so
// every tick advances and interpolates all of them.

#include <benchmark/benchmark.h>

#include <memory>

#include "shared/vxcc/items/animation/AnimationController.h"

namespace {

void BM_AnimationTick(benchmark::State& state) {
  double now = 1'000'000.0;
  AnimationController controller(nullptr, {}, [&now] { return now; });
  controller.setVisibleArea(MercatorBox{0, 0, 100000, 100000});
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto object = std::make_shared<AnimationObject>(AnimationObject::kCustomPlace, 1,
                                                    static_cast<int32_t>(i % 19), true);
    AnimationKeyFrame first;
    first.values.push_back(AnimationValue{1.0f, -0.2f, {1.0f, 1.0f, 1.0f, 1.0f}});
    first.duration = 1000;
    AnimationKeyFrame second = first;
    second.values[0] = AnimationValue{0.75f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}};
    second.duration = 20;
    object->addKeyFrame(first);
    object->addKeyFrame(second);
    object->setPosition(static_cast<int32_t>(1000 + i % 1000),
                        static_cast<int32_t>(1000 + i / 1000));
    controller.add(object);
  }
  for (auto _ : state) {
    now += 25'000.0;
    benchmark::DoNotOptimize(controller.tick());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimationTick)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
