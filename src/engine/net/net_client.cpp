/*
 * Runs the client end of the room protocol over one ENet connection, mirroring the server's room,
 * players and views locally. update() drives it: it drains network events, sends streams for the
 * views this client controls, then runs the deferred callbacks. Incoming packets go from handle()
 * either to handleStream(), for unreliable state, or to handleMessage(), which updates the mirror
 * and then fires events. Requests go out through send(), and state_ decides which are allowed:
 * connect, welcome, optionally a lobby, then a room. Event handlers may call back into the client,
 * so state is generally settled before they run.
 */
#include "engine/net/net_client.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/net/wire.h"
#include "platform/log.h"

namespace engine::net {

namespace {

struct EnetInit {
    EnetInit() { enet_initialize(); }
    ~EnetInit() { enet_deinitialize(); }
};
// The function-local static starts ENet on the first connect and shuts it down at process exit,
// however many clients are made.
void ensureEnet() { static EnetInit once; }

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Bounds what a single server packet can make the decoder build. handleStream tightens the depth
// further for streams.
DecodeLimits clientLimits() {
    DecodeLimits l;
    l.maxBytes = 1u << 20;  // a room snapshot can be large; the server is still not trusted blindly
    l.maxDepth = 5;
    l.maxArray = 1024;
    l.maxMap = 4096;
    l.maxString = 65536;
    return l;
}

}  // namespace

NetClient::NetClient() = default;

// Tells the server at once instead of leaving it to time out. No event is fired, so handlers are
// not called from a dying client.
NetClient::~NetClient() {
    if (host_) {
        if (peer_) enet_peer_disconnect_now(peer_, 0);
        enet_host_destroy(host_);
    }
}

// ---- connection -------------------------------------------------------------------------------

bool NetClient::connect(const ConnectSettings& settings) {
    if (host_) {
        // Connecting again while connected: the old connection closes quietly (no
        // onDisconnected, which would make a game that "disconnects again" on it drop the new one).
        closeConnection(DisconnectCause::ClientDisconnect, false);
    }
    ensureEnet();
    // Kept for later steps: the hello is built from these settings when the connect event arrives,
    // and the nick name is sent after the welcome.
    settings_ = settings;
    roomKnown_ = false;
    room_ = NetRoom{};
    // A null address makes a client-only host; it has room for one peer, and zero bandwidth values
    // mean no limit.
    host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!host_) {
        // Failures inside connect are reported through later(), so onDisconnected does not fire
        // before the caller has seen the false result.
        later([this] { onDisconnected.invoke(DisconnectCause::ConnectFailed); });
        return false;
    }
    host_->maximumPacketSize = clientLimits().maxBytes;
    ENetAddress addr{};
    if (enet_address_set_host(&addr, settings.host.c_str()) != 0) {
        enet_host_destroy(host_);
        host_ = nullptr;
        later([this] { onDisconnected.invoke(DisconnectCause::ConnectFailed); });
        return false;
    }
    addr.port = settings.port;
    peer_ = enet_host_connect(host_, &addr, kChannelCount, 0);
    if (!peer_) {
        enet_host_destroy(host_);
        host_ = nullptr;
        later([this] { onDisconnected.invoke(DisconnectCause::ConnectFailed); });
        return false;
    }
    // A timeout of 3000 gives a minimum of 1500 ms, a maximum of 3000 ms and a ping every 500 ms.
    // The ping interval never drops below 100 ms, so a timeout of 100 also pings every 100 ms.
    auto t = static_cast<enet_uint32>(std::clamp(settings.timeoutMs, 100, 3999));
    enet_peer_timeout(peer_, 0, t / 2, t);
    enet_peer_ping_interval(peer_, std::max<enet_uint32>(100, t / 6));
    state_ = ClientState::Connecting;
    leaving_ = false;
    return true;
}

// Single teardown path for local and remote endings. token_ and lastRoom_ survive it, which lets
// rejoinRoom() work after a new connect.
void NetClient::closeConnection(DisconnectCause cause, bool notify) {
    if (host_) {
        // Only a local disconnect has to inform the other side; for other causes the host is
        // simply destroyed.
        if (peer_ && cause == DisconnectCause::ClientDisconnect) enet_peer_disconnect_now(peer_, 0);
        enet_host_destroy(host_);
    }
    host_ = nullptr;
    peer_ = nullptr;
    // Read before state_ is overwritten, since it decides whether there is a room to forget. The
    // handler comes last, so it may call connect() without its new connection being torn down
    // here.
    bool wasInRoom = state_ == ClientState::InRoom;
    state_ = ClientState::Disconnected;
    inLobby_ = false;
    if (wasInRoom) forgetRoom();
    if (notify) onDisconnected.invoke(cause);
}

void NetClient::disconnect() {
    if (state_ == ClientState::Disconnected && !host_) return;
    // Told at once: a handler that disconnects again, or connects anew, finds a clean state.
    closeConnection(DisconnectCause::ClientDisconnect, true);
}

