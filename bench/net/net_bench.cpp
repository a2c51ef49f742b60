// bench_net: the room service's figures, all on loopback in one process.
//
//  1. bytes per car state: the stream frame the game sends for one arena car (health, inputs,
//     gears, lights, cambers of four wheels, settings, aids, position, rotation, velocity),
//     beside a quantised encoding of the same values (positions 1 mm, rotation smallest-three
//     10-bit, velocity 1 cm/s, bools as bits, small ints as bytes, other floats as 32 bits).
//  2. CPU per relayed stream message: the room server's thread beside a bare ENet relay of the
//     same bytes with the same fan-out (rooms of 6), in the same run.
//  3. players per server core: rooms of 6 sending the car state at the server's send rate;
//     server thread CPU over wall time.
//
// Usage: bench_net [--seconds S]   (S: length of the players-per-core run, default 4)
#include <enet/enet.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/net_client.h"
#include "engine/net/wire.h"
#include "server/room_server.h"

using namespace engine;
using namespace engine::net;

namespace {

// Reads the CPU clock of the calling thread, so both ends of a measurement must be taken on the
// thread being measured. The difference of two readings counts, and time spent blocked or asleep
// adds nothing to it.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- the car state ----------------------------------------------------------------------------

struct CarState {
    float health = 87.5f;
    float inputs[7] = {0.8f, 0.0f, -0.23f, 0.0f, 0.0f, 0.1f, 0.0f};
    std::int32_t gear = 3, direction = 1;
    bool changingGear = false, semiAutomaticGear = false;
    float fuelInput = 0.8f;
    bool engineRunning = true, lowBeam = true, highBeam = false;
    std::int32_t indicators = 0;
    float cambers[4] = {-1.5f, -1.5f, -0.5f, -0.5f};
    bool extraRearTorque = false;
    std::int32_t wheelType = 2;
    float biasedWheelTorque = 0.5f;
    bool canGoReverseNow = false;
    float torques[5] = {2200.0f, 2500.0f, 800.0f, 7000.0f, 0.15f};
    bool revLimiter = true, exhaustFlame = false, clutchMargin = true;
    float handling[8] = {15.0f, 120.0f, 1000.0f, 1000.0f, 500.0f, 220.0f, 0.37f, 1.2f};
    std::int32_t totalGears = 6;
    float shifting[3] = {0.25f, 0.8f, 0.25f};
    bool nGear = false;
    float launched = 0.0f;
    bool aids[8] = {true, true, false, true, true, false, false, false};
    Vec3 position{152.318f, 2.041f, -88.127f};
    // Close to unit length, with y the largest component by a hair over w (0.7071 against 0.7069),
    // so the quantised encoding drops y.
    Quat rotation{0.0123f, 0.7071f, -0.0101f, 0.7069f};
    Vec3 velocity{12.31f, -0.02f, 21.77f};
};

std::vector<NetValue> streamValues(const CarState& c) {
    // Every field goes in as its own value, array elements one by one, while the position,
    // rotation and velocity are one value each: 58 sendNext calls. A field added to CarState has
    // to be added here and in quantised(), or the two sizes no longer describe the same data.
    NetStream s(true);
    s.sendNext(c.health);
    for (float f : c.inputs) s.sendNext(f);
    s.sendNext(c.gear);
    s.sendNext(c.direction);
    s.sendNext(c.changingGear);
    s.sendNext(c.semiAutomaticGear);
    s.sendNext(c.fuelInput);
    s.sendNext(c.engineRunning);
    s.sendNext(c.lowBeam);
    s.sendNext(c.highBeam);
    s.sendNext(c.indicators);
    for (float f : c.cambers) s.sendNext(f);
    s.sendNext(c.extraRearTorque);
    s.sendNext(c.wheelType);
    s.sendNext(c.biasedWheelTorque);
    s.sendNext(c.canGoReverseNow);
    for (float f : c.torques) s.sendNext(f);
    s.sendNext(c.revLimiter);
    s.sendNext(c.exhaustFlame);
    s.sendNext(c.clutchMargin);
    for (float f : c.handling) s.sendNext(f);
    s.sendNext(c.totalGears);
    for (float f : c.shifting) s.sendNext(f);
    s.sendNext(c.nGear);
    s.sendNext(c.launched);
    for (bool b : c.aids) s.sendNext(b);
    s.sendNext(c.position);
    s.sendNext(c.rotation);
    s.sendNext(c.velocity);
    return s.values();
}

/// The same values, quantised and bit-packed.
std::vector<std::uint8_t> quantised(const CarState& c, int viewId) {
    // Comes to 159 bytes whatever the values: 5 of header, 3 of flags, 5 small ints, 31 floats
    // (124), position 12, rotation 4, velocity 6.
    std::vector<std::uint8_t> out;
    // Keeps the low 8 bits, which lets the wider writers pass their value shifted but unmasked.
    // u16 and u32 put the high byte first.
    auto u8 = [&](std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); };
    auto u16 = [&](std::uint32_t v) { u8(v >> 8); u8(v); };
    auto u32 = [&](std::uint32_t v) { u16(v >> 16); u16(v & 0xffff); };
    // Copies the bit pattern rather than converting the number, so these floats lose no precision.
    auto f32 = [&](float f) { std::uint32_t u; std::memcpy(&u, &f, 4); u32(u); };
    u8('Q');
    u32(static_cast<std::uint32_t>(viewId));
    std::uint32_t bits = 0;
    int nbits = 0;
    // The first flag lands in bit 0. The accumulator holds 32 flags at most; 19 are used (11 here
    // and the 8 aids).
    auto bit = [&](bool b) { bits |= (b ? 1u : 0u) << nbits++; };
    for (bool b : {c.changingGear, c.semiAutomaticGear, c.engineRunning, c.lowBeam, c.highBeam, c.extraRearTorque,
                   c.canGoReverseNow, c.revLimiter, c.exhaustFlame, c.clutchMargin, c.nGear})
        bit(b);
    for (bool b : c.aids) bit(b);
    // Rounds up to whole bytes, (19 + 7) / 8 = 3, and writes the lowest byte first, unlike u16 and
    // u32.
    for (int i = 0; i < (nbits + 7) / 8; ++i) u8(bits >> (8 * i));
    // One byte each holds the values used here (3, 1, 0, 2, 6); anything wider would lose its
    // upper bits.
    for (std::int32_t v : {c.gear, c.direction, c.indicators, c.wheelType, c.totalGears}) u8(static_cast<std::uint32_t>(v));
    f32(c.health);
    for (float f : c.inputs) f32(f);
    f32(c.fuelInput);
    for (float f : c.cambers) f32(f);
    f32(c.biasedWheelTorque);
    for (float f : c.torques) f32(f);
    for (float f : c.handling) f32(f);
    for (float f : c.shifting) f32(f);
    f32(c.launched);
    // Position at 1 mm in 32 bits per axis.
    for (float p : {c.position.x, c.position.y, c.position.z}) u32(static_cast<std::uint32_t>(std::lround(p * 1000.0f)));
    // Rotation: smallest three, 10 bits each, and 2 bits naming the dropped component.
    float q[4] = {c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w};
    // Index of the component with the largest magnitude; on a tie the earlier one stays. A reader
    // can rebuild it from the other three, because the squares of a unit quaternion add up to 1.
    int big = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(q[i]) > std::fabs(q[big])) big = i;
    // q and -q are the same rotation, so flipping all signs makes the dropped component
    // non-negative and its sign need not be sent.
    float sign = q[big] < 0 ? -1.0f : 1.0f;
    std::uint32_t packed = static_cast<std::uint32_t>(big);
    for (int i = 0, k = 0; i < 4; ++i) {
        if (i == big) continue;
        // No component but the largest can exceed 1/sqrt(2) in magnitude, so dividing by that
        // spreads the three kept ones over the full range.
        float v = q[i] * sign / 0.70710678f;  // -1..1
        // Maps -1..1 to 0..1023. For the sample rotation x = 0.0123 becomes 0.0174 and then 520, z
        // = -0.0101 becomes 504, and w = 0.7069 becomes 1023.
        std::uint32_t n = static_cast<std::uint32_t>(std::lround((v * 0.5f + 0.5f) * 1023.0f)) & 0x3ff;
        // k advances only for kept components, so they fill bits 2-11, 12-21 and 22-31 with no gap
        // where the dropped one was.
        packed |= n << (2 + 10 * k++);
    }
    u32(packed);
    // Velocity at 1 cm/s in 16 bits per axis (+-327 m/s).
    for (float v : {c.velocity.x, c.velocity.y, c.velocity.z})
        u16(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 100.0f)) & 0xffff));
    return out;
}

