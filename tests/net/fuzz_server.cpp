// Fuzz target (libFuzzer): the wire decoder and the room server's message handling.
//
// Each input is a sequence of packets: [sender byte][channel byte][length byte][bytes...].
// Before the input, two sessions are put into a room with a scene view, a player object and a
// room object, so that the fuzzer reaches the in-room handlers at once. The server is made
// fresh for each input (no socket: sessions are detached from ENet).
//
// Run by hand for longer:  ./fuzz_server -max_total_time=600 corpus/
#include <enet/enet.h>

#include <cstddef>
#include <cstring>
#include <cstdint>
#include <vector>

#include "engine/net/wire.h"
#include "server/room_server.h"

using namespace engine;
using namespace engine::net;

namespace {

std::vector<std::uint8_t> msg(const std::function<void(Writer&)>& fill) {
    Writer w;
    fill(w);
    return std::vector<std::uint8_t>(w.data(), w.data() + w.size());
}

void decodeOnly(const std::uint8_t* data, std::size_t size) {
    Decoded d;
    DecodeLimits lim;
    if (!decode(data, size, lim, d)) return;
    NetValue v;
    readValue(d.root(), v, 256);
    PropertyTable t;
    readTable(d.root(), t, 64, 32, 256);
    std::vector<NetValue> vs;
    readValues(d.root(), vs, 64, 256);
    Msg type;
    const msgpack::object* f;
    std::uint32_t n;
    readHeader(d.root(), type, f, n);
    decodeHello(data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    decodeOnly(data, size);

    server::ServerConfig cfg;
    cfg.logLevel = "error";
    server::RoomServer srv(cfg);
    srv.log().setStderr(false);
    // The third sender has no session yet: its packets take the hello path.
    ENetPeer stranger;
    std::memset(&stranger, 0, sizeof stranger);
    ENetPeer* peers[3] = {srv.addDetachedSession("a"), srv.addDetachedSession("b"), &stranger};
    const std::vector<std::vector<std::uint8_t>> setup = {
        msg([](Writer& w) { w.array(2); w.type(Msg::CJoinLobby); w.s("Arena"); }),
        msg([](Writer& w) {
            w.array(7); w.type(Msg::CCreateRoom); w.s("r"); w.b(true); w.b(true); w.i(6); w.i(4000); w.i(5000);
        }),
        msg([](Writer& w) { w.array(5); w.type(Msg::CCreate); w.i(1); w.s("WaypointsContainer"); w.vec3({}); w.quat({}); }),
        msg([](Writer& w) { w.array(5); w.type(Msg::CCreate); w.i(1001); w.s("ResponsibleCard"); w.vec3({}); w.quat({}); }),
    };
    for (auto& m : setup) srv.handlePacket(peers[0], kReliableChannel, m.data(), m.size());
    auto join = msg([](Writer& w) { w.array(3); w.type(Msg::CJoinRoom); w.s("r"); w.i(0); });
    srv.handlePacket(peers[1], kReliableChannel, join.data(), join.size());

    std::size_t i = 0;
    while (i + 3 <= size) {
        std::uint8_t who = data[i] % 3;
        std::uint8_t channel = data[i + 1] & 1;
        std::size_t len = data[i + 2];
        i += 3;
        if (len > size - i) len = size - i;
        srv.handlePacket(peers[who], channel, data + i, len);
        i += len;
    }
    srv.runTimers();
    return 0;
}