void NetClient::send(const char* data, std::size_t size) {
    // Messages are silently dropped until the welcome has moved the state past Connecting. The
    // hello therefore cannot use this method and is sent directly in update().
    if (!peer_ || state_ == ClientState::Connecting || state_ == ClientState::Disconnected) return;
    ENetPacket* p = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    // ENet takes ownership of the packet only when queueing succeeds; on failure it has to be
    // freed here.
    if (enet_peer_send(peer_, kReliableChannel, p) < 0) enet_packet_destroy(p);
}

void NetClient::sendRawForTest(std::uint8_t channel, const std::vector<std::uint8_t>& bytes, bool reliable) {
    if (!peer_) return;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer_, channel, p) < 0) enet_packet_destroy(p);
}

void NetClient::update() {
    if (host_) {
        ENetEvent ev;
        // host_ is tested again on each pass because a handler may disconnect and destroy it. The
        // cap of 4096 events keeps a flood of packets from holding up the frame forever.
        for (int n = 0; host_ && n < 4096 && enet_host_service(host_, &ev, 0) > 0; ++n) {
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    Hello h;
                    h.appId = settings_.appId;
                    h.appVersion = settings_.appVersion;
                    auto bytes = encodeHello(h);
                    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
                    if (enet_peer_send(peer_, kReliableChannel, p) < 0) enet_packet_destroy(p);
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE:
                    handle(ev.packet->data, ev.packet->dataLength, ev.channelID);
                    // A received packet belongs to the receiver. It is freed after handle()
                    // returns, so nothing may keep a pointer into its data.
                    enet_packet_destroy(ev.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT: {
                    DisconnectCause cause;
                    // Data 0 while connecting means the server was never reached, while 1 to 6 is
                    // a reason given by the server and is cast directly. Anything else counts as a
                    // timeout, such as 0 once in a room.
                    if (state_ == ClientState::Connecting && ev.data == 0) cause = DisconnectCause::ConnectFailed;
                    else if (ev.data >= 1 && ev.data <= 6) cause = static_cast<DisconnectCause>(ev.data);
                    else cause = DisconnectCause::ServerTimeout;
                    // ENet has already reset this peer, so it is cleared first to keep
                    // closeConnection from disconnecting it again.
                    peer_ = nullptr;
                    closeConnection(cause, true);
                    break;
                }
                default: break;
            }
        }
        // The events above may have closed the connection or left the room, so both are checked
        // again.
        if (host_ && state_ == ClientState::InRoom) sendStreams();
        // Pushes out what this frame queued instead of waiting for the next service call.
        if (host_) enet_host_flush(host_);
    }
    // Local outcomes (own property writes, connection ends) run here, in the frame.
    auto due = std::move(deferred_);
    // The list is moved out before running, so a callback that defers more work does not change
    // the vector being walked; that work waits for the next update. The clear gives the moved-from
    // vector a known state.
    deferred_.clear();
    for (auto& fn : due) fn();
}

// ---- lobbies and rooms ------------------------------------------------------------------------

bool NetClient::joinLobby(const std::string& name) {
    // True means only that the request was sent. inLobby_ changes when the server's answer
    // arrives.
    if (!isConnectedAndReady() || state_ == ClientState::InRoom || state_ == ClientState::Joining) return false;
    Writer w;
    w.array(2);
    w.type(Msg::CJoinLobby);
    w.s(name);
    send(w.data(), w.size());
    return true;
}

bool NetClient::leaveLobby() {
    if (!inLobby_) return false;
    Writer w;
    w.array(1);
    w.type(Msg::CLeaveLobby);
    send(w.data(), w.size());
    return true;
}

void NetClient::setNickName(const std::string& name) {
    // Stored even when offline; the welcome and join handlers send it later.
    settings_.nickName = name;
    if (inRoom()) {
        auto it = room_.players.find(localActor_);
        if (it != room_.players.end()) it->second.nickName = name;
    }
    if (!isConnectedAndReady()) return;
    Writer w;
    w.array(2);
    w.type(Msg::CNick);
    w.s(name);
    send(w.data(), w.size());
}

bool NetClient::createRoom(const std::string& name, const RoomOptions& o) {
    if (!isConnectedAndReady() || state_ == ClientState::InRoom || state_ == ClientState::Joining) return false;
    Writer w;
    // The array count covers the type tag plus the fields after it, here 1 + 6. It must change
    // together with the fields.
    w.array(7);
    w.type(Msg::CCreateRoom);
    w.s(name);
    w.b(o.isVisible);
    w.b(o.isOpen);
    w.i(o.maxPlayers);
    w.i(o.playerTtlMs);
    w.i(o.emptyRoomTtlMs);
    send(w.data(), w.size());
    // Joining blocks further lobby and room requests until SJoinedRoom or SFailed arrives.
    state_ = ClientState::Joining;
    return true;
}

bool NetClient::joinRoom(const std::string& name) {
    if (!isConnectedAndReady() || state_ == ClientState::InRoom || state_ == ClientState::Joining) return false;
    Writer w;
    w.array(3);
    w.type(Msg::CJoinRoom);
    w.s(name);
    // This field carries the rejoin token; 0 asks for a plain join.
    w.i(0);
    send(w.data(), w.size());
    state_ = ClientState::Joining;
    return true;
}

