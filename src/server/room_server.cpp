// Message handling of the room server.
//
// The server faces the internet. What a client sends is checked here, in this order, and
// each rule is shown by the test named beside it (tests/net/):
//
//  [x] Fixed-size hello first: exactly 56 bytes with magic, protocol version and application
//      id, checked before any session is allocated; anything else is refused and the peer
//      dropped.                                      HostileTest.HelloTable
//  [x] Packet size: the transport refuses packets over max_packet_bytes (ENet's
//      maximumPacketSize and maximumWaitingData), and the handler refuses them again.
//                                                    HostileTest.OversizePacketsAreRefused
//  [x] Message rate per peer: a token bucket (messages_per_second, message_burst); packets
//      beyond it are dropped, and a peer that keeps going is dropped.
//                                                    HostileTest.FloodIsCutOffAndOthersCarryOn
//  [x] Peers per address and peers in all (max_peers_per_address, max_peers).
//                                                    HostileTest.PeersPerAddressCap
//  [x] Rooms (max_rooms), players per room (the room's max players).
//                                                    HostileTest.CapsTable, RoomTest.FullClosedAndInvisibleRoomsTable
//  [x] Properties per player and per room, bytes per property, string bytes, name lengths.
//                                                    HostileTest.CapsTable
//  [x] Views per player and per room, resource name length, RPC name length and argument
//      count; stream frame size.                    HostileTest.CapsTable, HostileTest.OversizePacketsAreRefused
//  [x] msgpack limits: depth, array and map entries, string bytes, total size; a message must
//      fill its packet exactly; a malformed packet is a strike, never an assertion.
//                                                    WireTest.DecoderRefusesHostileBytes,
//                                                    HostileTest.MalformedPacketsAreStrikes, net_fuzz_server
//  [x] The sender is stamped by the server on every relayed message: a client cannot speak
//      for another actor, write another player's stream, create room objects unless master,
//      create views outside its own number range, destroy what it does not control, or move
//      ownership unless it controls the view.     HostileTest.SpoofTable
//  [x] Dead peers: ENet timeouts (peer_timeout_ms < 4000) so a peer that goes silent is
//      noticed within the player time to live (the config refuses
//      4000 ms or more).                          RoomTest.DeadClientIsNoticedAndItsObjectsLeaveAfterTtl,
//                                                    ServerConfigTest.LinesTable
//  [x] Bounded memory: every table above is capped, sessions are freed on disconnect, rooms
//      go after their empty-room time to live.    HostileTest.StateStaysBoundedUnderAbuse
#include "server/room_server.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/net/wire.h"

namespace server {

using engine::DisconnectCause;
using engine::NetValue;
using engine::PropertyTable;
using engine::net::Msg;
using engine::net::Writer;
namespace NetError = engine::NetError;

namespace {

// The constructor and destructor pair ENet's global start and stop, so the library stays up from
// the first ensureEnet() call until the process ends.
struct EnetInit {
    EnetInit() { enet_initialize(); }
    ~EnetInit() { enet_deinitialize(); }
};
// A function-local static is built on the first call only, even with several threads, so all
// servers in one process share one initialisation. A server that is constructed but never started
// does not touch ENet.
void ensureEnet() { static EnetInit once; }

std::string addressText(const ENetAddress& a) {
    char buf[64] = {0};
    enet_address_get_host_ip(&a, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(a.port);
}

// Writes the five elements that describe a view but no array header, which the caller must open:
// with 5 in the join snapshot, with 6 in SCreated, where the message type comes first. A field
// added here changes both counts.
void packView(Writer& w, int id, int owner, const std::string& resource, engine::Vec3 pos, engine::Quat rot) {
    w.i(id);
    w.i(owner);
    w.s(resource);
    w.vec3(pos);
    w.quat(rot);
}

}  // namespace

// Opens no socket; that waits for start(). An unreadable log level leaves the logger at its own
// default, and a log file that cannot be opened is reported but does not stop construction.
RoomServer::RoomServer(ServerConfig config) : cfg_(std::move(config)), rng_(std::random_device{}()) {
    LogLevel l;
    if (parseLogLevel(cfg_.logLevel, l)) log_.setLevel(l);
    if (!cfg_.logFile.empty() && !log_.setFile(cfg_.logFile, cfg_.logFileMaxBytes, cfg_.logFileKeep))
        log_.error("cannot open log file " + cfg_.logFile);
}

// With no grace time the goodbyes are still flushed once, but nobody's acknowledgement is awaited.
RoomServer::~RoomServer() { shutdown(0); }

// The steady clock does not jump when the system time is changed, so times to live and rate limits
// keep their length. The values have no calendar meaning; only differences between them count.
std::int64_t RoomServer::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Returns true at once if the server is already listening. On failure host_ stays null and the
// reason is in error, so the caller may try again.
bool RoomServer::start(std::string& error) {
    if (host_) return true;
    if (!validateConfig(cfg_, error)) return false;
    ensureEnet();
    // Only a numeric address is accepted: enet_address_set_host_ip does no name lookup, so a host
    // name ends here with an error instead of a DNS wait.
    ENetAddress addr{};
    if (enet_address_set_host_ip(&addr, cfg_.bind.c_str()) != 0) {
        error = "bind address '" + cfg_.bind + "' is not an IPv4 address";
        return false;
    }
    addr.port = cfg_.port;
    host_ = enet_host_create(&addr, static_cast<size_t>(cfg_.maxPeers), engine::net::kChannelCount, 0, 0);
    if (!host_) {
        error = "cannot listen on " + cfg_.bind + ":" + std::to_string(cfg_.port) + " (port taken?)";
        return false;
    }
    // These limits are fields of the created host, so they can only be set after enet_host_create.
    // They must be in place before the first service call, or early packets would be judged by
    // ENet's defaults. With maxPacketBytes at 4096, the waiting data of a peer is held to 65536
    // bytes.
    host_->maximumPacketSize = static_cast<size_t>(cfg_.maxPacketBytes);
    host_->maximumWaitingData = static_cast<size_t>(cfg_.maxPacketBytes) * 16;
    host_->duplicatePeers = static_cast<size_t>(cfg_.maxPeersPerAddress);
    // The port is read back from the socket because a configured port of 0 lets the system choose
    // one. If reading fails, the configured number is reported instead.
    ENetAddress bound{};
    port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : cfg_.port;
    log_.info("listening on " + cfg_.bind + ":" + std::to_string(port_) + " (app " + cfg_.appId + ", protocol " +
              std::to_string(engine::net::kProtocolVersion) + ")");
    // Starts the minute of the statistics line here. The steady clock may already stand far from
    // zero, and the first timer pass would otherwise log at once.
    lastStatsMs_ = nowMs();
    return true;
}

// Says goodbye to the peers, waits up to graceMs for them to acknowledge, then drops all state.
// Calling it again, or before start(), does nothing because host_ is null.
void RoomServer::shutdown(int graceMs) {
    if (!host_) return;
    for (auto& [peer, s] : sessions_)
        if (peer && s->peer) enet_peer_disconnect(peer, static_cast<enet_uint32>(DisconnectCause::ServerShutdown));
    // Peers that are connected but have not sent their hello have no entry in sessions_, so the
    // loop above misses them. Their empty data pointer is what tells them apart.
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* p = &host_->peers[i];
        if (p->state == ENET_PEER_STATE_CONNECTED && !p->data)
            enet_peer_disconnect(p, static_cast<enet_uint32>(DisconnectCause::ServerShutdown));
    }
    // Sends the queued goodbyes now; with graceMs at 0 the loop below never runs, and they would
    // otherwise stay in the queue.
    enet_host_flush(host_);
    auto until = nowMs() + graceMs;
    ENetEvent ev;
    // Ends early once the last session has gone. Packets that still arrive are freed unread.
    // Sessions are erased here while players in rooms_ may still point at them, so nothing in this
    // loop may look into a room.
    while (nowMs() < until && !sessions_.empty()) {
        int r = enet_host_service(host_, &ev, 10);
        if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        if (r > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT) sessions_.erase(ev.peer);
    }
    rooms_.clear();
    sessions_.clear();
    enet_host_destroy(host_);
    // A null host_ is the mark of a stopped server: step() returns at once, and start() would
    // build a new host.
    host_ = nullptr;
    log_.info("server stopped: " + std::to_string(stats_.messages) + " messages, " +
              std::to_string(stats_.streamRelayed) + " stream frames relayed");
}

// One turn of the server: waits up to timeoutMs for network events, handles them, runs the timers
// when due and sends what was queued. Everything happens on the calling thread, and a stopped
// server returns at once.
void RoomServer::step(int timeoutMs) {
    if (!host_) return;
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, static_cast<enet_uint32>(std::max(0, timeoutMs)));
    // Read after the wait, so the time spent waiting counts toward token refills. All packets
    // handled in this step share this one reading.
    now_ = nowMs();
    // Bounded per step, so timers run even under a flood.
    for (int n = 0; r > 0 && n < 8192; ++n) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: onConnect(ev.peer); break;
            case ENET_EVENT_TYPE_DISCONNECT: onDisconnect(ev.peer); break;
            case ENET_EVENT_TYPE_RECEIVE:
                // The packet belongs to the server once ENet hands it over, and it is destroyed
                // right after this call. Handlers must copy whatever they want to keep from its
                // bytes.
                handlePacket(ev.peer, ev.channelID, ev.packet->data, ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                break;
            default: break;
        }
        // Stops if handling the event closed the host, as the next call would use a null pointer.
        if (!host_) return;
        r = enet_host_check_events(host_, &ev);
    }
    // Times to live are whole milliseconds of thousands; checking them every 20 ms is plenty.
    if (now_ - lastTimersMs_ >= 20) {
        lastTimersMs_ = now_;
        runTimers();
    }
    // Replies queued during this step leave now instead of waiting for the next service call.
    enet_host_flush(host_);
}

