// The engine frame against bare loops of the same work.
//
// BM_EngineFrame10k: one frame with 10 000 objects, each with a component that updates
// (plus the frame's other phases); BM_BareVirtualCalls10k: 10 000 virtual calls through a
// vector of pointers to the same two kinds of object, the least any engine could do.
// Goal: within 3x. The argument is the run length: objects come in runs of that many of one
// kind (100 is how scenes and templates make them; 1 alternates the kind every object).
// BM_Sequences1k: 1 000 sequences each waiting one frame, resumed every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine.h"

namespace {

using namespace engine;


class Mover : public Component {
public:
    float value = 0;
    void update() override { value += Time::deltaTime(); }
};
class Turner : public Component {
public:
    float angle = 0;
    void update() override { angle -= Time::deltaTime(); }
};

void BM_EngineFrame10k(benchmark::State& state) {
    const int run = static_cast<int>(state.range(0));
    Engine::reset();
    for (int i = 0; i < 10000; ++i) {
        if ((i / run) % 2) GameObject::create("o").addComponent<Turner>();
        else GameObject::create("o").addComponent<Mover>();
    }
    Engine::frame(1.0f / 60.0f);
    for (auto _ : state) Engine::frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * 10000);
    Engine::reset();
}
BENCHMARK(BM_EngineFrame10k)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

struct BareBase {
    virtual ~BareBase() = default;
    virtual void update(float dt) = 0;
};
// Two implementations, as in any game, so the compiler cannot turn the calls into direct ones.
struct BareMover : BareBase {
    float value = 0;
    void update(float dt) override { value += dt; }
};
struct BareTurner : BareBase {
    float angle = 0;
    void update(float dt) override { angle -= dt; }
};

void BM_BareVirtualCalls10k(benchmark::State& state) {
    const int run = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<BareBase>> owned;
    std::vector<BareBase*> list;
    for (int i = 0; i < 10000; ++i) {
        if ((i / run) % 2) owned.push_back(std::make_unique<BareTurner>());
        else owned.push_back(std::make_unique<BareMover>());
        list.push_back(owned.back().get());
    }
    float dt = 1.0f / 60.0f;
    for (auto _ : state) {
        for (BareBase* b : list) b->update(dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BareVirtualCalls10k)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

class Waiter : public Component {
public:
    long resumed = 0;
    Sequence loop() {
        for (;;) {
            co_await nextFrame();
            ++resumed;
        }
    }
};

void BM_Sequences1k(benchmark::State& state) {
    Engine::reset();
    for (int i = 0; i < 1000; ++i) {
        auto& w = GameObject::create("w").addComponent<Waiter>();
        w.startSequence(w.loop());
    }
    Engine::frame(1.0f / 60.0f);
    for (auto _ : state) Engine::frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * 1000);
    Engine::reset();
}
BENCHMARK(BM_Sequences1k)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) {
    Engine::reset();
    for (auto _ : state) Engine::frame(1.0f / 60.0f);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