bool NetClient::rejoinRoom() {
    // Needs the token and room name saved by the last successful join. leaveRoom(false) zeroes the
    // token, which rules out a rejoin.
    if (!isConnectedAndReady() || state_ == ClientState::InRoom || state_ == ClientState::Joining || !token_ ||
        lastRoom_.empty())
        return false;
    Writer w;
    w.array(3);
    w.type(Msg::CJoinRoom);
    w.s(lastRoom_);
    w.i(static_cast<std::int64_t>(token_));
    send(w.data(), w.size());
    state_ = ClientState::Joining;
    return true;
}

bool NetClient::joinRandomRoom() {
    if (!isConnectedAndReady() || state_ == ClientState::InRoom || state_ == ClientState::Joining) return false;
    Writer w;
    w.array(1);
    w.type(Msg::CJoinRandom);
    send(w.data(), w.size());
    state_ = ClientState::Joining;
    return true;
}

bool NetClient::leaveRoom(bool willComeBack) {
    if (!inRoom()) return false;
    Writer w;
    w.array(2);
    w.type(Msg::CLeaveRoom);
    w.b(willComeBack);
    send(w.data(), w.size());
    // The leave takes effect locally without waiting for the server. Room messages still on their
    // way are dropped by the inRoom() check in handleMessage, and the later SLeftRoom is ignored.
    if (!willComeBack) token_ = 0;
    forgetRoom();
    state_ = inLobby_ ? ClientState::InLobby : ClientState::ConnectedToMaster;
    later([this] { onLeftRoom.invoke(); });
    return true;
}

void NetClient::forgetRoom() {
    // Network-created objects go with the room; views placed in the scene stay registered,
    // without owner, for the next room.
    std::vector<int> ids;
    // The ids are collected first because removeView erases from views_ and fires handlers, which
    // would break this iteration.
    for (auto& [id, v] : views_)
        if (!v->isSceneView()) ids.push_back(id);
    for (int id : ids) removeView(id, true);
    for (auto& [id, v] : views_) v->setControl(0, 0, false);
    sceneOwners_.clear();
}

void NetClient::setRoomOpen(bool open) {
    if (!inRoom()) return;
    // The flag changes locally at once, and the message carries both flags, so the one not being
    // changed is sent with its current value.
    room_.isOpen = open;
    sendRoomFlags();
}

void NetClient::setRoomVisible(bool visible) {
    if (!inRoom()) return;
    room_.isVisible = visible;
    sendRoomFlags();
}

void NetClient::sendRoomFlags() {
    Writer w;
    w.array(3);
    w.type(Msg::CRoomFlags);
    w.b(room_.isOpen);
    w.b(room_.isVisible);
    send(w.data(), w.size());
}

// Merges a change set in which a none value deletes its key: {a:1, b:2} with {a:none, c:3} becomes
// {b:2, c:3}.
void NetClient::applyChanges(PropertyTable& target, const PropertyTable& changes) {
    for (auto& [k, v] : changes) {
        if (isNone(v)) target.erase(k);
        else target[k] = v;
    }
}

void NetClient::setRoomProperties(const PropertyTable& changes) {
    if (!inRoom() || changes.empty()) return;
    // The local table changes at once, so the caller reads its own write immediately; the event
    // follows in the next run of deferred callbacks.
    applyChanges(room_.customProperties, changes);
    Writer w;
    w.array(2);
    w.type(Msg::CRoomProps);
    w.table(changes);
    send(w.data(), w.size());
    later([this, changes] { onRoomPropertiesUpdate.invoke(changes); });
}

// ---- players ----------------------------------------------------------------------------------

const NetPlayer* NetClient::localPlayer() const { return inRoom() ? player(localActor_) : nullptr; }

const NetPlayer* NetClient::player(int actorNumber) const {
    // The flag is cleared only by connect(), so players of the last room can still be looked up
    // after leaving it. localPlayer() is stricter and returns null outside a room. The pointer
    // aims into room_.players and dies with the entry.
    if (!roomKnown_) return nullptr;
    auto it = room_.players.find(actorNumber);
    return it == room_.players.end() ? nullptr : &it->second;
}

const NetPlayer* NetClient::masterPlayer() const { return player(room_.masterClientId); }

void NetClient::setPlayerProperties(int actorNumber, const PropertyTable& changes) {
    if (changes.empty()) return;
    if (!inRoom()) {
        // Outside a room only the local player's changes are kept; onJoined sends them after
        // entering. Changes for other actors are dropped.
        if (actorNumber == 0 || actorNumber == localActor_) applyChanges(pendingLocal_, changes);
        return;
    }
    auto it = room_.players.find(actorNumber);
    if (it == room_.players.end()) return;
    applyChanges(it->second.customProperties, changes);
    Writer w;
    w.array(3);
    w.type(Msg::CPlayerProps);
    w.i(actorNumber);
    w.table(changes);
    send(w.data(), w.size());
    // The actor is looked up again when the callback runs, because the player may have left in the
    // meantime. The changes are captured by value for the same reason of lifetime.
    later([this, actorNumber, changes] {
        if (const NetPlayer* p = player(actorNumber)) onPlayerPropertiesUpdate.invoke(*p, changes);
    });
}

