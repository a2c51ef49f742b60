// Component lifecycle, activation, deferred destruction and checked handles.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace engine;

namespace {

// Shared by all recorders, so the order between different components can be checked as well as the
// order within one. SetUp empties it for each test.
std::vector<std::string> journal;

// The space goes in only once something has been added, so two entries give "a.awake a.enable" and
// an empty journal gives "".
std::string joined() {
    std::string s;
    for (auto& e : journal) s += (s.empty() ? "" : " ") + e;
    return s;
}

/// Writes "<tag>.<hook>" for every hook.
class Recorder : public Component {
public:
    explicit Recorder(std::string tag, int order = 0) : tag_(std::move(tag)), order_(order) {}
    int executionOrder() const override { return order_; }
    void awake() override { journal.push_back(tag_ + ".awake"); }
    void onEnable() override { journal.push_back(tag_ + ".enable"); }
    void start() override { journal.push_back(tag_ + ".start"); }
    void update() override { journal.push_back(tag_ + ".update"); }
    // Fixed steps are counted and not written to the journal: their number in a frame depends on
    // elapsed time, which would make the expected strings vary.
    void fixedUpdate() override { ++fixedSteps; }
    void lateUpdate() override { journal.push_back(tag_ + ".late"); }
    void onDisable() override { journal.push_back(tag_ + ".disable"); }
    void onDestroy() override { journal.push_back(tag_ + ".destroy"); }
    int fixedSteps = 0;

private:
    std::string tag_;
    int order_;
};

class Lifecycle : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        journal.clear();
    }
};

TEST_F(Lifecycle, ActiveObjectWakesInsideAddAndStartsBeforeItsFirstFrame) {
    GameObject& g = GameObject::create("A");
    g.addComponent<Recorder>("a");
    EXPECT_EQ(joined(), "a.awake a.enable");  // synchronously, inside addComponent
    frames(1);
    EXPECT_EQ(joined(), "a.awake a.enable a.start a.update a.late");
    journal.clear();
    frames(1);
    EXPECT_EQ(joined(), "a.update a.late");
    journal.clear();
    g.destroy();
    EXPECT_EQ(joined(), "");  // deferred to the end of the frame
    frames(1);
    // The object still gets its update and late update in the frame that removes it; disable and
    // then destroy follow once those are done.
    EXPECT_EQ(joined(), "a.update a.late a.disable a.destroy");
}

TEST_F(Lifecycle, InactiveObjectWakesWhenFirstActivatedAndOnlyOnce) {
    GameObject& g = GameObject::create("A");
    // The object is switched off before the component is added; otherwise awake and enable would
    // run inside addComponent.
    g.setActive(false);
    g.addComponent<Recorder>("a");
    frames(2);
    EXPECT_EQ(joined(), "");
    g.setActive(true);
    EXPECT_EQ(joined(), "a.awake a.enable");
    frames(1);
    // Both switches act at once, with no frame between them. Enable runs again, but awake and
    // start do not.
    g.setActive(false);
    g.setActive(true);
    EXPECT_EQ(joined(), "a.awake a.enable a.start a.update a.late a.disable a.enable");
}

TEST_F(Lifecycle, ParentActivationCascadesToChildren) {
    GameObject& parent = GameObject::create("P");
    GameObject& child = GameObject::create("C", parent.transform());
    child.addComponent<Recorder>("c");
    // Drops the awake and enable from the add above, so that only the effects of the parent's
    // switch are compared.
    journal.clear();
    parent.setActive(false);
    // activeInHierarchy takes the ancestors into account, while activeSelf is the object's own
    // switch and is not changed by the parent.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(joined(), "c.disable");
    frames(1);  // no ticks while the parent is inactive
    EXPECT_EQ(joined(), "c.disable");
    // The child is already inactive through its parent, so its own switch adds no second disable.
    // Enable has to wait until both switches are on.
    child.setActive(false);
    parent.setActive(true);  // child still inactive on its own
    EXPECT_EQ(joined(), "c.disable");
    child.setActive(true);
    EXPECT_EQ(joined(), "c.disable c.enable");
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsBeforeItTicks) {
    class Spawner : public Component {
    public:
        void update() override {
            // Without this guard the second frame would add another recorder and its entries would
            // spoil the last comparison.
            if (done) return;
            done = true;
            gameObject().addComponent<Recorder>("late");
            journal.push_back("spawned");
        }
        bool done = false;
    };
    GameObject& g = GameObject::create("A");
    g.addComponent<Spawner>();
    frames(1);
    // It wakes inside the add, starts before the late phase, and first updates next frame.
    EXPECT_EQ(joined(), "late.awake late.enable spawned late.start late.late");
    journal.clear();
    frames(1);
    EXPECT_EQ(joined(), "late.update late.late");
}

