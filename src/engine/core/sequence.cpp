// The scheduler of sequences and of delayed and repeated calls.
#include <algorithm>
#include <exception>

#include "engine/core/world.h"

namespace engine {

namespace detail {
// Bookkeeping for one started coroutine. The scheduler boxes each task, so the pointer kept in the
// promise stays good while the task list grows.
struct SequenceTask {
    std::uint64_t id = 0;
    ObjectId owner;
    Sequence::Handle handle;
    std::uint64_t parent = 0;  ///< task waiting for this one, 0 when none
    bool running = false;
    bool finished = false;     ///< completed or stopped; the frame is gone
    // Set when a stop arrives while the frame is executing. A coroutine may only be destroyed
    // while suspended, so resumeTask carries the stop out once control is back.
    bool stopRequested = false;
};
}  // namespace detail

namespace {
using detail::SequenceTask;
using detail::WaitKind;

struct Scheduler {
    std::vector<std::unique_ptr<SequenceTask>> tasks;  // in start order
    std::uint64_t nextId = 1;
    // Set by finish() so that compactTasks can skip its scan when nothing has ended.
    bool dirty = false;

    SequenceTask* find(std::uint64_t id) {
        for (auto& t : tasks)
            if (t->id == id) return t.get();
        return nullptr;
    }
};

Scheduler& sched() {
    static Scheduler s;
    return s;
}

// Destroys the frame but leaves the task in the list for compactTasks. The flag is set and the
// handle emptied before destroy(), because destructors in the frame may call back into the
// scheduler and must find this task already ended.
void finish(SequenceTask& t) {
    if (t.finished) return;
    t.finished = true;
    if (t.handle) {
        auto h = t.handle;
        t.handle = {};
        h.destroy();
    }
    sched().dirty = true;
}

void resumeTask(SequenceTask& t);

void completed(SequenceTask& t) {
    std::uint64_t parentId = t.parent;
    finish(t);
    if (!parentId) return;
    // A parent waiting on this child carries on at once, as if the child's last step had
    // returned into it.
    SequenceTask* p = sched().find(parentId);
    // A child that ends during its very first step finds the parent still marked running. It is
    // not resumed here then; await_suspend returns false instead and the parent simply carries on.
    if (p && !p->finished && !p->running && p->handle &&
        p->handle.promise().wait.kind == WaitKind::Child && p->handle.promise().wait.child == t.id)
        resumeTask(*p);
}

// Runs one step, up to the next wait or the end. The old wait is cleared first, so whatever the
// body sets during the step is what ready() sees next.
void resumeTask(SequenceTask& t) {
    if (t.finished || t.running || !t.handle) return;
    t.handle.promise().wait = {};
    t.running = true;
    t.handle.resume();
    // Tasks are only freed by compactTasks, after the resume pass, so `t` is still ours.
    t.running = false;
    if (t.stopRequested) finish(t);
    else if (t.handle && t.handle.done()) completed(t);
}

// Timed waits also need a later frame than the one they began in: a zero-second wait begun in
// frame 10 ends in frame 11 at the earliest. The 1e-9 absorbs rounding in the summed clock. The
// end-of-frame phase releases EndOfFrame waits and nothing else.
bool ready(const detail::WaitState& w, bool endPhase) {
    World& world = World::get();
    if (endPhase) return w.kind == WaitKind::EndOfFrame;
    switch (w.kind) {
        case WaitKind::None: return true;
        case WaitKind::Frames: return world.frameCount > w.startFrame;
        case WaitKind::GameTime: return world.frameCount > w.startFrame && world.gameTime >= w.until - 1e-9;
        case WaitKind::RealTime: return world.frameCount > w.startFrame && world.realTime >= w.until - 1e-9;
        // The frame test comes first, so the predicate is not called in the starting frame. An
        // empty predicate counts as true.
        case WaitKind::Until: return world.frameCount > w.startFrame && (!w.predicate || w.predicate());
        case WaitKind::EndOfFrame: return false;
        case WaitKind::Child: return false;  // resumed by the child
    }
    return false;
}

// Takes ownership of the frame and registers it without running it; both callers follow up with
// resumeTask. The promise's task pointer is what lets await_suspend find the parent's id and
// owner.
SequenceTask* startTask(Component& owner, Sequence::Handle h, std::uint64_t parent) {
    auto t = std::make_unique<SequenceTask>();
    t->id = sched().nextId++;
    t->owner = owner.id();
    t->handle = h;
    t->parent = parent;
    h.promise().task = t.get();
    SequenceTask* raw = t.get();
    sched().tasks.push_back(std::move(t));
    return raw;
}

// Runs after the loop in resumeSequences, since erasing during it would shift the indices still to
// be visited.
void compactTasks() {
    auto& s = sched();
    if (!s.dirty) return;
    s.dirty = false;
    s.tasks.erase(std::remove_if(s.tasks.begin(), s.tasks.end(), [](auto& t) { return t->finished && !t->running; }),
                  s.tasks.end());
}

// ---- delayed and repeated calls ----

struct InvokeEntry {
    ObjectId owner;
    std::string name;
    double due = 0;
    double period = -1;  ///< < 0: once
    // The call waits for a frame after this one, even with a delay of 0.
    std::int64_t scheduledFrame = 0;
    std::function<void()> fn;
    bool cancelled = false;
};

// Shared entries let the snapshot in runDueInvokes see cancellations made through this list.
std::vector<std::shared_ptr<InvokeEntry>>& invokes() {
    static std::vector<std::shared_ptr<InvokeEntry>> v;
    return v;
}
}  // namespace

// ---- Sequence ----

void Sequence::promise_type::unhandled_exception() {
    // Rethrowing inside the handler recovers the exception's type. Returning normally sends the
    // coroutine on to its final suspend point, so the failure ends this sequence and does not
    // reach the frame loop.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("a sequence stopped on an exception: ") + e.what());
    } catch (...) {
        Log::error("a sequence stopped on an unknown exception");
    }
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        // Until release() hands the frame on, this object owns it, so a sequence that was never
        // started is freed here or in the destructor.
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (h_) h_.destroy();
}