// ---- connections ------------------------------------------------------------------------------

void RoomServer::onConnect(ENetPeer* peer) {
    // ENet reuses its peer slots. handlePacket reads an empty data pointer as "no hello yet", so a
    // leftover pointer would make a new connection pass for an old session.
    peer->data = nullptr;
    // The count includes the new peer itself and compares the host address without the port. With
    // a cap of 4, the fourth connection gives 4 and passes; the fifth gives 5 and is refused.
    int sameAddress = 0;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* p = &host_->peers[i];
        if (p->state != ENET_PEER_STATE_DISCONNECTED && p->address.host == peer->address.host) ++sameAddress;
    }
    if (sameAddress > cfg_.maxPeersPerAddress) {
        ++stats_.refusedConnections;
        log_.warn("refused " + addressText(peer->address) + ": too many connections from its address");
        // disconnect_now resets the peer slot at once and raises no later disconnect event, so
        // there is nothing left to clean up for it.
        enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectCause::Rejected));
        return;
    }
    // The 0 keeps ENet's default retry limit; the other two are the shortest and longest time a
    // reliable command may stay unanswered. With peerTimeoutMs at 3000 they are 1500 and 3000, and
    // the ping below comes every 500 ms. Those pings matter because ENet notices a dead peer only
    // by a missing acknowledgement, which a quiet connection would not wait for.
    enet_peer_timeout(peer, 0, static_cast<enet_uint32>(cfg_.peerTimeoutMs / 2),
                      static_cast<enet_uint32>(cfg_.peerTimeoutMs));
    enet_peer_ping_interval(peer, static_cast<enet_uint32>(std::max(100, cfg_.peerTimeoutMs / 6)));
    log_.debug("connection from " + addressText(peer->address));
}

// Ends a session, both for a real disconnect event and from kick(). After a kick the transport's
// own event finds no session and returns, as it does for peers that never completed the hello. The
// session is freed here, so callers must not use it afterwards.
void RoomServer::onDisconnect(ENetPeer* peer) {
    auto it = sessions_.find(peer);
    if (it == sessions_.end()) return;
    Session& s = *it->second;
    log_.info("'" + s.nick + "' disconnected");
    if (s.room) {
        Room& r = *s.room;
        auto p = r.players.find(s.actor);
        if (p != r.players.end()) {
            // With a player time to live the place, its properties and its views are kept for a
            // rejoin by token. With 0 the player leaves for good at once.
            if (r.playerTtlMs > 0) makeInactive(r, p->second);
            else removePlayer(r, s.actor);
        }
        s.room = nullptr;
    }
    // The peer's raw pointer is cleared before the erase frees the session; a packet still to come
    // from this peer then goes to handleHello instead of to freed memory.
    peer->data = nullptr;
    sessions_.erase(it);
}