TEST_F(Lifecycle, SceneWakesEverythingBeforeAnyStartInExecutionOrder) {
    // Components made while the scene is being built wait to be woken until it is complete, then
    // go by execution order: menu at -5, plain at 0, script at 10, though script was created
    // first. Each gets awake and enable together before the next one's turn.
    SceneManager::registerScene("S", [] {
        GameObject::create("late").addComponent<Recorder>("script", 10);
        GameObject& menu = GameObject::create("menu");
        menu.addComponent<Recorder>("menu", -5);
        GameObject& inactive = GameObject::create("hidden");
        inactive.setActive(false);
        inactive.addComponent<Recorder>("hidden");
        GameObject::create("plain").addComponent<Recorder>("plain");
    });
    loadNow("S");
    EXPECT_EQ(journal.size() >= 6u, true);
    std::vector<std::string> firstSix(journal.begin(), journal.begin() + 6);
    EXPECT_EQ(firstSix, (std::vector<std::string>{"menu.awake", "menu.enable", "plain.awake", "plain.enable",
                                                  "script.awake", "script.enable"}));
    frames(1);
    // Gives the index of the first matching entry, or the journal's size if there is none, so a
    // missing "menu.start" would count as coming last.
    auto pos = [](const std::string& e) { return std::find(journal.begin(), journal.end(), e) - journal.begin(); };
    // script is the last to be enabled and menu the first in order to start, so this one
    // comparison separates the two phases.
    EXPECT_LT(pos("script.enable"), pos("menu.start"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "hidden.awake"), 0);
}

TEST_F(Lifecycle, DisabledComponentGetsNoTicksAndStartsWhenEnabled) {
    GameObject& g = GameObject::create("A");
    auto& r = g.addComponent<Recorder>("a");
    // Awake and enable have already run inside the add, so switching off here gives a disable. No
    // frame has passed yet, so start is still owed and comes in the first frame after enabling.
    r.setEnabled(false);
    frames(2);
    EXPECT_EQ(joined(), "a.awake a.enable a.disable");
    journal.clear();
    r.setEnabled(true);
    frames(1);
    EXPECT_EQ(joined(), "a.enable a.start a.update a.late");
}

TEST_F(Lifecycle, NeverWokenComponentGetsNoDisableOrDestroy) {
    GameObject& g = GameObject::create("A");
    g.setActive(false);
    g.addComponent<Recorder>("a");
    // The component was never woken, so there is nothing for disable or destroy to undo and
    // neither hook is called.
    g.destroy();
    frames(1);
    EXPECT_EQ(joined(), "");
}

TEST_F(Lifecycle, DestructionIsDeferredCascadesAndEmptiesHandles) {
    GameObject& parent = GameObject::create("Parent");
    GameObject& child = GameObject::create("Child", parent.transform());
    auto& rec = child.addComponent<Recorder>("c");
    // These handles can be asked whether their object still exists. The plain references above
    // must not be used once the frame that destroys the objects has run.
    Ref<GameObject> pRef = parent;
    Ref<GameObject> cRef = child;
    Ref<Recorder> recRef = rec;

    parent.destroy();
    parent.destroy();  // a second request is harmless
    // Until the end of the frame the object is still there and still a child...
    EXPECT_TRUE(pRef);
    // The parent link is kept until the real removal, so code running later in the same frame
    // still sees the hierarchy whole.
    EXPECT_EQ(parent.transform().childCount(), 1);
    // ...but scene-wide lookups skip it.
    EXPECT_EQ(GameObject::find("Parent"), nullptr);
    // Only the parent was asked to go, yet the child is skipped too: a pending destruction covers
    // the whole subtree at once.
    EXPECT_EQ(GameObject::find("Child"), nullptr);
    frames(1);
    EXPECT_FALSE(pRef);
    EXPECT_FALSE(cRef);
    EXPECT_FALSE(recRef);
    EXPECT_EQ(recRef.get(), nullptr);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "c.destroy"), journal.end());

    // A new object in the same slot is not reachable through the old handle.
    GameObject& again = GameObject::create("New");
    EXPECT_FALSE(pRef);
    EXPECT_TRUE(Ref<GameObject>(again));
}