void NetClient::clearLocalPlayerProperties() {
    if (!inRoom()) {
        pendingLocal_.clear();
        return;
    }
    // Each existing key is set to none, so the ordinary property path deletes it both here and in
    // the message to the server.
    PropertyTable changes;
    if (const NetPlayer* p = localPlayer())
        for (auto& [k, v] : p->customProperties) changes[k] = NetValue{};
    setPlayerProperties(localActor_, changes);
}

// ---- views ------------------------------------------------------------------------------------

int NetClient::nextFreeId(int base, int& counter) const {
    // The counter runs from 1 to kActorViewRange - 1 and then wraps to 1, so the base itself is
    // never handed out. It moves on from the last id, so a freed id is not reused right away. When
    // every id is taken the result is 0, which callers treat as failure.
    for (int tries = 0; tries < kActorViewRange - 1; ++tries) {
        counter = counter % (kActorViewRange - 1) + 1;
        if (!views_.count(base + counter)) return base + counter;
    }
    return 0;
}

NetView* NetClient::addView(int id, int owner, const std::string& resource, Vec3 pos, Quat rot, bool build) {
    auto v = std::make_unique<NetView>(this, id, owner, resource);
    NetView* raw = v.get();
    views_[id] = std::move(v);
    // Owner 0 marks a view without an owning player; the master client controls it.
    int controller = owner ? owner : room_.masterClientId;
    raw->setControl(owner, controller, controller == localActor_ && inRoom());
    if (build && factory_) {
        GameObject* g = factory_(resource, pos, rot);
        // A missing template leaves the view registered without an object, so later messages for
        // its id still find it. createLocal instead gives up.
        raw->setGameObject(g);
        if (g)
            for (NetCreationListener* l : g->getComponentsInChildren<NetCreationListener>(true)) l->onNetworkCreated(*raw);
    }
    onViewCreated.invoke(*raw);
    // A creation listener or handler may already have removed the view, which would make raw
    // dangle; hence the lookup by id.
    return views_.count(id) ? raw : nullptr;
}

void NetClient::removeView(int id, bool withObject) {
    auto it = views_.find(id);
    if (it == views_.end()) return;
    // The view leaves the map before its object is destroyed, so code reacting to that no longer
    // finds the id. The local pointer keeps the view alive until the end of the method.
    std::unique_ptr<NetView> v = std::move(it->second);
    views_.erase(it);
    if (withObject && !v->isSceneView())
        if (GameObject* g = v->gameObject()) g->destroy();
    onViewRemoved.invoke(id);
}

NetView* NetClient::createLocal(int id, int owner, const std::string& resource, Vec3 position, Quat rotation) {
    GameObject* g = nullptr;
    if (factory_) {
        // Built before anything is registered or sent, so an unknown template leaves no trace here
        // or on the server.
        g = factory_(resource, position, rotation);
        if (!g) return nullptr;  // no such template
    }
    auto v = std::make_unique<NetView>(this, id, owner, resource);
    NetView* raw = v.get();
    views_[id] = std::move(v);
    // The local actor controls the view even with owner 0, because only the master gets here with
    // that owner.
    raw->setControl(owner, localActor_, true);
    raw->setGameObject(g);
    Writer w;
    w.array(5);
    w.type(Msg::CCreate);
    w.i(id);
    w.s(resource);
    w.vec3(position);
    w.quat(rotation);
    // Sent before the listeners run, so a call made from onNetworkCreated follows the creation on
    // the same ordered channel.
    send(w.data(), w.size());
    if (g)
        for (NetCreationListener* l : g->getComponentsInChildren<NetCreationListener>(true)) l->onNetworkCreated(*raw);
    onViewCreated.invoke(*raw);
    return findView(id);
}

NetView* NetClient::instantiate(const std::string& resource, Vec3 position, Quat rotation) {
    if (!inRoom() || resource.empty()) return nullptr;
    // Each actor has its own block of ids, so clients can number views without asking the server.
    // Actor 2 uses 2 * kActorViewRange + 1 and up, while room objects stay below kActorViewRange.
    int id = nextFreeId(localActor_ * kActorViewRange, ownCounter_);
    return id ? createLocal(id, localActor_, resource, position, rotation) : nullptr;
}

NetView* NetClient::instantiateRoomObject(const std::string& resource, Vec3 position, Quat rotation) {
    if (!isMasterClient() || resource.empty()) return nullptr;
    int id = nextFreeId(0, roomCounter_);
    return id ? createLocal(id, 0, resource, position, rotation) : nullptr;
}