// Frees the session on both paths, so s is gone when this returns. The log line and the copy of
// the peer pointer come first for that reason.
void RoomServer::kick(Session& s, DisconnectCause cause, const char* why) {
    ++stats_.kicked;
    log_.warn("dropping '" + s.nick + "': " + why);
    ENetPeer* peer = s.peer;
    // Detached peers are zero-filled and therefore have no channels; they fail this test and are
    // searched for below, and ENet is not asked to disconnect them.
    if (peer && peer->state != ENET_PEER_STATE_DISCONNECTED && peer->channelCount > 0) {
        // The session ends now; the transport's goodbye follows.
        onDisconnect(peer);
        // disconnect_later lets messages already queued for the peer, such as a refusal, go out
        // before the goodbye.
        enet_peer_disconnect_later(peer, static_cast<enet_uint32>(cause));
        return;
    }
    // A detached session (fuzz target): forget it the same way.
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
        if (it->second.get() == &s) {
            onDisconnect(it->first);
            return;
        }
}

// Makes a session with no network behind it, already past the hello and with a full bucket. The
// returned pointer stays owned by detachedPeers_. All zeros is ENet's disconnected state, so
// enet_peer_send refuses such a peer before it follows the null host pointer, and sendTo frees the
// packet.
ENetPeer* RoomServer::addDetachedSession(const std::string& nick) {
    auto fake = std::make_unique<ENetPeer>();
    std::memset(fake.get(), 0, sizeof(ENetPeer));
    ENetPeer* p = fake.get();
    detachedPeers_.push_back(std::move(fake));
    auto s = std::make_unique<Session>();
    s->peer = p;
    s->hello = true;
    s->appVersion = "1";
    s->nick = nick;
    s->tokens = cfg_.messageBurst;
    s->refillMs = nowMs();
    p->data = s.get();
    sessions_[p] = std::move(s);
    return p;
}

// ---- packets ----------------------------------------------------------------------------------

void RoomServer::handlePacket(ENetPeer* peer, std::uint8_t channel, const std::uint8_t* data, std::size_t size) {
    if (!host_) now_ = nowMs();  // fed by hand (fuzz target): no step sets the clock
    // A session hangs on its peer once the hello is through; it is cleared before the session goes.
    if (!peer->data) {
        handleHello(peer, data, size);
        return;
    }
    Session& s = *static_cast<Session*>(peer->data);
    // The rate comes before size and content, so malformed packets cost tokens too. After a
    // refusal the session may already have been freed by a kick, hence the immediate return; the
    // same holds after each strike() below.
    if (!allowMessage(s)) return;
    // The zero test must come before the first byte is read on the next step.
    if (size == 0 || size > static_cast<std::size_t>(cfg_.maxPacketBytes)) {
        strike(s, "packet size");
        return;
    }
    // The first byte separates the two formats: stream frames have a fixed binary layout and skip
    // msgpack decoding, everything else must decode.
    if (data[0] == engine::net::kStreamTag) {
        if (channel != engine::net::kStreamChannel) {
            strike(s, "stream frame on the reliable channel");
            return;
        }
        handleStream(s, data, size);
        return;
    }
    // One set of limits for the whole message, so each takes the larger of the needs of different
    // message types; handleMessage then applies the tighter limit of each field. For arrays,
    // maxRpcArgs of 4 gives 16 entries and 32 gives 40, which leaves room for a message's own
    // fields even when few arguments are allowed.
    engine::net::DecodeLimits lim;
    lim.maxBytes = static_cast<std::size_t>(cfg_.maxPacketBytes);
    lim.maxDepth = static_cast<std::size_t>(cfg_.maxDepth);
    lim.maxArray = static_cast<std::size_t>(std::max(cfg_.maxRpcArgs, 8) + 8);
    lim.maxMap = static_cast<std::size_t>(std::max(cfg_.maxPropertiesPerPlayer, cfg_.maxRoomProperties));
    lim.maxString = static_cast<std::size_t>(std::max({cfg_.maxStringBytes, cfg_.maxNameLength, cfg_.maxResourceLength}));
    engine::net::Decoded d;
    if (!engine::net::decode(data, size, lim, d)) {
        ++stats_.malformed;
        strike(s, "malformed message");
        return;
    }
    handleMessage(s, d);
}

void RoomServer::handleHello(ENetPeer* peer, const std::uint8_t* data, std::size_t size) {
    // Packets that follow a refusal or a drop are ignored quietly.
    if (peer->channelCount && peer->state != ENET_PEER_STATE_CONNECTED) return;
    // An unreadable hello gives an empty result, so h is tested before its fields. The peer gets
    // no hint which of the tests failed.
    auto h = engine::net::decodeHello(data, size);
    DisconnectCause cause = DisconnectCause::Rejected;
    if (!h || h->protocol != engine::net::kProtocolVersion || h->appId != cfg_.appId) {
        ++stats_.rejectedHellos;
        log_.warn("refused " + (peer->channelCount ? addressText(peer->address) : std::string("peer")) +
                  ": bad hello");
        if (peer->channelCount) enet_peer_disconnect_later(peer, static_cast<enet_uint32>(cause));
        return;
    }
    auto s = std::make_unique<Session>();
    s->peer = peer;
    s->hello = true;
    s->appVersion = h->appVersion;
    s->nick = "Player";
    s->tokens = cfg_.messageBurst;
    s->refillMs = nowMs();
    // The peer holds a plain pointer while sessions_ owns the object. Moving the unique_ptr into
    // the map does not move the session, so both this pointer and ref stay valid.
    peer->data = s.get();
    Session& ref = *s;
    sessions_[peer] = std::move(s);
    Writer w;
    w.array(2);
    w.type(Msg::SWelcome);
    w.i(cfg_.sendRate);
    sendTo(ref, w.data(), w.size());
}

// Takes one token per message and refills by elapsed time, up to messageBurst. At 100 messages per
// second, 50 ms bring 5 tokens; fractions are kept, so short steps lose nothing. False means the
// message is refused and s may have been freed.
bool RoomServer::allowMessage(Session& s) {
    std::int64_t now = now_;
    double add = static_cast<double>(now - s.refillMs) * cfg_.messagesPerSecond / 1000.0;
    // A fresh session stamps refillMs with the current time, which can be later than the step's
    // now_. With now_ at 1000 and refillMs at 1002 the sum is negative, and this test keeps it
    // from taking tokens away.
    if (add > 0) {
        s.tokens = std::min<double>(cfg_.messageBurst, s.tokens + add);
        s.refillMs = now;
    }
    if (s.tokens < 1.0) {
        ++stats_.dropped;
        strike(s, "message rate");
        return false;
    }
    s.tokens -= 1.0;
    return true;
}

// Counts offences in windows of one second that start with the first strike after the last window
// ran out. With a limit of 20 the 21st strike in a window kicks. That frees the session, so
// callers must return without touching s again.
void RoomServer::strike(Session& s, const char* why) {
    std::int64_t now = now_;
    if (now - s.strikeWindowMs >= 1000) {
        s.strikeWindowMs = now;
        s.strikes = 0;
    }
    log_.debug("'" + s.nick + "': " + why);
    if (++s.strikes > cfg_.maxStrikesPerSecond) kick(s, DisconnectCause::Kicked, why);
}