// Runs the awaited sequence as a task of its own under the parent's owner. Returning true suspends
// the parent until completed() resumes it; returning false lets it continue at once.
bool Sequence::await_suspend(Handle parent) {
    SequenceTask* pt = parent.promise().task;
    Handle child = release();
    Object* ownerObj = pt ? World::get().resolve(pt->owner) : nullptr;
    auto* owner = dynamic_cast<Component*>(ownerObj);
    // With no live component to own the child, it is dropped unrun and the parent goes on.
    if (!owner) {
        child.destroy();
        return false;
    }
    SequenceTask* ct = startTask(*owner, child, pt->id);
    std::uint64_t cid = ct->id;
    parent.promise().wait.kind = WaitKind::Child;
    parent.promise().wait.child = cid;
    resumeTask(*ct);
    // The child has already run up to its first wait. It is looked up again by id, and a missing
    // task counts as finished.
    SequenceTask* again = sched().find(cid);
    if (!again || again->finished) {
        parent.promise().wait = {};
        return false;  // the child ran to its end synchronously: carry on
    }
    return true;
}

// Ids are not reused, so a handle whose task was compacted away finds nothing and reports false.
bool SequenceHandle::running() const {
    if (!id_) return false;
    SequenceTask* t = sched().find(id_);
    return t && !t->finished;
}

// ---- Component's sequence API ----

SequenceHandle Component::startSequence(Sequence seq) {
    if (!seq.valid()) return {};
    if (!owner_ || !owner_->activeInHierarchy() || doomed_) {
        Log::error("sequence not started: object '" + (owner_ ? owner_->name() : std::string("?")) +
                   "' is inactive");
        return {};
    }
    SequenceTask* t = startTask(*this, seq.release(), 0);
    std::uint64_t id = t->id;
    // The first step runs before this returns, so the handle may already belong to a finished
    // sequence.
    resumeTask(*t);
    return SequenceHandle(id);
}

void Component::stopSequence(const SequenceHandle& h) {
    SequenceTask* t = sched().find(h.id());
    // A handle to another component's sequence is ignored.
    if (!t || t->finished || !(t->owner == id())) return;
    if (t->running) t->stopRequested = true;
    else finish(*t);
}

void Component::stopAllSequences() { stopSequencesOf(*this); }