NetView* NetClient::registerSceneView(int k, GameObject* object) {
    if (k <= 0) return nullptr;
    int id = kSceneViewBase + k;
    // Registering the same number again keeps the view, with its owner and control, and only swaps
    // the object.
    if (NetView* v = findView(id)) {
        v->setGameObject(object);
        return v;
    }
    // Ownership can be known before the scene object registers, from the join snapshot or an owner
    // change. Without this lookup such a view would start as unowned.
    auto it = sceneOwners_.find(id);
    NetView* v = addView(id, it == sceneOwners_.end() ? 0 : it->second, "", {}, Quat::identity(), false);
    if (v) v->setGameObject(object);
    return v;
}

NetView* NetClient::findView(int viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second.get();
}

std::vector<NetView*> NetClient::views() const {
    std::vector<NetView*> out;
    for (auto& [id, v] : views_) out.push_back(v.get());
    return out;
}

void NetClient::destroyLocal(int viewId, bool withObject) { removeView(viewId, withObject); }

void NetClient::destroyNetworked(int viewId) {
    NetView* v = findView(viewId);
    // Only the controlling client may destroy a view for everyone, and scene views cannot be
    // destroyed this way.
    if (!v || !v->isMine() || v->isSceneView()) return;
    Writer w;
    w.array(2);
    w.type(Msg::CDestroy);
    w.i(viewId);
    send(w.data(), w.size());
    removeView(viewId, true);
}

void NetClient::updateControl() {
    // Derives control anew from each view's owner and the current master. It must run after either
    // changes, as isMine() decides who streams and who may destroy.
    for (auto& [id, v] : views_) {
        int owner = v->ownerActorNumber();
        int controller = owner ? owner : room_.masterClientId;
        v->setControl(owner, controller, inRoom() && controller == localActor_);
    }
}

void NetClient::setMaster(int actor) {
    bool changed = room_.masterClientId != actor;
    room_.masterClientId = actor;
    // Control is updated before the event, so a handler on the new master already finds unowned
    // views to be its own.
    updateControl();
    if (changed && actor != 0)
        if (const NetPlayer* p = player(actor)) onMasterClientSwitched.invoke(*p);
}

// ---- calls and ownership ----------------------------------------------------------------------

void NetClient::sendRpc(NetView& view, const std::string& method, NetTarget target, NetArgs args) {
    if (!inRoom()) return;
    int id = view.viewId();
    Writer w;
    w.array(5);
    w.type(Msg::CRpc);
    w.i(id);
    w.s(method);
    // On the wire 0 means all and 1 any other target. For all, the sender runs the call itself
    // below instead of waiting for it to come back.
    w.i(target == NetTarget::All ? 0 : 1);
    w.values(args);
    // Sending comes before the local dispatch, so calls made by the handler reach the server after
    // this one.
    send(w.data(), w.size());
    if (target == NetTarget::All) {
        NetMessageInfo info{localActor_, &view, localPlayer()};
        view.dispatchRpc(method, args, info);
    }
}

void NetClient::requestOwnership(NetView& view) {
    if (!inRoom()) return;
    Writer w;
    w.array(2);
    w.type(Msg::CRequestOwner);
    w.i(view.viewId());
    // Nothing changes locally yet; control moves when SOwnerChanged arrives. The same holds for
    // transferOwnership.
    send(w.data(), w.size());
}

void NetClient::transferOwnership(NetView& view, int actor) {
    if (!inRoom()) return;
    Writer w;
    w.array(3);
    w.type(Msg::CTransferOwner);
    w.i(view.viewId());
    w.i(actor);
    send(w.data(), w.size());
}

// ---- stream -----------------------------------------------------------------------------------

void NetClient::sendStreams() {
    std::int64_t now = steadyMs();
    // A rate of 20 gives at least 50 ms between rounds. The lower bound of 1 guards against
    // division by zero.
    if (now - lastStreamMs_ < 1000 / std::max(1, sendRate_)) return;
    lastStreamMs_ = now;
    for (auto& [id, v] : views_) {
        if (!v->isMine() || v->observedComponents().empty()) continue;
        NetStream stream(true);
        NetMessageInfo info{localActor_, v.get(), localPlayer()};
        for (const Ref<Component>& c : v->observedComponents())
            if (auto* o = dynamic_cast<NetObserver*>(c.get())) o->onSerializeNetworkView(stream, info);
        // Observers that wrote nothing cost no packet.
        if (stream.count() == 0) continue;
        auto bytes = encodeStreamUp(id, stream.values());
        // Flag 0 means unreliable but sequenced: a lost state is not resent, and one arriving
        // after a newer state is discarded.
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), 0);
        if (enet_peer_send(peer_, kStreamChannel, p) < 0) enet_packet_destroy(p);
    }
}