void RoomServer::handleStream(Session& s, const std::uint8_t* data, std::size_t size) {
    using namespace engine::net;
    // A frame needs its header and at least one byte of payload. The room is tested here as well,
    // because the view lookup below needs one.
    if (size < kStreamUpHeader + 1 || size > static_cast<std::size_t>(cfg_.maxStreamBytes) || !s.room) {
        strike(s, "stream frame");
        return;
    }
    Room& r = *s.room;
    int viewId = static_cast<int>(getU32(data + 1));
    // An unknown view gives -1, which is no player's actor number, so one comparison covers both a
    // missing view and someone else's.
    if (controllerOf(r, viewId) != s.actor) {
        ++stats_.dropped;
        strike(s, "stream of a view it does not control");
        return;
    }
    // The outgoing frame is two bytes longer because the actor number goes in between view id and
    // payload: a frame of 25 bytes leaves as 27. The number comes from the session, not from the
    // client. Flags of 0 make it unreliable but sequenced, so a frame overtaken by a newer one is
    // discarded, not sent again.
    ENetPacket* out = enet_packet_create(nullptr, size + 2, 0);
    out->data[0] = kStreamTag;
    std::memcpy(out->data + 1, data + 1, 4);
    putU16(out->data + 5, static_cast<std::uint16_t>(s.actor));
    std::memcpy(out->data + kStreamDownHeader, data + kStreamUpHeader, size - kStreamUpHeader);
    for (auto& [actor, p] : r.players)
        if (actor != s.actor && p.session && p.session->peer) sendPacket(p.session->peer, kStreamChannel, out);
    // All receivers share one packet, and ENet counts a reference for each queue it sits in and
    // frees it after the last. If nobody took it, as in a room with one player, it is still ours
    // to free.
    if (out->referenceCount == 0) enet_packet_destroy(out);
    ++stats_.streamRelayed;
}

// ---- sending ----------------------------------------------------------------------------------

// The transport's packet cap guards what clients send; what the server sends (a room's
// snapshot, a relayed update with its sender stamp) may be larger, so the cap is lifted for the
// send call only. Nothing is received during it: receiving happens in step() alone.
int RoomServer::sendPacket(ENetPeer* peer, std::uint8_t channel, ENetPacket* p) {
    if (!host_ || p->dataLength <= host_->maximumPacketSize) return enet_peer_send(peer, channel, p);
    // The cap must be put back on success and failure alike, so nothing may return between these
    // lines. A negative result means the packet was not queued and its ownership stays with the
    // caller.
    std::size_t cap = host_->maximumPacketSize;
    host_->maximumPacketSize = p->dataLength;
    int rc = enet_peer_send(peer, channel, p);
    host_->maximumPacketSize = cap;
    return rc;
}

void RoomServer::sendTo(Session& s, const char* data, std::size_t size) {
    if (!s.peer) return;
    ENetPacket* p = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    // Freed here only if the send failed and no queue holds a reference; otherwise ENet frees it
    // after delivery.
    if (sendPacket(s.peer, engine::net::kReliableChannel, p) < 0 && p->referenceCount == 0) enet_packet_destroy(p);
}

// Queues one shared packet for the active players of the room; inactive ones have no session and
// are passed over. Callers give 0 as exceptActor to leave nobody out.
void RoomServer::sendToRoom(Room& r, const char* data, std::size_t size, int exceptActor) {
    ENetPacket* p = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    for (auto& [actor, pl] : r.players)
        if (actor != exceptActor && pl.session && pl.session->peer)
            sendPacket(pl.session->peer, engine::net::kReliableChannel, p);
    if (p->referenceCount == 0) enet_packet_destroy(p);
}

// Answers a well-formed request that cannot be granted. It counts as dropped but is no strike, so
// a lost race for a room name does not bring a player nearer to a kick. The session is still alive
// afterwards. The op sent back is the number of the request's message type.
void RoomServer::fail(Session& s, int op, int code, const std::string& message) {
    ++stats_.dropped;
    if (log_.enabled(LogLevel::Debug))
        log_.debug("refused request " + std::to_string(op) + " of '" + s.nick + "': " + std::to_string(code) + " " + message);
    Writer w;
    w.array(4);
    w.type(Msg::SFailed);
    w.i(op);
    w.i(code);
    w.s(message);
    sendTo(s, w.data(), w.size());
}

// ---- rooms ------------------------------------------------------------------------------------

int RoomServer::controllerOf(const Room& r, int viewId) const {
    // Scene views live above kSceneViewBase and need no entry: without one, or with owner 0, the
    // master controls them. Other views must exist, or the result is -1. They too fall to the
    // master while their owner is 0.
    if (viewId > engine::kSceneViewBase) {
        auto it = r.sceneOwners.find(viewId);
        int owner = it == r.sceneOwners.end() ? 0 : it->second;
        return owner ? owner : r.master;
    }
    auto it = r.views.find(viewId);
    if (it == r.views.end()) return -1;
    return it->second.owner ? it->second.owner : r.master;
}

// Ids are split into ranges so that clients can number new views without asking. If
// kActorViewRange were 1000, room objects would have 1 to 999, for the master alone, and actor 2
// would have 2001 to 2999. An id already in use is refused for everyone.
bool RoomServer::validViewFor(const Room& r, int actor, int viewId, bool roomObject) const {
    if (r.views.count(viewId)) return false;
    if (roomObject) return viewId >= 1 && viewId < engine::kActorViewRange && actor == r.master;
    return viewId > actor * engine::kActorViewRange && viewId < (actor + 1) * engine::kActorViewRange;
}