// ---- relays -----------------------------------------------------------------------------------

struct RelayResult {
    // CPU time of the relaying thread alone, over the same window as the count below, so dividing
    // one by the other gives the cost of a message.
    double cpuSeconds = 0;
    std::uint64_t relayed = 0;
};

/// The room server on its own thread; measures that thread's CPU between start and stop.
class ServerThread {
public:
    // Starts the server before the thread exists, so port() is valid once the constructor returns,
    // and a failed start ends the process. The thread captures this, so the object must stay where
    // it is, and finish() must run before it is destroyed: destroying a joinable std::thread
    // terminates the program.
    explicit ServerThread(server::ServerConfig cfg) : srv_(std::move(cfg)) {
        srv_.log().setStderr(false);
        std::string err;
        if (!srv_.start(err)) {
            std::fprintf(stderr, "bench_net: %s\n", err.c_str());
            std::exit(1);
        }
        thread_ = std::thread([this] {
            double cpu0 = 0;
            std::uint64_t relayed0 = 0;
            bool measuring = false;
            while (!stop_) {
                srv_.step(20);
                // The flag is looked at between steps, and measuring latches it so the baseline is
                // taken once. It is taken here, not in beginMeasure(), because the caller's thread
                // would read its own CPU clock.
                if (measure_ && !measuring) {
                    measuring = true;
                    cpu0 = threadCpuSeconds();
                    relayed0 = srv_.stats().streamRelayed;
                }
            }
            // Read before shutdown, which keeps the cost of closing down out of the figure.
            // Without a beginMeasure() the baselines stay 0 and the result covers the thread's
            // whole life.
            result_.cpuSeconds = threadCpuSeconds() - cpu0;
            result_.relayed = srv_.stats().streamRelayed - relayed0;
            srv_.shutdown(0);
        });
    }
    std::uint16_t port() const { return srv_.port(); }
    void beginMeasure() { measure_ = true; }
    // The join makes the thread's last writes to result_ visible here, which is why that member
    // needs no lock. Call it once; a second join would throw.
    RelayResult finish() {
        stop_ = true;
        thread_.join();
        return result_;
    }

private:
    server::RoomServer srv_;
    std::thread thread_;
    // Declared after thread_, yet ready before the thread reads them: thread_ is only assigned in
    // the constructor's body, when all members exist.
    std::atomic<bool> stop_{false}, measure_{false};
    RelayResult result_;
};