void NetClient::handleStream(const std::uint8_t* data, std::size_t size) {
    // At least one payload byte must follow the header. This check comes before the fixed offsets
    // below are read: the id at byte 1 and the sender at byte 5.
    if (size < kStreamDownHeader + 1 || !inRoom()) {
        ++malformed_;
        return;
    }
    int id = static_cast<int>(getU32(data + 1));
    int sender = getU16(data + 5);
    NetView* v = findView(id);
    if (!v || v->isMine() || v->controllerActorNumber() != sender) return;  // stale after a control change
    Decoded d;
    NetStream stream(false);
    DecodeLimits lim = clientLimits();
    lim.maxDepth = 2;
    if (!decode(data + kStreamDownHeader, size - kStreamDownHeader, lim, d) ||
        !readValues(d.root(), stream.values(), lim.maxArray, lim.maxString)) {
        ++malformed_;
        return;
    }
    NetMessageInfo info{sender, v, player(sender)};
    // All observers read from one shared stream, so their order and the values each reads must
    // match what the sender's observers wrote in sendStreams.
    for (const Ref<Component>& c : v->observedComponents())
        if (auto* o = dynamic_cast<NetObserver*>(c.get())) o->onSerializeNetworkView(stream, info);
    ++streamRead_;
}

// ---- messages ---------------------------------------------------------------------------------

void NetClient::handle(const std::uint8_t* data, std::size_t size, std::uint8_t channel) {
    if (size == 0) return;
    // The first byte tells a stream from an encoded message. A stream tag on another channel is
    // counted as malformed rather than decoded.
    if (data[0] == kStreamTag) {
        if (channel == kStreamChannel) handleStream(data, size);
        else ++malformed_;
        return;
    }
    Decoded d;
    if (!decode(data, size, clientLimits(), d)) {
        ++malformed_;
        return;
    }
    handleMessage(d);
}

namespace {
bool readViewRow(const msgpack::object* f, std::uint32_t n, int& id, int& owner, std::string& res, Vec3& pos, Quat& rot) {
    // The count is tested first, so the field reads cannot run past the row. Both the join
    // snapshot and SCreated use this layout.
    return n == 5 && readInt32(f[0], id) && readInt32(f[1], owner) && readString(f[2], res, 256) && readVec3(f[3], pos) &&
           readQuat(f[4], rot);
}
}  // namespace

void NetClient::onJoined(const Decoded&, const void* fp, std::uint32_t n) {
    const msgpack::object* f = static_cast<const msgpack::object*>(fp);
    bool created;
    std::string name;
    std::int64_t token;
    int actor, master, maxPlayers, pTtl, eTtl;
    NetRoom r;
    // Everything is read into locals first, so a malformed snapshot leaves the current room, views
    // and counters untouched.
    if (n != 14 || !readBool(f[0], created) || !readString(f[1], name, 256) || !readInt32(f[2], actor) ||
        !readInt(f[3], token) || !readInt32(f[4], master) || !readBool(f[5], r.isOpen) || !readBool(f[6], r.isVisible) ||
        !readInt32(f[7], maxPlayers) || !readInt32(f[8], pTtl) || !readInt32(f[9], eTtl) ||
        !readTable(f[10], r.customProperties, 4096, 256, 65536) || f[11].type != msgpack::type::ARRAY ||
        f[12].type != msgpack::type::ARRAY || f[13].type != msgpack::type::MAP) {
        ++malformed_;
        return;
    }
    r.name = name;
    r.masterClientId = master;
    // Clamped before narrowing, or 256 would wrap to 0.
    r.maxPlayers = static_cast<std::uint8_t>(std::clamp(maxPlayers, 0, 255));
    r.playerTtlMs = pTtl;
    r.emptyRoomTtlMs = eTtl;
    for (std::uint32_t i = 0; i < f[11].via.array.size; ++i) {
        const msgpack::object& row = f[11].via.array.ptr[i];
        NetPlayer p;
        if (row.type != msgpack::type::ARRAY || row.via.array.size != 4 || !readInt32(row.via.array.ptr[0], p.actorNumber) ||
            !readString(row.via.array.ptr[1], p.nickName, 256) || !readBool(row.via.array.ptr[2], p.isInactive) ||
            !readTable(row.via.array.ptr[3], p.customProperties, 4096, 256, 65536)) {
            ++malformed_;
            return;
        }
        p.isLocal = p.actorNumber == actor;
        r.players[p.actorNumber] = std::move(p);
    }
    // The property tables are in place before any object is created.
    forgetRoom();
    // Filled only after forgetRoom, which clears this map. Pairs that do not read as integers are
    // skipped.
    for (std::uint32_t i = 0; i < f[13].via.map.size; ++i) {
        int id, owner;
        if (readInt32(f[13].via.map.ptr[i].key, id) && readInt32(f[13].via.map.ptr[i].val, owner)) sceneOwners_[id] = owner;
    }
    room_ = std::move(r);
    roomKnown_ = true;
    localActor_ = actor;
    token_ = static_cast<std::uint64_t>(token);
    lastRoom_ = name;
    state_ = ClientState::InRoom;
    inLobby_ = false;
    ownCounter_ = 0;
    roomCounter_ = 0;
    // This must follow the switch to InRoom, or setPlayerProperties would just store the changes
    // as pending again.
    if (!pendingLocal_.empty()) {
        auto pending = std::move(pendingLocal_);
        pendingLocal_.clear();
        setPlayerProperties(localActor_, pending);
    }
    room_.players[localActor_].nickName = settings_.nickName;
    // Scene views registered before the join take their owner from the snapshot; updateControl
    // then works out their controllers.
    for (auto& [id, owner] : sceneOwners_)
        if (NetView* v = findView(id)) v->setControl(owner, 0, false);
    updateControl();
    // The joiner's own views from before (a rejoin) continue their numbering.
    for (std::uint32_t i = 0; i < f[12].via.array.size; ++i) {
        const msgpack::object& row = f[12].via.array.ptr[i];
        int id, owner;
        std::string res;
        Vec3 pos;
        Quat rot;
        if (row.type != msgpack::type::ARRAY || !readViewRow(row.via.array.ptr, row.via.array.size, id, owner, res, pos, rot))
            continue;
        // If this client is actor 2, a view with id 2 * kActorViewRange + 7 raises the counter to
        // 7, so the next own view gets offset 8.
        if (owner == localActor_) ownCounter_ = std::max(ownCounter_, id - localActor_ * kActorViewRange);
        // Room objects have base 0, so the id is the counter value. Every client tracks it, since
        // any of them may become master.
        if (owner == 0) roomCounter_ = std::max(roomCounter_, id);
        // Creating the previous view may have run a handler that left the room; adding more would
        // leave stray objects behind.
        if (!inRoom()) break;
        addView(id, owner, res, pos, rot, true);
    }
    // The creator hears of the creation first and then of the join, when the room, players and
    // views are already in place.
    if (created) onCreatedRoom.invoke();
    onJoinedRoom.invoke();
    if (settings_.nickName != "Player") setNickName(settings_.nickName);
}