TEST_F(Lifecycle, ComponentRemovalIsDeferredSoBothLiveInTheSameFrame) {
    class Local : public Component {};
    class Remote : public Component {};
    GameObject& card = GameObject::create("Card");
    auto& remote = card.addComponent<Remote>();
    // Unlike GameObject::find, getComponent still returns something that is waiting to be
    // destroyed. Code that replaces a component can therefore meet both the old and the new one
    // until the frame ends.
    remote.destroy();
    card.addComponent<Local>();
    EXPECT_NE(card.getComponent<Remote>(), nullptr);
    EXPECT_NE(card.getComponent<Local>(), nullptr);
    frames(1);
    EXPECT_EQ(card.getComponent<Remote>(), nullptr);
    EXPECT_NE(card.getComponent<Local>(), nullptr);
}

TEST_F(Lifecycle, SelfDestroyInAwakeLetsTheRestOfAwakeRun) {
    class Director : public Component {
    public:
        void awake() override {
            // destroy() only marks the object, so this component stays valid and the next line can
            // still run.
            gameObject().destroy();
            journal.push_back("after destroy");
        }
    };
    GameObject& g = GameObject::create("Director");
    // Taken before the add, because the object is gone after the frame and g could no longer be
    // used to ask about it.
    Ref<GameObject> ref = g;
    g.addComponent<Director>();
    EXPECT_EQ(joined(), "after destroy");
    frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
    GameObject& g = GameObject::create("A");
    auto& r = g.addComponent<Recorder>("a");
    frames(60);  // one second at 60 frames a second, 0.02 s steps
    // 60 frames of 1/60 s make 1 s, and 1 / 0.02 = 50 steps. The margin of one allows for a last
    // step that falls just on either side of the end.
    EXPECT_NEAR(r.fixedSteps, 50, 1);
    Time::setTimeScale(0);
    int before = r.fixedSteps;
    frames(30);
    EXPECT_EQ(r.fixedSteps, before);
    Time::setTimeScale(0.2f);
    frames(60);
    // At scale 0.2 the same 60 frames give 0.2 s of game time, and 0.2 / 0.02 = 10 steps.
    EXPECT_NEAR(r.fixedSteps - before, 10, 1);
    Time::setTimeScale(1);
    before = r.fixedSteps;
    // Two seconds would need 100 steps of 0.02 s. The limit keeps one slow frame from causing so
    // much catching up that the next is slow as well.
    frames(1, 2.0f);  // a long hitch: capped real time per frame and steps per frame
    EXPECT_LE(r.fixedSteps - before, Time::maxStepsPerFrame);
}

TEST_F(Lifecycle, LookupsSeeActiveObjectsInCreationOrder) {
    GameObject& a = GameObject::create("P1");
    a.setTag("RepairPoint");
    GameObject& b = GameObject::create("P2");
    b.setTag("RepairPoint");
    GameObject& c = GameObject::create("P3");
    c.setTag("RepairPoint");
    // The third object has the tag too, so the count of two below shows that inactive objects are
    // left out.
    c.setActive(false);
    EXPECT_EQ(GameObject::findWithTag("RepairPoint"), &a);
    auto all = GameObject::findGameObjectsWithTag("RepairPoint");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], &b);
    class Holder : public Component {};
    // The components are added in the opposite order to the objects, so the result shows which of
    // the two orders the lookup follows.
    b.addComponent<Holder>();
    a.addComponent<Holder>();
    auto holders = findObjectsOfType<Holder>();
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(&holders[0]->gameObject(), &b);  // component creation order
}