/// A bare ENet relay: every packet from a peer goes to every other peer of its group of six,
/// with the same two-byte sender stamp the room server adds, and nothing else.
class BareRelay {
public:
    BareRelay() {
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        // Port 0 lets the system choose a free one; the socket is asked for it below so that the
        // clients can be told.
        a.port = 0;
        host_ = enet_host_create(&a, 64, kChannelCount, 0, 0);
        ENetAddress bound{};
        enet_socket_get_address(host_->socket, &bound);
        port_ = bound.port;
        thread_ = std::thread([this] {
            double cpu0 = 0;
            std::uint64_t relayed0 = 0;
            bool measuring = false;
            // In order of connection. A peer's index here decides its group of six.
            std::vector<ENetPeer*> peers;
            ENetEvent ev;
            while (!stop_) {
                // Waits up to 20 ms for the first event; enet_host_check_events below then takes
                // those already queued without touching the socket again.
                int r = enet_host_service(host_, &ev, 20);
                while (r > 0) {
                    if (ev.type == ENET_EVENT_TYPE_CONNECT) peers.push_back(ev.peer);
                    if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                        std::size_t n = ev.packet->dataLength;
                        // Allocated without data and filled in by hand: the first 5 bytes, the
                        // 2-byte stamp, then the rest. The message must be at least 5 bytes long,
                        // since n - 5 is unsigned. Only the reliable flag carries over.
                        ENetPacket* out = enet_packet_create(nullptr, n + 2, ev.packet->flags & ENET_PACKET_FLAG_RELIABLE);
                        std::memcpy(out->data, ev.packet->data, 5);
                        out->data[5] = 0;
                        out->data[6] = 1;
                        std::memcpy(out->data + 7, ev.packet->data + 5, n - 5);
                        std::size_t me = 0;
                        while (me < peers.size() && peers[me] != ev.peer) ++me;
                        // Integer division rounds down to the start of the group: index 14 gives
                        // 12, so the packet goes to peers 12 to 17 except 14. The bound below
                        // covers a last group that is not full yet.
                        std::size_t group = me / 6 * 6;
                        for (std::size_t i = group; i < std::min(group + 6, peers.size()); ++i)
                            if (peers[i] != ev.peer) enet_peer_send(peers[i], ev.channelID, out);
                        // One packet is shared by all the sends, and ENet frees it when the last
                        // queue lets go. If no send took it, nobody else will free it. The
                        // received packet belongs to this loop in any case.
                        if (out->referenceCount == 0) enet_packet_destroy(out);
                        enet_packet_destroy(ev.packet);
                        // Counts one for each incoming message, not one for each copy sent on.
                        ++relayed_;
                    }
                    r = enet_host_check_events(host_, &ev);
                }
                // Sends what was just queued now instead of at the next service call.
                enet_host_flush(host_);
                if (measure_ && !measuring) {
                    measuring = true;
                    cpu0 = threadCpuSeconds();
                    relayed0 = relayed_;
                }
            }
            result_.cpuSeconds = threadCpuSeconds() - cpu0;
            result_.relayed = relayed_ - relayed0;
        });
    }
    // The thread uses host_ until it is joined, so finish() has to come first.
    ~BareRelay() { enet_host_destroy(host_); }
    std::uint16_t port() const { return port_; }
    void beginMeasure() { measure_ = true; }
    RelayResult finish() {
        stop_ = true;
        thread_.join();
        return result_;
    }

