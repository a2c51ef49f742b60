// NetView's own operations (the platform side of the room service).
#include "platform/multiplayer.h"

namespace engine {

Component* NetView::firstObserved() const {
    for (const Ref<Component>& c : observed_)
        if (c) return c.get();
    return nullptr;
}

void NetView::addRpc(const std::string& method, RpcHandler fn) { rpcs_[method].push_back({std::move(fn), ObjectId{}, false}); }

void NetView::addRpc(const std::string& method, const Object& owner, RpcHandler fn) {
    rpcs_[method].push_back({std::move(fn), owner.id(), true});
}

void NetView::rpc(const std::string& method, NetTarget target, NetArgs args) {
    if (client_) client_->sendRpc(*this, method, target, std::move(args));
}

void NetView::requestOwnership() {
    if (client_) client_->requestOwnership(*this);
}

void NetView::transferOwnership(int actor) {
    if (client_) client_->transferOwnership(*this, actor);
}

bool NetView::dispatchRpc(const std::string& method, const NetArgs& args, const NetMessageInfo& info) {
    auto it = rpcs_.find(method);
    if (it == rpcs_.end()) return false;
    // A copy: a handler may add or remove handlers, or destroy the owner of another.
    auto handlers = it->second;
    bool ran = false;
    for (auto& h : handlers) {
        if (h.owned && !detail::resolve(h.owner)) continue;
        h.fn(args, info);
        ran = true;
    }
    return ran;
}

}  // namespace engine