// Registers an empty room and returns a pointer to it, owned by rooms_; the caller must then let
// the creator join. On null, code holds the reason and nothing was changed.
RoomServer::Room* RoomServer::createRoom(Session& s, const std::string& name, const engine::RoomOptions& o, int& code) {
    if (static_cast<int>(rooms_.size()) >= cfg_.maxRooms) {
        code = NetError::ServerFull;
        return nullptr;
    }
    std::string n = name;
    if (n.empty()) {
        // The counter keeps names apart, and the loop tries again in case a client has already
        // chosen the very name that came out.
        do n = "room-" + std::to_string(++roomCounter_) + "-" + std::to_string(rng_() % 100000);
        while (rooms_.count(n));
    } else if (rooms_.count(n)) {
        code = NetError::NameTaken;
        return nullptr;
    }
    auto r = std::make_unique<Room>();
    r->name = n;
    // The application version is part of the lobby key, so clients of different versions do not
    // meet, even in lobbies of the same name. CJoinRoom and CJoinRandom build the same form and
    // must change with it.
    r->lobby = s.appVersion + "/" + s.lobby;
    r->visible = o.isVisible;
    r->open = o.isOpen;
    // 0 asks for the server's own cap, and a larger wish is cut down to it: with a cap of 20, both
    // 0 and 50 give 20. The times to live below are clamped in the same spirit.
    r->maxPlayers = o.maxPlayers == 0 ? cfg_.maxPlayersPerRoom : std::min<int>(o.maxPlayers, cfg_.maxPlayersPerRoom);
    r->playerTtlMs = std::clamp(o.playerTtlMs, 0, cfg_.playerTtlCapMs);
    r->emptyTtlMs = std::clamp(o.emptyRoomTtlMs, 0, cfg_.emptyRoomTtlCapMs);
    Room* raw = r.get();
    rooms_[n] = std::move(r);
    log_.info("room '" + n + "' created by '" + s.nick + "'");
    return raw;
}

// Seats a session in the room, sends it the full state and tells the others. A rejoinActor of 0
// means a new player; any other value must be an existing, inactive player, as at() throws for an
// unknown one. The caller has already checked that the room may be entered.
void RoomServer::joinRoom(Session& s, Room& r, bool created, int rejoinActor) {
    Player* p;
    bool rejoin = rejoinActor != 0;
    if (rejoin) {
        p = &r.players.at(rejoinActor);
    } else {
        int actor = r.nextActor++;
        p = &r.players[actor];
        p->actor = actor;
        // The last bit is forced to 1 because a token of 0 means "no token" in CJoinRoom; a random
        // 8 becomes 2, then 3. The shift clears the top bits so that the value stays positive when
        // sent as a signed number.
        p->token = (rng_() >> 2) | 1;
    }
    // Player and session are linked before the snapshot is written, so the joiner finds itself in
    // the player list, marked as active.
    p->session = &s;
    p->nick = s.nick;
    s.room = &r;
    s.actor = p->actor;
    s.inLobby = false;
    s.lastRoom = r.name;
    s.lastToken = p->token;
    // -1 stops the empty-room clock. A master is chosen only if there is none, so a returning
    // player does not take the role back from whoever got it in the meantime.
    r.emptySinceMs = -1;
    if (r.master == 0) r.master = p->actor;

    // The joiner's snapshot: property tables first, then the room's objects.
    Writer w;
    // The count covers the type and the fourteen elements that follow, with each table, list and
    // map as one element. It must match what is written below, or the client cannot read the
    // message.
    w.array(15);
    w.type(Msg::SJoinedRoom);
    w.b(created);
    w.s(r.name);
    w.i(p->actor);
    w.i(static_cast<std::int64_t>(p->token));
    w.i(r.master);
    w.b(r.open);
    w.b(r.visible);
    w.i(r.maxPlayers);
    w.i(r.playerTtlMs);
    w.i(r.emptyTtlMs);
    w.table(r.props);
    w.array(static_cast<std::uint32_t>(r.players.size()));
    for (auto& [a, pl] : r.players) {
        w.array(4);
        w.i(a);
        w.s(pl.nick);
        w.b(pl.session == nullptr);
        w.table(pl.props);
    }
    w.array(static_cast<std::uint32_t>(r.views.size()));
    for (auto& [id, v] : r.views) {
        w.array(5);
        packView(w, id, v.owner, v.resource, v.pos, v.rot);
    }
    // Scene views have no resource or position here; the snapshot only says who owns them, as
    // pairs of id and owner.
    w.pk().pack_map(static_cast<std::uint32_t>(r.sceneOwners.size()));
    for (auto& [id, owner] : r.sceneOwners) {
        w.i(id);
        w.i(owner);
    }
    sendTo(s, w.data(), w.size());

    // A rejoin is announced as a change of activity, since the others still hold this player with
    // its views and properties. A new player comes with nick and properties instead.
    Writer o;
    if (rejoin) {
        o.array(4);
        o.type(Msg::SPlayerActive);
        o.i(p->actor);
        o.b(false);
        o.i(r.master);
    } else {
        o.array(4);
        o.type(Msg::SPlayerJoined);
        o.i(p->actor);
        o.s(p->nick);
        o.table(p->props);
    }
    sendToRoom(r, o.data(), o.size(), p->actor);
    log_.info("'" + s.nick + "' " + (rejoin ? "rejoined" : "joined") + " room '" + r.name + "' as actor " +
              std::to_string(p->actor));
}

// Gives the role to the first player in table order who has a session, or sets 0 if none has. The
// leaving player must be erased or have its session cleared beforehand, or it could be chosen
// again.
void RoomServer::pickMaster(Room& r) {
    int m = 0;
    for (auto& [a, p] : r.players)
        if (p.session) {
            m = a;
            break;
        }
    r.master = m;
}

// Keeps the player's place but takes away its connection. Its views and properties stay, and
// runTimers removes it when its time is up. The session is cleared first so that neither
// pickMaster nor the check for active players counts it.
void RoomServer::makeInactive(Room& r, Player& p) {
    p.session = nullptr;
    p.inactiveSinceMs = nowMs();
    if (r.master == p.actor) pickMaster(r);
    Writer w;
    w.array(4);
    w.type(Msg::SPlayerActive);
    w.i(p.actor);
    w.b(true);
    w.i(r.master);
    sendToRoom(r, w.data(), w.size(), p.actor);
    bool anyActive = std::any_of(r.players.begin(), r.players.end(), [](auto& e) { return e.second.session; });
    if (!anyActive) r.emptySinceMs = nowMs();
}

// Removes a player for good, together with its views, and hands its scene views back to the master
// by setting their owner to 0. An unknown actor is ignored. The caller's iterators and references
// to this player are invalid afterwards.
void RoomServer::removePlayer(Room& r, int actor) {
    auto it = r.players.find(actor);
    if (it == r.players.end()) return;
    if (it->second.session) it->second.session->room = nullptr;
    r.players.erase(it);
    // What counts is the current owner, not the id range, so a view this player had handed to
    // someone else stays in the room.
    for (auto v = r.views.begin(); v != r.views.end();) v = v->second.owner == actor ? r.views.erase(v) : std::next(v);
    for (auto& [id, owner] : r.sceneOwners)
        if (owner == actor) owner = 0;
    if (r.master == actor) pickMaster(r);
    Writer w;
    w.array(3);
    w.type(Msg::SPlayerLeft);
    w.i(actor);
    w.i(r.master);
    sendToRoom(r, w.data(), w.size(), actor);
    bool anyActive = std::any_of(r.players.begin(), r.players.end(), [](auto& e) { return e.second.session; });
    // A running empty-room clock is left alone. If the last active player left at 1000 and an
    // inactive one expires at 4000, the room's time still counts from 1000.
    if (!anyActive && r.emptySinceMs < 0) r.emptySinceMs = nowMs();
}

