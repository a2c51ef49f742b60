// Sequences (coroutines), delayed and repeated calls, events and tweens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace engine;

namespace {

class Host : public Component {
public:
    std::vector<std::string> log;
};

class Sequences : public testing_support::EngineTest {
protected:
    // The host is made on first use and belongs to the engine. A test that calls Engine::reset()
    // must set host_ to null as well, or the next call returns a destroyed object.
    Host& host() {
        if (!host_) host_ = &GameObject::create("Host").addComponent<Host>();
        return *host_;
    }
    Host* host_ = nullptr;
};

/// Marks its flag when destroyed, so a test can see the coroutine frame went away.
struct Witness {
    std::shared_ptr<bool> gone;
    // The flag is shared with the test, so it can still be read after the coroutine frame holding
    // this object is gone.
    ~Witness() {
        if (gone) *gone = true;
    }
};

TEST_F(Sequences, RunsAtOnceUpToTheFirstWait) {
    // The host comes in as a parameter because parameters are kept in the coroutine frame.
    // Captures stay in the lambda object, so a lambda with captures must outlive each sequence it
    // started.
    auto seq = [](Host& h) -> Sequence {
        h.log.push_back("first step");
        co_await nextFrame();
        h.log.push_back("second step");
    };
    host().startSequence(seq(host()));
    // No frame has run yet: startSequence itself carried the body to its first co_await.
    EXPECT_EQ(host().log, (std::vector<std::string>{"first step"}));
    frames(1);
    EXPECT_EQ(host().log.size(), 2u);
}

TEST_F(Sequences, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
    struct Case {
        float scale;
        int framesTo1s;  // frames of 1/60 s after which a 1 s wait must have ended
    };
    // One second is 60 frames at full speed and 300 at a scale of 0.2, plus one for rounding.
    for (Case c : {Case{1.0f, 61}, Case{0.2f, 301}}) {
        Engine::reset();
        host_ = nullptr;
        Time::setTimeScale(c.scale);
        bool game = false, real = false;
        auto g = [&]() -> Sequence { co_await waitSeconds(1); game = true; };
        auto r = [&]() -> Sequence { co_await waitRealSeconds(1); real = true; };
        host().startSequence(g());
        host().startSequence(r());
        // At full speed this is 58 frames, or 0.97 s, and the wait must still hold. The 4 frames
        // below make it 62, or 1.03 s. At 0.2 the counts are 298 and 302, just under and just over
        // one second of game time.
        frames(c.framesTo1s - 3);
        EXPECT_FALSE(game) << "scale " << c.scale;
        frames(4);
        EXPECT_TRUE(game) << "scale " << c.scale;
        EXPECT_TRUE(real);
    }
    // Paused: game time stands still, real time runs on.
    Engine::reset();
    host_ = nullptr;
    Time::setTimeScale(0);
    bool game = false, real = false;
    auto g = [&]() -> Sequence { co_await waitSeconds(0.5); game = true; };
    auto r = [&]() -> Sequence { co_await waitRealSeconds(0.5); real = true; };
    host().startSequence(g());
    host().startSequence(r());
    // These 120 frames are 2 s of real time, four times the real wait, and no game time at all.
    frames(120);
    EXPECT_FALSE(game);
    EXPECT_TRUE(real);
    Time::setTimeScale(1);
    // 32 frames are 0.53 s, just over the full wait of 0.5 s, as nothing was counted while paused.
    frames(32);
    EXPECT_TRUE(game);
}

TEST_F(Sequences, WaitersOnOneFlagResumeOneAtATimeAndRecheck) {
    bool canInit = false;
    int resumed = 0;
    auto waiter = [&]() -> Sequence {
        co_await waitUntil([&] { return canInit; });
        // This works only if each condition is checked right before its own sequence resumes. If
        // all conditions were checked first and the sequences resumed afterwards, both would go on
        // from one raised flag.
        canInit = false;  // the first to resume takes the flag
        ++resumed;
    };
    host().startSequence(waiter());
    host().startSequence(waiter());
    frames(3);
    EXPECT_EQ(resumed, 0);
    canInit = true;
    frames(1);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(host().runningSequenceCount(), 1);
    canInit = true;
    frames(1);
    EXPECT_EQ(resumed, 2);
}

TEST_F(Sequences, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
    class Late : public Component {
    public:
        std::vector<std::string>* log = nullptr;
        void lateUpdate() override { log->push_back("late"); }
    };
    auto& late = GameObject::create("L").addComponent<Late>();
    late.log = &host().log;
    // One frame passes and the log is cleared, so that only the entries of the frame under test
    // are compared.
    frames(1);
    host().log.clear();
    auto seq = [](Host& h) -> Sequence {
        co_await nextFrame();
        h.log.push_back("frame");
        co_await endOfFrame();
        h.log.push_back("end");
    };
    host().startSequence(seq(host()));
    frames(1);
    // The order also fixes where nextFrame() resumes: before the lateUpdate calls of that frame.
    EXPECT_EQ(host().log, (std::vector<std::string>{"frame", "late", "end"}));
}

TEST_F(Sequences, StoppingDeactivatingAndDestroyingEndTheFrames) {
    auto forever = [](std::shared_ptr<bool> gone) -> Sequence {
        Witness w{gone};
        // The loop never ends by itself, so the flag can only be set by the frame being destroyed
        // from outside.
        for (;;) co_await nextFrame();
    };
    auto gone1 = std::make_shared<bool>(false), gone2 = std::make_shared<bool>(false);
    auto gone3 = std::make_shared<bool>(false);
    SequenceHandle h1 = host().startSequence(forever(gone1));
    host().startSequence(forever(gone2));
    EXPECT_TRUE(h1.running());
    host().stopSequence(h1);
    // Stopping destroys the coroutine frame at once, with no engine frame in between, and leaves
    // the host's other sequence running.
    EXPECT_TRUE(*gone1);
    EXPECT_FALSE(h1.running());
    EXPECT_FALSE(*gone2);

    host().gameObject().setActive(false);  // deactivation stops sequences
    EXPECT_TRUE(*gone2);
    // Starting on an inactive object is refused with a log line.
    EXPECT_FALSE(host().startSequence(forever(gone3)).running());
    // The witness is a local of the body, so it does not exist until the body starts. The flag
    // would stay false even though the refused sequence is thrown away.
    EXPECT_FALSE(*gone3);  // its body never began
    EXPECT_TRUE(Log::contains("inactive"));

    host().gameObject().setActive(true);
    auto gone4 = std::make_shared<bool>(false);
    host().startSequence(forever(gone4));
    host().gameObject().destroy();
    frames(1);
    EXPECT_TRUE(*gone4);
}

TEST_F(Sequences, ASequenceMayStopItsOwnComponentsSequences) {
    int after = 0;
    auto stopper = [&](Host& h) -> Sequence {
        co_await nextFrame();
        // The sequence asks for its own end while it is running. Destroying its frame on the spot
        // would pull the locals from under the code below, so the frame has to last until the next
        // co_await.
        h.stopAllSequences();
        ++after;  // the current step still runs to its next wait
        co_await nextFrame();
        ++after;
    };
    host().startSequence(stopper(host()));
    frames(3);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(host().runningSequenceCount(), 0);
}

TEST_F(Sequences, AwaitingAChildSequenceContinuesWhenItEnds) {
    auto child = [](Host& h) -> Sequence {
        h.log.push_back("child starts");
        co_await waitSeconds(0.1);
        h.log.push_back("child ends");
    };
    auto instant = [](Host& h) -> Sequence {
        h.log.push_back("instant");
        // A function is a coroutine only if it contains a co_ keyword; without this line the
        // lambda would be a plain function that returns no Sequence.
        co_return;
    };
    auto parent = [&](Host& h) -> Sequence {
        co_await instant(h);
        h.log.push_back("after instant");
        co_await child(h);
        h.log.push_back("parent continues");
    };
    host().startSequence(parent(host()));
    // All three entries appear before any frame has run: a child that ends without waiting lets
    // its parent go on at once, and the next child starts in the same step.
    EXPECT_EQ(host().log, (std::vector<std::string>{"instant", "after instant", "child starts"}));
    // 10 frames are 0.17 s, enough for the child's 0.1 s and for the parent to go on.
    frames(10);
    EXPECT_EQ(host().log.back(), "parent continues");
}

TEST_F(Sequences, DelayedCallsNeverRunInTheFrameTheyWereScheduled) {
    int calls = 0;
    // Both delays are shorter than a frame of 1/60 s, so both calls are due on the next frame, but
    // neither may run inside invoke() itself.
    host().invoke("initialize", 0.001f, [&] { ++calls; });
    host().invoke("zero", 0.0f, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(host().isInvoking("initialize"));
}

TEST_F(Sequences, RepeatedCallsKeepTheirPeriodStandStillWhenPausedAndCancel) {
    int ticks = 0;
    // The first call comes after 1 s and the later ones 5 s apart, so they are due at 1, 6 and 11
    // s of game time.
    host().invokeRepeating("updatePassedDistance", 1.0f, 5.0f, [&] { ++ticks; });
    frames(59);
    EXPECT_EQ(ticks, 0);
    frames(2);
    EXPECT_EQ(ticks, 1);  // 1 s
    frames(60 * 5);
    EXPECT_EQ(ticks, 2);  // 6 s
    Time::setTimeScale(0);
    frames(60 * 20);
    EXPECT_EQ(ticks, 2);
    Time::setTimeScale(1);
    // The count before the pause was 361 frames. These 301 make it 662, or 11.03 s, so the paused
    // 20 s added nothing and lost nothing.
    frames(60 * 5 + 1);
    EXPECT_EQ(ticks, 3);  // 11 s of game time
    host().cancelInvoke();
    frames(60 * 6);
    EXPECT_EQ(ticks, 3);
    // Calls die with their component.
    int late = 0;
    host().invoke("later", 0.5f, [&] { ++late; });
    // This destroys the component and not its game object, and the pending call must go with it.
    // The 60 frames below are twice its delay.
    host().destroy();
    frames(60);
    EXPECT_EQ(late, 0);
}

TEST(Events, SubscriptionOrderAndChangesDuringARaise) {
    Event<int> ev;
    std::vector<std::string> seen;
    // The first handler captures both by reference, so it sees the value b gets after that handler
    // was subscribed.
    Subscription b = 0, c = 0;
    ev.subscribe([&](int v) {
        seen.push_back("a" + std::to_string(v));
        ev.unsubscribe(b);                                         // removed before its turn
        // A handler added during a raise waits for the next one, so no "c1" appears. Calling it at
        // once would also let a handler that subscribes itself again keep a raise going forever.
        c = ev.subscribe([&](int w) { seen.push_back("c" + std::to_string(w)); });  // next raise
    });
    b = ev.subscribe([&](int v) { seen.push_back("b" + std::to_string(v)); });
    ev.subscribe([&](int v) { seen.push_back("d" + std::to_string(v)); });
    ev.invoke(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "d1"}));
    seen.clear();
    // Only the latest c is known here, which is the one from raise 1. Left in place, it would add
    // "c2" to the second result.
    ev.unsubscribe(c);
    EXPECT_FALSE(ev.unsubscribe(b));  // already gone: harmless
    ev.invoke(2);
    // The first handler subscribes another c each raise; the one from raise 1 was removed.
    EXPECT_EQ(seen, (std::vector<std::string>{"a2", "d2"}));
}