private:
    ENetHost* host_;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false}, measure_{false};
    std::uint64_t relayed_ = 0;
    RelayResult result_;
};

/// A raw ENet sender for the bare relay.
struct RawClient {
    ENetHost* host;
    ENetPeer* peer;
    bool up = false;
    // Only begins the connection. It completes inside later pump() calls, which set up.
    explicit RawClient(std::uint16_t port) {
        host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer = enet_host_connect(host, &a, kChannelCount, 0);
    }
    ~RawClient() {
        // Tells the relay at once, without waiting for a reply, while the host that owns the peer
        // still exists.
        enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(host);
    }
    // Never blocks: handles what has arrived, frees the relayed copies unread and flushes what
    // send() queued.
    void pump() {
        ENetEvent ev;
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) up = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        enet_host_flush(host);
    }
    void send(const std::vector<std::uint8_t>& b) {
        ENetPacket* p = enet_packet_create(b.data(), b.size(), 0);
        // ENet owns the packet once the send is accepted; on failure it is still ours to free.
        // Flags of 0 make it unreliable, so messages may be lost under load.
        if (enet_peer_send(peer, kStreamChannel, p) < 0) enet_packet_destroy(p);
    }
};

/// Rooms of six NetClients on the room server, each owning one view (actor * 1000 + 1).
std::vector<std::unique_ptr<NetClient>> fillRooms(std::uint16_t port, int rooms) {
    std::vector<std::unique_ptr<NetClient>> cs;
    auto pumpAll = [&](int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            for (auto& c : cs) c->update();
            sleepMs(1);
        }
    };
    // Updates every client on each pass, even after one has failed the test, because they depend
    // on each other's progress. Gives up after 10 000 passes, at least 10 seconds, and ends the
    // process, as figures from half-filled rooms would mean nothing.
    auto waitAll = [&](const std::function<bool(NetClient&)>& pred) {
        for (int i = 0; i < 10000; ++i) {
            bool all = true;
            for (auto& c : cs) {
                c->update();
                all = all && pred(*c);
            }
            if (all) return;
            sleepMs(1);
        }
        std::fprintf(stderr, "bench_net: clients did not get ready\n");
        std::exit(1);
    };
    for (int i = 0; i < rooms * 6; ++i) {
        cs.push_back(std::make_unique<NetClient>());
        ConnectSettings s;
        s.port = port;
        s.nickName = "p" + std::to_string(i);
        cs.back()->connect(s);
    }
    waitAll([](NetClient& c) { return c.isConnectedAndReady(); });
    // Clients 0, 6, 12 and so on each create a room; the five after each of them join it by name.
    for (int r = 0; r < rooms; ++r) cs[static_cast<std::size_t>(r * 6)]->createRoom("bench" + std::to_string(r), {});
    // Gives the server time to create the rooms before anyone asks to join them.
    pumpAll(100);
    for (int r = 0; r < rooms; ++r)
        for (int k = 1; k < 6; ++k) cs[static_cast<std::size_t>(r * 6 + k)]->joinRoom("bench" + std::to_string(r));
    waitAll([](NetClient& c) { return c.inRoom() && c.room()->playerCount() == 6; });
    for (auto& c : cs) c->instantiate("Car", {}, Quat::identity());
    // Its own view and those of the five others: from here on each client knows every car in its
    // room.
    waitAll([](NetClient& c) { return c.views().size() == 6; });
    return cs;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 4;
    // Stops one short of the end, so the option always has a value after it. If it is given twice,
    // the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--seconds") seconds = std::atof(argv[i + 1]);
    enet_initialize();
    CarState car;

    // 1. Bytes per car state.
    auto frame = encodeStreamUp(1001, streamValues(car));
    auto q = quantised(car, 1001);
    std::printf("car state: %zu values\n", streamValues(car).size());
    std::printf("  stream frame (msgpack values):     %4zu bytes\n", frame.size());
    std::printf("  quantised encoding, same values:   %4zu bytes\n", q.size());
    std::printf("  ratio %.2fx (goal <= 2x)\n\n", static_cast<double>(frame.size()) / static_cast<double>(q.size()));

    // 2. CPU per relayed stream message, rooms of 6, 6 rooms, frames sent as fast as the link takes.
    const int rooms = 6;
    // 4 000 rounds of 36 senders offer 144 000 messages. Fewer may arrive, so the costs are worked
    // out from the number counted as relayed.
    const int rounds = 4000;
    server::ServerConfig cfg;
    cfg.bind = "127.0.0.1";
    cfg.port = 0;
    // All 36 clients come from the one loopback address, and they send far faster than a game
    // would, so the limits are raised to keep them from shaping the result.
    cfg.maxPeersPerAddress = 4096;
    cfg.messagesPerSecond = 100000;
    cfg.messageBurst = 100000;
    cfg.logLevel = "error";
    RelayResult room, bare;
    {
        ServerThread st(cfg);
        auto cs = fillRooms(st.port(), rooms);
        std::vector<std::vector<std::uint8_t>> frames;
        // Encoded once, before the clock starts. Each client needs its own frame because the view
        // id inside depends on its actor number.
        for (auto& c : cs) frames.push_back(encodeStreamUp(c->localActorNumber() * 1000 + 1, streamValues(car)));
        // Begins only when the rooms are full, which leaves connecting, joining and instantiating
        // out of the figure.
        st.beginMeasure();
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t i = 0; i < cs.size(); ++i) cs[i]->sendRawForTest(kStreamChannel, frames[i], false);
            for (auto& c : cs) c->update();
            // A short pause every 8 rounds, or 288 messages, so the senders do not run ahead of
            // the relay without a break.
            if (r % 8 == 0) sleepMs(1);
        }
        // Messages still waiting at this point are missing from both the count and the CPU time,
        // so the cost of each one holds.
        room = st.finish();
    }
    {
        BareRelay br;
        std::vector<std::unique_ptr<RawClient>> rs;
        for (int i = 0; i < rooms * 6; ++i) rs.push_back(std::make_unique<RawClient>(br.port()));
        for (int k = 0; k < 5000; ++k) {
            bool all = true;
            for (auto& r : rs) {
                r->pump();
                all = all && r->up;
            }
            if (all) break;
            sleepMs(1);
        }
        br.beginMeasure();
        for (int r = 0; r < rounds; ++r) {
            // One frame serves all senders, since the bare relay copies the bytes without looking
            // at the view id.
            for (auto& c : rs) c->send(frame);
            for (auto& c : rs) c->pump();
            if (r % 8 == 0) sleepMs(1);
        }
        bare = br.finish();
    }
    // Microseconds a message: 0.5 s over 100 000 messages would be 5. With nothing relayed it
    // gives 0 instead of dividing by zero.
    double roomUs = room.relayed ? room.cpuSeconds * 1e6 / static_cast<double>(room.relayed) : 0;
    double bareUs = bare.relayed ? bare.cpuSeconds * 1e6 / static_cast<double>(bare.relayed) : 0;
    std::printf("relay, rooms of 6 (fan-out 5), %d senders:\n", rooms * 6);
    std::printf("  room server:     %8llu frames relayed, %.2f us CPU each\n",
                static_cast<unsigned long long>(room.relayed), roomUs);
    std::printf("  bare ENet relay: %8llu frames relayed, %.2f us CPU each\n",
                static_cast<unsigned long long>(bare.relayed), bareUs);
    std::printf("  ratio %.2fx (goal <= 1.5x)\n\n", bareUs > 0 ? roomUs / bareUs : 0.0);

    // 3. Players per server core at the send rate, with the default caps.
    server::ServerConfig real;
    real.bind = "127.0.0.1";
    real.port = 0;
    real.maxPeersPerAddress = 4096;
    real.logLevel = "error";
    const int playRooms = 10;
    {
        ServerThread st(real);
        auto cs = fillRooms(st.port(), playRooms);
        std::vector<std::vector<std::uint8_t>> frames;
        for (auto& c : cs) frames.push_back(encodeStreamUp(c->localActorNumber() * 1000 + 1, streamValues(car)));
        int rate = cs[0]->sendRate();
        st.beginMeasure();
        auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
            if (std::chrono::steady_clock::now() >= next) {
                for (std::size_t i = 0; i < cs.size(); ++i) cs[i]->sendRawForTest(kStreamChannel, frames[i], false);
                // Moves on from the previous deadline, not from the current time, so a late pass
                // is made up for and the average rate holds. At a rate of 20, for example, the
                // step would be 50 000 microseconds.
                next += std::chrono::microseconds(1000000 / rate);
            }
            // Runs on every pass, not just when a round is due, so the clients keep taking in what
            // the others send.
            for (auto& c : cs) c->update();
            sleepMs(2);
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        RelayResult r = st.finish();
        // The share of one core the server thread used. The last line scales it up in proportion:
        // 60 players at a load of 0.02 would give 3 000 players per core.
        double load = r.cpuSeconds / wall;
        int players = playRooms * 6;
        std::printf("players per core: %d players in rooms of 6 at %d Hz for %.1f s\n", players, rate, wall);
        std::printf("  server thread CPU %.3f s (%.2f%% of a core), %llu frames relayed\n", r.cpuSeconds, load * 100,
                    static_cast<unsigned long long>(r.relayed));
        std::printf("  => %.0f players per core (goal >= 2000)\n", load > 0 ? players / load : 0.0);
    }
    // Comes after the blocks above have closed, when their servers, clients and ENet hosts have
    // been destroyed.
    enet_deinitialize();
    return 0;
}