// Leaves the room but keeps the session connected, so the client may join another. Coming back
// only works if the room grants a player time to live; otherwise the wish is ignored and the
// player is removed.
void RoomServer::leaveRoom(Session& s, bool willComeBack) {
    if (!s.room) return;
    Room& r = *s.room;
    auto it = r.players.find(s.actor);
    s.room = nullptr;
    if (it != r.players.end()) {
        if (willComeBack && r.playerTtlMs > 0) makeInactive(r, it->second);
        else removePlayer(r, s.actor);
    }
    // Cleared last, because the removal above still needs the actor number.
    s.actor = 0;
    Writer w;
    w.array(1);
    w.type(Msg::SLeftRoom);
    sendTo(s, w.data(), w.size());
}

// Cuts the links from sessions to the room so that none points at freed memory. It does not delete
// the room: the caller erases it from rooms_ right afterwards.
void RoomServer::closeRoom(Room& r) {
    for (auto& [a, p] : r.players)
        if (p.session) p.session->room = nullptr;
    log_.info("room '" + r.name + "' closed");
}

void RoomServer::runTimers() {
    std::int64_t now = nowMs();
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        Room& r = *it->second;
        // Expired actors are collected first, because removePlayer erases from the very table this
        // loop walks.
        std::vector<int> expired;
        for (auto& [a, p] : r.players)
            if (!p.session && now - p.inactiveSinceMs >= r.playerTtlMs) expired.push_back(a);
        for (int a : expired) removePlayer(r, a);
        // Inactive players do not keep a room alive: with an empty-room time of 0 it goes on the
        // next pass after the last active player left, even if a player time to live of 3000 ms is
        // still running.
        if (r.emptySinceMs >= 0 && now - r.emptySinceMs >= r.emptyTtlMs) {
            closeRoom(r);
            it = rooms_.erase(it);
        } else {
            ++it;
        }
    }
    if (now - lastStatsMs_ >= 60000) {
        lastStatsMs_ = now;
        log_.info(std::to_string(sessions_.size()) + " sessions, " + std::to_string(rooms_.size()) + " rooms, " +
                  std::to_string(stats_.messages) + " messages, " + std::to_string(stats_.dropped) + " dropped");
    }
}

// ---- messages ---------------------------------------------------------------------------------