int Component::runningSequenceCount() const {
    int n = 0;
    for (auto& t : sched().tasks)
        if (!t->finished && t->owner == id()) ++n;
    return n;
}

void stopSequencesOf(const Component& c) {
    // Index loop: destroying a frame runs destructors that may start or stop others.
    for (size_t i = 0; i < sched().tasks.size(); ++i) {
        SequenceTask& t = *sched().tasks[i];
        if (t.finished || !(t.owner == c.id())) continue;
        if (t.running) t.stopRequested = true;
        else finish(t);
    }
}

void resumeSequences(bool endOfFrame) {
    auto& s = sched();
    // Tasks started during this pass are looked at too; their waits cannot be over yet
    // (they began this frame) except endOfFrame, which is what that wait asks for.
    for (size_t i = 0; i < s.tasks.size(); ++i) {
        // Resuming may start tasks and reallocate the vector; the pointer to the boxed task
        // survives that.
        SequenceTask* t = s.tasks[i].get();
        if (t->finished || t->running || !t->handle) continue;
        // The owner is gone, so the frame is destroyed without another step.
        if (!World::get().resolve(t->owner)) {
            finish(*t);
            continue;
        }
        if (ready(t->handle.promise().wait, endOfFrame)) resumeTask(*t);
    }
    compactTasks();
}

void resetSequences() {
    auto& s = sched();
    for (auto& t : s.tasks)
        if (t->handle) {
            t->handle.destroy();
            t->handle = {};
        }
    // nextId keeps counting, so handles from before the reset cannot match later tasks.
    s.tasks.clear();
    invokes().clear();
}

// ---- delayed and repeated calls ----

void Component::invoke(const std::string& name, float delaySeconds, std::function<void()> fn) {
    auto e = std::make_shared<InvokeEntry>();
    e->owner = id();
    e->name = name;
    // Negative delays count as 0. At game time 10 a delay of 0.5 is due at 10.5.
    e->due = World::get().gameTime + std::max(0.0f, delaySeconds);
    e->scheduledFrame = World::get().frameCount;
    e->fn = std::move(fn);
    invokes().push_back(std::move(e));
}

void Component::invokeRepeating(const std::string& name, float firstDelay, float period, std::function<void()> fn) {
    if (period <= 0) {
        Log::error("invokeRepeating('" + name + "'): the period must be above 0 seconds; called once instead");
        invoke(name, firstDelay, std::move(fn));
        return;
    }
    invoke(name, firstDelay, std::move(fn));
    // Relies on invoke() having appended its entry last.
    invokes().back()->period = period;
}

void Component::cancelInvoke(const std::string& name) {
    // Entries are only marked; runDueInvokes erases them at its end. A call cancelled by an
    // earlier one in the same pass is therefore skipped.
    for (auto& e : invokes())
        if (e->owner == id() && e->name == name) e->cancelled = true;
}

void Component::cancelInvoke() { cancelInvokesOf(*this); }

bool Component::isInvoking(const std::string& name) const {
    for (auto& e : invokes())
        if (!e->cancelled && e->owner == id() && e->name == name) return true;
    return false;
}

bool Component::isInvoking() const {
    for (auto& e : invokes())
        if (!e->cancelled && e->owner == id()) return true;
    return false;
}

void cancelInvokesOf(const Component& c) {
    for (auto& e : invokes())
        if (e->owner == c.id()) e->cancelled = true;
}

void runDueInvokes() {
    World& w = World::get();
    auto due = invokes();  // calls scheduled from inside a call wait for a later frame
    for (auto& e : due) {
        if (e->cancelled) continue;
        if (!w.resolve(e->owner)) {
            e->cancelled = true;
            continue;
        }
        if (w.frameCount <= e->scheduledFrame || w.gameTime < e->due - 1e-9) continue;
        // Marked before the call, so isInvoking() inside it no longer counts this entry.
        if (e->period < 0) e->cancelled = true;
        else e->due += e->period;
        auto fn = e->fn;  // the call may cancel (and so drop) its own entry
        fn();
    }
    auto& v = invokes();
    v.erase(std::remove_if(v.begin(), v.end(), [](auto& e) { return e->cancelled; }), v.end());
}

}  // namespace engine