TEST_F(Sequences, EventHandlersOfDestroyedOwnersAreNotCalled) {
    static Event<> staticEvent;
    // A static event outlives the test, so handlers left from an earlier run in the same process
    // are removed first.
    staticEvent.clear();
    int calls = 0;
    // Passing the owner ties the handler to its life: nothing is unsubscribed by hand, yet after
    // the host is destroyed the count stays at 1 and the event is empty.
    staticEvent.subscribe(host(), [&] { ++calls; });
    EXPECT_TRUE(staticEvent.hasSubscribers());
    staticEvent.invoke();
    host().gameObject().destroy();
    frames(1);
    staticEvent.invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(staticEvent.hasSubscribers());
}

TEST_F(Sequences, TweensRunInGameTimeCallBackAndDieWithTheirObject) {
    GameObject& panel = GameObject::create("Glow");
    bool done = false;
    Tween::scaleX(panel, 0.5f, 0.1f).onComplete([&] {
        done = true;
        // The tween would leave x at 0.5, so a final scale of one shows that the callback runs
        // after the tween's last write and is not overwritten. The 0.1 s last 6 frames: 3 are too
        // few, 8 are enough.
        panel.transform().setLocalScale(Vec3::one());
    });
    frames(3);
    EXPECT_FALSE(done);
    EXPECT_LT(panel.transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(panel.transform().localScale().y, 1.0f);  // only x moves
    frames(5);
    EXPECT_TRUE(done);
    EXPECT_EQ(panel.transform().localScale(), Vec3::one());

    // Paused: the tween stands still.
    GameObject& popup = GameObject::create("Popup");
    popup.transform().setLocalScale(Vec3::zero());
    Tween::scale(popup, 1.0f, 0.3f);
    Time::setTimeScale(0);
    frames(60);
    EXPECT_EQ(popup.transform().localScale(), Vec3::zero());
    Time::setTimeScale(1);
    // The tween needs 0.3 s, or 18 frames, and starts from zero here because the pause was set
    // before any frame ran.
    frames(30);
    EXPECT_EQ(popup.transform().localScale(), Vec3::one());

    // Destroyed mid-way: no callback.
    GameObject& cam = GameObject::create("Camera");
    bool called = false;
    Tween::moveLocalX(cam, -8.0f, 0.8f).onComplete([&] { called = true; });
    frames(5);
    cam.destroy();
    // The move takes 48 frames and 5 have passed, so without the destroy it would end and call
    // back within these 60.
    frames(60);
    EXPECT_FALSE(called);
    // Finished tweens and those of destroyed objects must both leave the list, so nothing remains
    // of the three started here.
    EXPECT_EQ(Tween::runningCount(), 0);
}

}  // namespace