TEST_F(Lifecycle, TransformHierarchyKeepsWorldPoseWhenReparenting) {
    GameObject& holder = GameObject::create("Holder");
    holder.transform().setPosition({10, 0, 0});
    holder.transform().setRotation(Quat::euler(0, 90, 0));
    GameObject& car = GameObject::create("Car");
    car.transform().setPosition({10, 0, 5});
    // With true the world position is kept and the local one is worked out again from the new
    // parent.
    car.transform().setParent(&holder.transform(), true);
    EXPECT_EQ(car.transform().position(), Vec3(10, 0, 5));
    // Holder turned a quarter to the right: the car, 5 ahead in the world, is 5 to its left.
    EXPECT_EQ(car.transform().localPosition(), Vec3(-5, 0, 0));
    GameObject& pivot = GameObject::create("Pivot");
    // With false the local position (-5, 0, 0) is kept. The pivot stands at the origin without a
    // turn, so the same numbers become the world position and the car moves.
    car.transform().setParent(&pivot.transform(), false);
    EXPECT_EQ(car.transform().position(), Vec3(-5, 0, 0));
    EXPECT_EQ(holder.transform().childCount(), 0);
    EXPECT_EQ(pivot.transform().child(0), &car.transform());
    // An index past the last child gives null, so callers can test the result without asking for
    // the count first.
    EXPECT_EQ(pivot.transform().child(1), nullptr);

    GameObject& second = GameObject::create("Second", pivot.transform());
    // Second was added after the car; moving it to index 0 pushes the car from 0 to 1.
    second.transform().setSiblingIndex(0);
    EXPECT_EQ(pivot.transform().child(0), &second.transform());
    EXPECT_EQ(car.transform().siblingIndex(), 1);
    // An all-zero rotation means no turn.
    second.transform().setLocalRotation(Quat(0, 0, 0, 0));
    EXPECT_EQ(second.transform().localRotation(), Quat::identity());
}

}  // namespace

namespace {

TEST_F(Lifecycle, ApplicationPauseMessagesLayersAndAnalytics) {
    class Listener : public Component {
    public:
        std::vector<bool> pauses;
        int refuels = 0;
        // The handler is registered under a text name, and sendMessage returns whether one was
        // found for that name on the object.
        void awake() override { registerMessage("connected", [this] { ++refuels; }); }
        void onApplicationPause(bool p) override { pauses.push_back(p); }
    };
    GameObject& g = GameObject::create("PlayServiceUtilScript");
    auto& l = g.addComponent<Listener>();
    frames(3);
    EXPECT_TRUE(l.pauses.empty());  // nothing is sent at start
    Engine::setApplicationPaused(true);
    Engine::setApplicationPaused(false);
    // No frame runs between the two calls and this check, so the message reaches the component
    // inside setApplicationPaused.
    EXPECT_EQ(l.pauses, (std::vector<bool>{true, false}));

    EXPECT_TRUE(g.sendMessage("connected"));
    EXPECT_FALSE(g.sendMessage("nobodyListens"));
    EXPECT_EQ(l.refuels, 1);

    Layers::setName(11, "Car");
    EXPECT_EQ(Layers::nameToLayer("Car"), 11);
    EXPECT_EQ(Layers::layerToName(11), "Car");
    EXPECT_EQ(Layers::nameToLayer("Default"), 0);
    // Zero is the index of a real layer, "Default", so an unknown name has to give -1.
    EXPECT_EQ(Layers::nameToLayer("NoSuchLayer"), -1);
    // A mask has one bit for each layer: 1 << 11 = 2048.
    EXPECT_EQ(Layers::mask({"Car"}), 2048);

    Analytics::customEvent("2020_android_Garage");
    ASSERT_EQ(Analytics::recorded().size(), 1u);
    // The event must be in the file as soon as customEvent returns: the file is read here without
    // another frame and without shutting down.
    std::ifstream f(dir_ / "analytics.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(f, line));
    // Only this part of the line is looked for, so the order of the fields and any others beside
    // it do not matter.
    EXPECT_NE(line.find("\"event\":\"2020_android_Garage\""), std::string::npos);
}

}  // namespace