void RoomServer::handleMessage(Session& s, const engine::net::Decoded& d) {
    using namespace engine::net;
    Msg type;
    // f points into the decoded message and is valid only as long as d lives. n counts the fields
    // after the type, so f[0] is the first real field and a message with no fields has n at 0.
    const msgpack::object* f;
    std::uint32_t n;
    if (!readHeader(d.root(), type, f, n)) {
        ++stats_.malformed;
        strike(s, "message without a type");
        return;
    }
    ++stats_.messages;
    const std::size_t maxName = static_cast<std::size_t>(cfg_.maxNameLength);
    const std::size_t maxStr = static_cast<std::size_t>(cfg_.maxStringBytes);
    // May free the session through the strike, so each use returns from the handler at once.
    auto bad = [&] {
        ++stats_.malformed;
        strike(s, "malformed fields");
    };
    const int op = static_cast<int>(type);

    switch (type) {
        case Msg::CNick: {
            std::string nick;
            if (n != 1 || !readString(f[0], nick, maxName)) return bad();
            // The nick belongs to the session and is kept across rooms; inside a room the player's
            // copy is updated too, since snapshots and the name kept during absence come from
            // there.
            s.nick = nick;
            if (s.room) {
                auto p = s.room->players.find(s.actor);
                if (p != s.room->players.end()) p->second.nick = nick;
                Writer w;
                w.array(3);
                w.type(Msg::SNick);
                w.i(s.actor);
                w.s(nick);
                sendToRoom(*s.room, w.data(), w.size(), s.actor);
            }
            return;
        }
        case Msg::CJoinLobby: {
            std::string name;
            if (n != 1 || !readString(f[0], name, maxName)) return bad();
            if (s.room) return fail(s, op, NetError::NotAllowed, "in a room");
            s.lobby = name;
            s.inLobby = true;
            Writer w;
            w.array(2);
            w.type(Msg::SJoinedLobby);
            w.s(name);
            sendTo(s, w.data(), w.size());
            return;
        }
        case Msg::CLeaveLobby: {
            if (!s.inLobby) return fail(s, op, NetError::NotAllowed, "not in a lobby");
            // Only the flag changes. The lobby name stays in the session, so rooms created later
            // are still filed under it.
            s.inLobby = false;
            Writer w;
            w.array(1);
            w.type(Msg::SLeftLobby);
            sendTo(s, w.data(), w.size());
            return;
        }
        case Msg::CCreateRoom: {
            std::string name;
            engine::RoomOptions o;
            int maxPlayers;
            if (n != 6 || !readString(f[0], name, maxName) || !readBool(f[1], o.isVisible) || !readBool(f[2], o.isOpen) ||
                !readInt32(f[3], maxPlayers) || !readInt32(f[4], o.playerTtlMs) || !readInt32(f[5], o.emptyRoomTtlMs))
                return bad();
            if (s.room) return fail(s, op, NetError::NotAllowed, "already in a room");
            // The upper bound protects the cast below to eight bits: 256 would wrap to 0, which
            // createRoom takes as a request for the server's cap.
            if (maxPlayers < 0 || maxPlayers > 255 || o.playerTtlMs < 0 || o.emptyRoomTtlMs < 0)
                return fail(s, op, NetError::BadRequest, "room options out of range");
            o.maxPlayers = static_cast<std::uint8_t>(maxPlayers);
            // createRoom fills this in only when it returns null, with either ServerFull or
            // NameTaken, so the text below needs to tell just these two apart.
            int code = 0;
            Room* r = createRoom(s, name, o, code);
            if (!r) return fail(s, op, code, code == NetError::ServerFull ? "no more rooms on this server" : "name taken");
            joinRoom(s, *r, true, 0);
            return;
        }
        case Msg::CJoinRoom: {
            std::string name;
            std::int64_t token;
            if (n != 2 || !readString(f[0], name, maxName) || !readInt(f[1], token)) return bad();
            if (s.room) return fail(s, op, NetError::NotAllowed, "already in a room");
            auto it = rooms_.find(name);
            if (it == rooms_.end()) return fail(s, op, NetError::RoomDoesNotExist, "room does not exist");
            Room& r = *it->second;
            // Only the version part has to match, so a room can be joined by name from another
            // lobby, and also when it is invisible. The slash is part of the comparison; without
            // it version "1.2" would also match "1.20/". The answer is the same as for a room that
            // does not exist.
            if (r.lobby.compare(0, s.appVersion.size() + 1, s.appVersion + "/") != 0)
                return fail(s, op, NetError::RoomDoesNotExist, "room does not exist");
            // A token asks for a kept place, and this comes before the closed and full tests so
            // that a player can return to a room that shut in the meantime. Only inactive players
            // match, so a place in use cannot be taken over. An unknown token fails and does not
            // turn into a normal join.
            if (token != 0) {
                for (auto& [a, p] : r.players)
                    if (!p.session && p.token == static_cast<std::uint64_t>(token)) return joinRoom(s, r, false, a);
                return fail(s, op, NetError::RoomDoesNotExist, "no place kept for this player");
            }
            if (!r.open) return fail(s, op, NetError::RoomClosed, "room is closed");
            if (r.playerCountFull()) return fail(s, op, NetError::RoomFull, "room is full");
            joinRoom(s, r, false, 0);
            return;
        }
        case Msg::CJoinRandom: {
            if (n != 0) return bad();
            if (s.room) return fail(s, op, NetError::NotAllowed, "already in a room");
            std::string lobby = s.appVersion + "/" + s.lobby;
            // Takes the first match in table order. A master of 0 means nobody is active, so rooms
            // that are only waiting out their empty time are passed over.
            for (auto& [name, r] : rooms_)
                if (r->lobby == lobby && r->open && r->visible && !r->playerCountFull() && r->master != 0)
                    return joinRoom(s, *r, false, 0);
            return fail(s, op, NetError::NoRandomRoom, "no room to join");
        }
        case Msg::CLeaveRoom: {
            bool comeBack;
            if (n != 1 || !readBool(f[0], comeBack)) return bad();
            if (!s.room) return fail(s, op, NetError::NotAllowed, "not in a room");
            leaveRoom(s, comeBack);
            return;
        }
        default: break;
    }

    // Everything below happens inside a room.
    if (!s.room) return fail(s, op, NetError::NotAllowed, "not in a room");
    Room& r = *s.room;
    // Leaves the sender out, so a client gets no echo of its own change.
    auto relay = [&](Writer& w) { sendToRoom(r, w.data(), w.size(), s.actor); };
    auto applyTable = [&](PropertyTable& target, const PropertyTable& changes, int maxKeys) -> bool {
        // The changes are tried on a copy, so a refused message leaves the table as it was. The
        // count is tested at the end, which lets one message make room for itself: with a cap of
        // 10 and 10 keys present, removing one and adding one passes, while adding one alone gives
        // 11 and fails.
        PropertyTable next = target;
        for (auto& [k, v] : changes) {
            if (engine::isNone(v)) next.erase(k);
            else if (encodedSize(k, v) > static_cast<std::size_t>(cfg_.maxPropertyBytes)) return false;
            else next[k] = v;
        }
        if (static_cast<int>(next.size()) > maxKeys) return false;
        target = std::move(next);
        return true;
    };

    switch (type) {
        case Msg::CRoomProps: {
            // There is no test for the master: every player in the room may change its properties.
            // What is relayed is the list of changes, removals included, not the resulting table.
            PropertyTable changes;
            if (n != 1 || !readTable(f[0], changes, static_cast<std::size_t>(cfg_.maxRoomProperties), maxName, maxStr))
                return bad();
            if (!applyTable(r.props, changes, cfg_.maxRoomProperties))
                return fail(s, op, NetError::BadRequest, "room properties over the cap");
            Writer w;
            w.array(3);
            w.type(Msg::SRoomProps);
            w.i(s.actor);
            w.table(changes);
            relay(w);
            return;
        }
        case Msg::CPlayerProps: {
            int actor;
            PropertyTable changes;
            if (n != 2 || !readInt32(f[0], actor) ||
                !readTable(f[1], changes, static_cast<std::size_t>(cfg_.maxPropertiesPerPlayer), maxName, maxStr))
                return bad();
            // The target is looked up apart from the sender and may be another player, even an
            // inactive one. That is why the relayed message carries both numbers.
            auto p = r.players.find(actor);
            if (p == r.players.end()) return fail(s, op, NetError::BadRequest, "no such player");
            if (!applyTable(p->second.props, changes, cfg_.maxPropertiesPerPlayer))
                return fail(s, op, NetError::BadRequest, "player properties over the cap");
            Writer w;
            w.array(4);
            w.type(Msg::SPlayerProps);
            w.i(s.actor);
            w.i(actor);
            w.table(changes);
            relay(w);
            return;
        }
        case Msg::CRoomFlags: {
            bool open, visible;
            if (n != 2 || !readBool(f[0], open) || !readBool(f[1], visible)) return bad();
            r.open = open;
            r.visible = visible;
            Writer w;
            w.array(3);
            w.type(Msg::SRoomFlags);
            w.b(open);
            w.b(visible);
            relay(w);
            return;
        }
        case Msg::CCreate: {
            int id;
            std::string resource;
            engine::Vec3 pos;
            engine::Quat rot;
            if (n != 4 || !readInt32(f[0], id) || !readString(f[1], resource, maxStr) || !readVec3(f[2], pos) ||
                !readQuat(f[3], rot))
                return bad();
            // The id alone tells the kind of view: the range below the first actor's belongs to
            // room objects, which get owner 0 and are thereby controlled by whoever is master.
            bool roomObject = id >= 1 && id < engine::kActorViewRange;
            int owned = 0;
            // Counts by current owner, so views received through a transfer count toward a
            // player's cap and views given away do not.
            for (auto& [vid, v] : r.views) owned += (roomObject ? v.owner == 0 : v.owner == s.actor) ? 1 : 0;
            int cap = roomObject ? cfg_.maxRoomViews : cfg_.maxViewsPerPlayer;
            // A resource name that is over its own limit but still within maxStringBytes gets a
            // plain refusal here; beyond that it already failed to read above and was a strike.
            if (resource.empty() || resource.size() > static_cast<std::size_t>(cfg_.maxResourceLength) ||
                !validViewFor(r, s.actor, id, roomObject) || owned >= cap) {
                fail(s, op, NetError::BadRequest, "creation refused");
                Writer w;  // the creator's copy goes again
                w.array(2);
                w.type(Msg::SDestroyed);
                w.i(id);
                // The message makes the client drop the copy it has already made. If the id is in
                // use it is not sent, since it would destroy the existing view on that client
                // instead.
                if (!r.views.count(id)) sendTo(s, w.data(), w.size());
                return;
            }
            View& v = r.views[id];
            v.id = id;
            v.owner = roomObject ? 0 : s.actor;
            v.resource = resource;
            v.pos = pos;
            v.rot = rot;
            Writer w;
            w.array(6);
            w.type(Msg::SCreated);
            packView(w, id, v.owner, resource, pos, rot);
            relay(w);
            return;
        }
        case Msg::CDestroy: {
            int id;
            if (n != 1 || !readInt32(f[0], id)) return bad();
            // Scene views are excluded even for their controller. Room objects can be destroyed by
            // the master while their owner is 0, and an unknown id fails here as well because its
            // controller is -1.
            if (id > engine::kSceneViewBase || controllerOf(r, id) != s.actor)
                return fail(s, op, NetError::NotAllowed, "not the controller of that view");
            r.views.erase(id);
            Writer w;
            w.array(2);
            w.type(Msg::SDestroyed);
            w.i(id);
            relay(w);
            return;
        }
        case Msg::CRpc: {
            int id, target;
            std::string method;
            if (n != 4 || !readInt32(f[0], id) ||
                !readString(f[1], method, static_cast<std::size_t>(cfg_.maxRpcNameLength)) || !readInt32(f[2], target) ||
                f[3].type != msgpack::type::ARRAY || f[3].via.array.size > static_cast<std::uint32_t>(cfg_.maxRpcArgs))
                return bad();
            // The size of the argument array was tested before this, so nothing is read from an
            // oversized list. Either value of target is accepted, and the call is relayed in the
            // same way for both.
            std::vector<NetValue> args;
            if (method.empty() || (target != 0 && target != 1) ||
                !readValues(f[3], args, static_cast<std::size_t>(cfg_.maxRpcArgs), maxStr))
                return bad();
            // Only asks whether the view exists; the caller need not control it. Ids in the scene
            // range pass without an entry.
            if (controllerOf(r, id) < 0) return fail(s, op, NetError::BadRequest, "no such view");
            Writer w;
            w.array(5);
            w.type(Msg::SRpc);
            w.i(s.actor);
            w.i(id);
            w.s(method);
            w.values(args);
            relay(w);
            return;
        }
        // The server does not decide. It passes the wish to the present controller, and ownership
        // moves only when that client sends CTransferOwner.
        case Msg::CRequestOwner: {
            int id;
            if (n != 1 || !readInt32(f[0], id)) return bad();
            if (id > engine::kSceneViewBase && !r.sceneOwners.count(id)) {
                if (static_cast<int>(r.sceneOwners.size()) >= cfg_.maxSceneViews)
                    return fail(s, op, NetError::BadRequest, "too many scene views");
                // An owner of 0 leaves control with the master, so this entry changes nothing
                // about who decides.
                r.sceneOwners[id] = 0;
            }
            int decider = controllerOf(r, id);
            if (decider < 0) return fail(s, op, NetError::BadRequest, "no such view");
            // Asking for a view one already controls needs no answer. A controller that is away
            // cannot answer, so that request ends below without a reply.
            if (decider == s.actor) return;
            auto p = r.players.find(decider);
            if (p == r.players.end() || !p->second.session) return;
            Writer w;
            w.array(3);
            w.type(Msg::SOwnerRequest);
            w.i(id);
            w.i(s.actor);
            sendTo(*p->second.session, w.data(), w.size());
            return;
        }
        // Only the present controller can give a view away, and only to a player with a session,
        // since an inactive one could not drive it.
        case Msg::CTransferOwner: {
            int id, actor;
            if (n != 2 || !readInt32(f[0], id) || !readInt32(f[1], actor)) return bad();
            int controller = controllerOf(r, id);
            if (controller < 0 || controller != s.actor) return fail(s, op, NetError::NotAllowed, "not the controller");
            auto p = r.players.find(actor);
            if (p == r.players.end() || !p->second.session) return fail(s, op, NetError::BadRequest, "no such player");
            int previous;
            if (id > engine::kSceneViewBase) {
                previous = r.sceneOwners[id];
                r.sceneOwners[id] = actor;
            } else {
                // at() cannot throw here: controllerOf found the view above, or the request would
                // have been refused.
                View& v = r.views.at(id);
                previous = v.owner;
                v.owner = actor;
            }
            Writer w;
            w.array(4);
            w.type(Msg::SOwnerChanged);
            w.i(id);
            w.i(actor);
            w.i(previous);
            // Unlike the relayed messages this goes to the sender as well, so the whole room
            // learns of the new owner from the server.
            sendToRoom(r, w.data(), w.size(), 0);
            return;
        }
        default:
            ++stats_.malformed;
            strike(s, "unknown message type");
            return;
    }
}