void NetClient::handleMessage(const Decoded& d) {
    Msg type;
    const msgpack::object* f;
    std::uint32_t n;
    if (!readHeader(d.root(), type, f, n)) {
        ++malformed_;
        return;
    }
    auto bad = [&] { ++malformed_; };
    // The first switch handles messages that are valid outside a room; the rest fall through to
    // the inRoom() check and the second switch.
    switch (type) {
        case Msg::SWelcome: {
            int rate;
            if (n != 1 || !readInt32(f[0], rate)) return bad();
            // The server's rate is held between 10 and 20 per second: 60 becomes 20 and 5 becomes
            // 10.
            sendRate_ = std::clamp(rate, 10, 20);
            // Set before the nick name goes out, because send() drops messages while the state is
            // Connecting.
            state_ = ClientState::ConnectedToMaster;
            if (settings_.nickName != "Player") setNickName(settings_.nickName);
            onConnectedToMaster.invoke();
            return;
        }
        case Msg::SFailed: {
            int op, code;
            std::string msg;
            if (n != 3 || !readInt32(f[0], op) || !readInt32(f[1], code) || !readString(f[2], msg, 1024)) return bad();
            auto m = static_cast<Msg>(op);
            // Only these three requests set Joining, so only their failure restores the earlier
            // state. That happens before the event, so a handler can try another room right away.
            if (m == Msg::CCreateRoom || m == Msg::CJoinRoom || m == Msg::CJoinRandom)
                state_ = inLobby_ ? ClientState::InLobby : ClientState::ConnectedToMaster;
            if (m == Msg::CCreateRoom) onCreateRoomFailed.invoke(code, msg);
            else if (m == Msg::CJoinRoom) onJoinRoomFailed.invoke(code, msg);
            else if (m == Msg::CJoinRandom) onJoinRandomFailed.invoke(code, msg);
            else Log::info("room service refused a request (" + std::to_string(code) + "): " + msg);
            return;
        }
        case Msg::SJoinedLobby: {
            std::string name;
            if (n != 1 || !readString(f[0], name, 256)) return bad();
            inLobby_ = true;
            // If a room request is pending, only inLobby_ is set and the state stays Joining;
            // should that request fail, SFailed returns to the lobby.
            if (state_ == ClientState::ConnectedToMaster) state_ = ClientState::InLobby;
            onJoinedLobby.invoke(name);
            return;
        }
        case Msg::SLeftLobby:
            inLobby_ = false;
            if (state_ == ClientState::InLobby) state_ = ClientState::ConnectedToMaster;
            onLeftLobby.invoke();
            return;
        case Msg::SJoinedRoom: onJoined(d, f, n); return;
        case Msg::SLeftRoom: return;  // the local leave already happened
        default: break;
    }
    if (!inRoom()) return;  // room traffic that was on its way when this client left
    switch (type) {
        case Msg::SPlayerJoined: {
            NetPlayer p;
            if (n != 3 || !readInt32(f[0], p.actorNumber) || !readString(f[1], p.nickName, 256) ||
                !readTable(f[2], p.customProperties, 4096, 256, 65536))
                return bad();
            int a = p.actorNumber;
            room_.players[a] = std::move(p);
            onPlayerEnteredRoom.invoke(room_.players[a]);
            return;
        }
        case Msg::SPlayerActive: {
            int a, master;
            bool inactive;
            if (n != 3 || !readInt32(f[0], a) || !readBool(f[1], inactive) || !readInt32(f[2], master)) return bad();
            auto it = room_.players.find(a);
            if (it == room_.players.end()) return;
            it->second.isInactive = inactive;
            // Activity changes can move the master role, so the new master is in place before the
            // activity event fires.
            setMaster(master);
            if (const NetPlayer* p = player(a)) onPlayerActivityChanged.invoke(*p);
            return;
        }
        case Msg::SPlayerLeft: {
            int a, master;
            if (n != 2 || !readInt32(f[0], a) || !readInt32(f[1], master)) return bad();
            auto it = room_.players.find(a);
            if (it == room_.players.end()) return;
            // Copied before the erase so the event can still describe the player who left.
            NetPlayer last = it->second;
            room_.players.erase(it);
            std::vector<int> gone;
            for (auto& [id, v] : views_) {
                // Scene views outlive their owner and become unowned; setMaster below hands them
                // to the master. The player's other views are only noted here, since removal would
                // break the iteration.
                if (v->isSceneView() && v->ownerActorNumber() == a) v->setControl(0, 0, false);
                else if (v->ownerActorNumber() == a) gone.push_back(id);
            }
            // Also clears owners of scene views not registered yet, so a later registration does
            // not revive the departed player.
            for (auto& [id, owner] : sceneOwners_)
                if (owner == a) owner = 0;
            for (int id : gone) removeView(id, true);
            setMaster(master);
            onPlayerLeftRoom.invoke(last);
            return;
        }
        case Msg::SNick: {
            int a;
            std::string nick;
            if (n != 2 || !readInt32(f[0], a) || !readString(f[1], nick, 256)) return bad();
            auto it = room_.players.find(a);
            if (it != room_.players.end()) it->second.nickName = nick;
            return;
        }
        case Msg::SRoomProps: {
            int sender;
            PropertyTable changes;
            if (n != 2 || !readInt32(f[0], sender) || !readTable(f[1], changes, 4096, 256, 65536)) return bad();
            applyChanges(room_.customProperties, changes);
            onRoomPropertiesUpdate.invoke(changes);
            return;
        }
        case Msg::SPlayerProps: {
            int sender, a;
            PropertyTable changes;
            if (n != 3 || !readInt32(f[0], sender) || !readInt32(f[1], a) || !readTable(f[2], changes, 4096, 256, 65536))
                return bad();
            auto it = room_.players.find(a);
            if (it == room_.players.end()) return;
            // Applied before the event, so a handler sees both the finished table and the set of
            // changes.
            applyChanges(it->second.customProperties, changes);
            onPlayerPropertiesUpdate.invoke(it->second, changes);
            return;
        }
        case Msg::SRoomFlags: {
            if (n != 2 || !readBool(f[0], room_.isOpen) || !readBool(f[1], room_.isVisible)) return bad();
            return;
        }
        case Msg::SCreated: {
            int id, owner;
            std::string res;
            Vec3 pos;
            Quat rot;
            if (!readViewRow(f, n, id, owner, res, pos, rot)) return bad();
            // addView would overwrite an existing entry and lose track of its object, so a
            // repeated id is ignored.
            if (views_.count(id)) return;
            if (owner == 0) roomCounter_ = std::max(roomCounter_, id);
            addView(id, owner, res, pos, rot, true);
            return;
        }
        case Msg::SDestroyed: {
            int id;
            if (n != 1 || !readInt32(f[0], id)) return bad();
            // An id no longer known, for example one already removed locally, is ignored by
            // removeView.
            removeView(id, true);
            return;
        }
        case Msg::SRpc: {
            int sender, id;
            std::string method;
            NetArgs args;
            if (n != 4 || !readInt32(f[0], sender) || !readInt32(f[1], id) || !readString(f[2], method, 256) ||
                !readValues(f[3], args, 64, 65536))
                return bad();
            NetView* v = findView(id);
            // A call can arrive for a view this client has already removed; it is dropped without
            // counting as malformed.
            if (!v) return;
            NetMessageInfo info{sender, v, player(sender)};
            v->dispatchRpc(method, args, info);  // no handler: dropped
            return;
        }
        case Msg::SOwnerRequest: {
            int id, requester;
            if (n != 2 || !readInt32(f[0], id) || !readInt32(f[1], requester)) return bad();
            // The request is only passed to the game; granting it takes a call to
            // transferOwnership.
            if (NetView* v = findView(id)) onOwnershipRequest.invoke(*v, requester);
            return;
        }
        case Msg::SOwnerChanged: {
            int id, owner, previous;
            if (n != 3 || !readInt32(f[0], id) || !readInt32(f[1], owner) || !readInt32(f[2], previous)) return bad();
            // Recorded even when no such view is registered yet, so registerSceneView can pick the
            // owner up later.
            if (id > kSceneViewBase) sceneOwners_[id] = owner;
            NetView* v = findView(id);
            if (!v) return;
            v->setControl(owner, owner, owner == localActor_);
            onOwnershipTransferred.invoke(*v, previous);
            return;
        }
        default: return bad();
    }
}

}  // namespace engine::net