// ---- queries ----------------------------------------------------------------------------------

int RoomServer::roomPlayerCount(const std::string& room) const {
    // -1 stands for an unknown room, so that 0 can mean a room that exists with no players.
    // Inactive players are counted, because their places are still held.
    auto it = rooms_.find(room);
    return it == rooms_.end() ? -1 : static_cast<int>(it->second->players.size());
}

int RoomServer::roomViewCount(const std::string& room) const {
    auto it = rooms_.find(room);
    return it == rooms_.end() ? -1 : static_cast<int>(it->second->views.size());
}

// An estimate for watching growth, not a measure of the heap: it adds structure sizes, some string
// lengths, encoded property sizes and flat amounts per entry. Two scene owners, for example, add
// 96.
std::size_t RoomServer::stateBytes() const {
    auto tableBytes = [](const PropertyTable& t) {
        std::size_t n = 0;
        for (auto& [k, v] : t) n += engine::net::encodedSize(k, v) + 64;
        return n;
    };
    std::size_t n = sessions_.size() * (sizeof(Session) + 64);
    for (auto& [name, r] : rooms_) {
        n += sizeof(Room) + name.size() + tableBytes(r->props) + r->sceneOwners.size() * 48;
        for (auto& [a, p] : r->players) n += sizeof(Player) + p.nick.size() + tableBytes(p.props);
        for (auto& [id, v] : r->views) n += sizeof(View) + v.resource.size();
    }
    return n;
}

}  // namespace server
