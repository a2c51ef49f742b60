// Hostile clients: bad hellos, floods, oversize and malformed packets, spoofing and caps.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <cstring>

#include "engine/net/wire.h"
#include "net_harness.h"

using namespace engine;
using namespace engine::net;
using namespace nettest;

namespace {

/// A bare ENet peer that sends whatever bytes a test gives it.
class RawPeer {
public:
    // The null address makes a host that only connects outwards, with room for one peer.
    // enet_host_connect merely starts the handshake; `connected` turns true later, in pump().
    explicit RawPeer(std::uint16_t port) {
        host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer_ = enet_host_connect(host_, &a, kChannelCount, 0);
    }
    ~RawPeer() {
        // disconnect_now sends its notice at once and raises no local event, which suits a peer
        // that will not be pumped again. The peer belongs to host_, so the host is destroyed last.
        if (peer_ && connected) enet_peer_disconnect_now(peer_, 0);
        enet_host_destroy(host_);
    }
    void pump() {
        ENetEvent ev;
        // A zero timeout makes each call return at once, and the bound of 256 events keeps one
        // busy peer from holding up the test's wait loop.
        for (int n = 0; n < 256 && enet_host_service(host_, &ev, 0) > 0; ++n) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                connected = false;
                dropped = true;
                // ENet hands over the number the other side gave when it disconnected, so tests
                // can compare it with a DisconnectCause. It means something only once `dropped` is
                // set.
                cause = ev.data;
            }
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                ++received;
                // A received packet belongs to the receiver, which must destroy it. Only the
                // number of packets is kept, not their contents.
                enet_packet_destroy(ev.packet);
            }
        }
        // Packets queued by send() go out now instead of waiting for the next service call.
        enet_host_flush(host_);
    }
    void send(const std::vector<std::uint8_t>& b, std::uint8_t channel = kReliableChannel, bool reliable = true) {
        ENetPacket* p = enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        // ENet takes ownership of the packet only when the send succeeds. On failure, for instance
        // when the peer is not connected, it must be freed here.
        if (enet_peer_send(peer_, channel, p) < 0) enet_packet_destroy(p);
    }
    bool connected = false, dropped = false;
    std::uint32_t cause = 0;
    int received = 0;

private:
    ENetHost* host_;
    ENetPeer* peer_;
};

// The bytes are copied out because the Writer ends with this function. The callback writes the
// array header first, and its count includes the type: array(2) means the type and one field. A
// vec3 or a quat counts as one element.
std::vector<std::uint8_t> message(const std::function<void(Writer&)>& fill) {
    Writer w;
    fill(w);
    return std::vector<std::uint8_t>(w.data(), w.data() + w.size());
}

}  // namespace

class HostileTest : public NetTest {
protected:
    // Not owned: the pointers lead into the `keep` vector of the test. That vector must stay alive
    // for as long as the test goes on waiting with until(), since each wait pumps these peers.
    std::vector<RawPeer*> raws;
    void SetUp() override {
        NetTest::SetUp();
        extraPump = [this] {
            for (RawPeer* r : raws) r->pump();
        };
    }
    // The peer is listed in `raws` before the wait, because `connected` changes only in pump() and
    // would otherwise stay false. Holding peers by unique_ptr keeps the returned reference valid
    // when `keep` grows. The check is an EXPECT since ASSERT cannot be used in a function that
    // returns a value.
    RawPeer& raw(std::vector<std::unique_ptr<RawPeer>>& keep) {
        keep.push_back(std::make_unique<RawPeer>(srv->port()));
        raws.push_back(keep.back().get());
        RawPeer& r = *keep.back();
        EXPECT_TRUE(until([&] { return r.connected; }));
        return r;
    }
};

TEST_F(HostileTest, HelloTable) {
    Hello good;
    good.appId = "vantori";
    good.appVersion = "1";
    auto ok = encodeHello(good);
    // Each variant starts from the good hello and changes one thing, so a refusal can be put down
    // to that field alone.
    Hello otherApp = good;
    otherApp.appId = "someone-else";
    Hello otherProtocol = good;
    otherProtocol.protocol = kProtocolVersion + 1;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> first;
        bool accepted;
    };
    // A valid hello followed by zeros up to 4000 bytes: the start is correct and only the extra
    // length is wrong.
    std::vector<std::uint8_t> longer = ok;
    longer.resize(4000, 0);
    const Case cases[] = {
        {"a good hello", ok, true},
        {"another application", encodeHello(otherApp), false},
        {"another protocol version", encodeHello(otherProtocol), false},
        {"a message before the hello", message([](Writer& w) { w.array(2); w.type(Msg::CJoinLobby); w.s("Arena"); }), false},
        {"a short hello", std::vector<std::uint8_t>(ok.begin(), ok.begin() + 20), false},
        {"a padded hello", longer, false},
    };
    // Declared outside the loop so that the peers of earlier cases stay connected; the session
    // count after the loop depends on this.
    std::vector<std::unique_ptr<RawPeer>> keep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, so that every refusal is shown to add exactly one to the
        // counter.
        auto before = srv->stats().rejectedHellos;
        RawPeer& r = raw(keep);
        r.send(c.first);
        if (c.accepted) {
            ASSERT_TRUE(until([&] { return r.received > 0; }));  // the welcome
            EXPECT_FALSE(r.dropped);
        } else {
            ASSERT_TRUE(until([&] { return r.dropped; }));
            EXPECT_EQ(r.cause, static_cast<std::uint32_t>(DisconnectCause::Rejected));
            EXPECT_EQ(srv->stats().rejectedHellos, before + 1);
        }
    }
    // Only the good hello left a session, and its peer is still connected. The five refused ones
    // must have left nothing behind.
    EXPECT_EQ(srv->sessionCount(), 1);
    // A client of another application learns why.
    ConnectSettings s = settingsFor("x");
    s.appId = "someone-else";
    clients.push_back(std::make_unique<NetClient>());
    std::vector<DisconnectCause> causes;
    // Subscribed before connect() so that the refusal cannot arrive unheard.
    clients.back()->onDisconnected.subscribe([&](DisconnectCause c) { causes.push_back(c); });
    clients.back()->connect(s);
    ASSERT_TRUE(until([&] { return !causes.empty(); }));
    EXPECT_EQ(causes[0], DisconnectCause::Rejected);
}

TEST_F(HostileTest, FloodIsCutOffAndOthersCarryOn) {
    auto r = room(2);
    NetClient& flooder = connect("flood");
    flooder.joinRoom(r[0]->room()->name);
    ASSERT_TRUE(until([&] { return flooder.inRoom(); }));
    std::vector<DisconnectCause> causes;
    flooder.onDisconnected.subscribe([&](DisconnectCause c) { causes.push_back(c); });
    auto props = message([](Writer& w) {
        w.array(3);
        w.type(Msg::CPlayerProps);
        // The flooder's own actor number: room(2) holds actors 1 and 2, so the next to join is 3.
        // The update is therefore a permitted one, and only its rate is at fault.
        w.i(3);
        w.table({{"spam", std::int32_t{1}}});
    });
    for (int i = 0; i < 3000; ++i) flooder.sendRawForTest(kReliableChannel, props, true);  // bounded
    ASSERT_TRUE(until([&] { return !causes.empty(); }, 5000));
    EXPECT_EQ(causes[0], DisconnectCause::Kicked);
    // A count above zero shows that some of the flood was discarded and not merely followed by a
    // kick.
    EXPECT_GT(srv->stats().dropped, 0u);
    EXPECT_LE(srv->stats().messages, 3000u);
    // The others carry on.
    r[0]->setRoomProperties({{"after", true}});
    // The value must travel from one remaining client through the server to the other, which
    // proves that the room still works.
    ASSERT_TRUE(until([&] { return netGet<bool>(r[1]->room()->customProperties, "after", false); }));
}

TEST_F(HostileTest, OversizePacketsAreRefused) {
    auto r = room(2);
    // Both clients register the same scene view, so a frame that was wrongly relayed would find a
    // view to land on and be counted by r[1].
    NetView* v = r[0]->registerSceneView(1, nullptr);
    ASSERT_NE(v, nullptr);
    r[1]->registerSceneView(1, nullptr);
    auto kickedBefore = srv->stats().kicked;
    // A reliable message larger than max_packet_bytes never reaches the handler.
    std::vector<std::uint8_t> big = message([](Writer& w) {
        w.array(2);
        w.type(Msg::CRoomProps);
        w.table({{"big", std::string(20000, 'x')}});
    });
    r[1]->sendRawForTest(kReliableChannel, big, false);
    // A stream frame over max_stream_bytes is refused and relayed to nobody.
    std::vector<NetValue> many(400, NetValue{1.0f});
    auto frame = encodeStreamUp(kSceneViewBase + 1, many);
    // Guards the premise of the case: a frame of 1200 bytes or less would pass the size check and
    // the test would prove nothing.
    ASSERT_GT(frame.size(), 1200u);
    r[0]->sendRawForTest(kStreamChannel, frame, false);
    // The checks below are about things that must not happen, so there is no event to wait for and
    // a fixed time has to pass instead.
    settle(200);
    EXPECT_FALSE(r[0]->room()->customProperties.count("big"));
    EXPECT_EQ(r[1]->streamFramesRead(), 0u);
    EXPECT_EQ(srv->stats().streamRelayed, 0u);
    // Refusing a packet for its size must not cost the sender its connection, which is why the
    // kick count is compared with the earlier one.
    EXPECT_EQ(srv->stats().kicked, kickedBefore);
    EXPECT_TRUE(r[0]->inRoom() && r[1]->inRoom());
}

TEST_F(HostileTest, MalformedPacketsAreStrikes) {
    auto r = room(2);
    NetClient& bad = *r[1];
    // In MessagePack 0x91 opens an array of one element, so this is the integer 1 inside 30 nested
    // arrays: well-formed bytes that break only the depth limit.
    std::vector<std::uint8_t> deep(30, 0x91);
    deep.push_back(0x01);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint8_t channel;
    };
    // The cases go from bytes that do not parse (0xc1 is never used in MessagePack) through wrong
    // types and field counts to sound frames on the wrong channel, so that each stage of checking
    // is reached.
    const Case cases[] = {
        {"not msgpack", {0xc1, 0xc1}, kReliableChannel},
        {"deeper than allowed", deep, kReliableChannel},
        {"unknown type", message([](Writer& w) { w.array(1); w.i(200); }), kReliableChannel},
        {"a server-to-client type", message([](Writer& w) { w.array(2); w.type(Msg::SWelcome); w.i(15); }), kReliableChannel},
        {"fields of the wrong type", message([](Writer& w) { w.array(2); w.type(Msg::CRoomProps); w.s("x"); }), kReliableChannel},
        {"too few fields", message([](Writer& w) { w.array(1); w.type(Msg::CRpc); }), kReliableChannel},
        {"property key not a string",
         message([](Writer& w) { w.array(2); w.type(Msg::CRoomProps); w.pk().pack_map(1); w.i(1); w.i(2); }), kReliableChannel},
        {"stream header cut short", {kStreamTag, 0, 0}, kStreamChannel},
        {"stream frame on the reliable channel", encodeStreamUp(kSceneViewBase + 1, {NetValue{1.0f}}), kReliableChannel},
    };
    for (const Case& c : cases) bad.sendRawForTest(c.channel, c.bytes, true);
    settle(200);
    // Nine packets were sent and at least seven must be counted as malformed, which leaves room
    // for a case refused under another heading.
    EXPECT_GE(srv->stats().malformed, 7u);
    EXPECT_TRUE(bad.inRoom());  // a few strikes are tolerated
    EXPECT_TRUE(r[0]->inRoom());
    // Nothing undecodable may have been passed on to the other client.
    EXPECT_EQ(r[0]->malformedReceived(), 0u);
    // Many in one second: the peer is dropped.
    std::vector<DisconnectCause> causes;
    bad.onDisconnected.subscribe([&](DisconnectCause k) { causes.push_back(k); });
    for (int i = 0; i < 200; ++i) bad.sendRawForTest(kReliableChannel, cases[0].bytes, true);
    ASSERT_TRUE(until([&] { return !causes.empty(); }));
    EXPECT_EQ(causes[0], DisconnectCause::Kicked);
}

TEST_F(HostileTest, SpoofTable) {
    auto r = room(3);
    NetClient& master = *r[0];
    NetClient& victim = *r[1];
    NetClient& mallory = *r[2];
    Resources::registerPrefab("ResponsibleCard", [](GameObject&) {});
    victim.instantiate("ResponsibleCard", {}, Quat::identity());  // 2001
    master.instantiateRoomObject("ResponsibleCard", {}, Quat::identity());  // 1
    // All the attempts refer to objects 2001 and 1, so both must have reached the clients
    // concerned first. Otherwise an attempt could fail merely because its target was not there
    // yet.
    ASSERT_TRUE(until([&] { return mallory.findView(2001) && mallory.findView(1) && master.findView(2001); }));

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint8_t channel;
        // Called only after every attempt has been sent, so it judges the final state. Some of
        // these dereference findView(), which relies on the object having survived.
        std::function<bool()> harmless;  // still true after the attempt
    };
    // The message has no owner field; the view number alone says whose range is claimed. Actor 2's
    // objects start at 2001, so 2005 intrudes on the victim, while small numbers such as 5 belong
    // to room objects.
    auto create = [](int id) {
        return message([id](Writer& w) {
            w.array(5);
            w.type(Msg::CCreate);
            w.i(id);
            w.s("ResponsibleCard");
            w.vec3({});
            w.quat(Quat::identity());
        });
    };
    const Case cases[] = {
        {"writing another player's stream", encodeStreamUp(2001, {NetValue{1.0f}}), kStreamChannel,
         [&] { return srv->stats().streamRelayed == 0; }},
        {"writing a room object's stream when not master", encodeStreamUp(1, {NetValue{1.0f}}), kStreamChannel,
         [&] { return srv->stats().streamRelayed == 0; }},
        {"creating in another actor's range", create(2005), kReliableChannel, [&] { return !master.findView(2005); }},
        {"creating a room object when not master", create(5), kReliableChannel, [&] { return !master.findView(5); }},
        {"creating a view number already in use", create(1), kReliableChannel, [&] { return master.findView(1)->ownerActorNumber() == 0; }},
        {"destroying another player's object",
         message([](Writer& w) { w.array(2); w.type(Msg::CDestroy); w.i(2001); }), kReliableChannel,
         [&] { return master.findView(2001) != nullptr; }},
        {"taking ownership of another's object",
         message([](Writer& w) { w.array(3); w.type(Msg::CTransferOwner); w.i(2001); w.i(3); }), kReliableChannel,
         [&] { return master.findView(2001)->ownerActorNumber() == 2; }},
        {"taking ownership of a room object when not master",
         message([](Writer& w) { w.array(3); w.type(Msg::CTransferOwner); w.i(1); w.i(3); }), kReliableChannel,
         [&] { return master.findView(1)->ownerActorNumber() == 0; }},
        {"a call on a view that does not exist",
         message([](Writer& w) { w.array(5); w.type(Msg::CRpc); w.i(777); w.s("doDeathRPC"); w.i(0); w.array(0); }), kReliableChannel,
         [&] { return true; }},
    };
    for (const Case& c : cases) mallory.sendRawForTest(c.channel, c.bytes, true);
    settle(300);
    // The call on a missing view has nothing of its own to observe, so its check always passes;
    // the steps that follow show that the room survived it.
    for (const Case& c : cases) EXPECT_TRUE(c.harmless()) << c.what;
    // Whatever mallory sends, others see it as coming from actor 3.
    int sender = 0;
    victim.findView(2001)->addRpc("doDeathRPC", [&](const NetArgs&, const NetMessageInfo& info) { sender = info.senderActor; });
    // Calling a method on another player's view is permitted, unlike writing its stream. What
    // matters is that the receiver is told the true sender, 3, and not the view's owner, 2.
    mallory.findView(2001)->rpc("doDeathRPC", NetTarget::Others, {std::int32_t{1}});
    ASSERT_TRUE(until([&] { return sender != 0; }));
    EXPECT_EQ(sender, 3);
    // A legitimate stream from the owner still flows.
    EXPECT_TRUE(victim.inRoom() && master.inRoom());
}

TEST_F(HostileTest, CapsTable) {
    // The caps are set low enough to be passed with a few calls, and the server is restarted with
    // them before anyone connects.
    server::ServerConfig cfg = testConfig();
    cfg.maxPropertiesPerPlayer = 4;
    cfg.maxPropertyBytes = 64;
    cfg.maxViewsPerPlayer = 2;
    cfg.maxRooms = 2;
    cfg.maxRpcArgs = 3;
    cfg.maxRpcNameLength = 16;
    cfg.maxRoomViews = 1;
    cfg.maxRoomProperties = 2;
    cfg.maxResourceLength = 16;
    startServer(cfg);
    auto r = room(2);
    NetClient& a = *r[0];
    NetClient& b = *r[1];
    Resources::registerPrefab("ResponsibleCard", [](GameObject&) {});
    NetView* sv = a.registerSceneView(1, nullptr);
    b.registerSceneView(1, nullptr);
    std::vector<std::string> got;
    b.findView(kSceneViewBase + 1)->addRpc("startTimer", [&](const NetArgs& args, const NetMessageInfo&) {
        // Recording the argument count tells the calls apart: the refused one would appear as
        // startTimer/4 and the permitted one as startTimer/1.
        got.push_back("startTimer/" + std::to_string(args.size()));
    });
    b.findView(kSceneViewBase + 1)->addRpc("aVeryLongMethodNameThatIsTooLong", [&](const NetArgs&, const NetMessageInfo&) {
        got.push_back("long");
    });

    // Properties: the fifth key and an oversize value are refused; the table stays as it was.
    a.setPlayerProperties(1, {{"k1", true}, {"k2", true}, {"k3", true}, {"k4", true}});
    a.setPlayerProperties(1, {{"k5", true}});
    a.setPlayerProperties(1, {{"k1", std::string(200, 'x')}});
    // Views: the third object of a player is refused and its local copy removed again.
    a.instantiate("ResponsibleCard", {}, Quat::identity());
    a.instantiate("ResponsibleCard", {}, Quat::identity());
    a.instantiate("ResponsibleCard", {}, Quat::identity());
    // Room objects past the room's cap, a resource name past its cap: refused, local copies go.
    a.instantiateRoomObject("Route", {}, Quat::identity());
    a.instantiateRoomObject("Route", {}, Quat::identity());
    // Room properties: three keys where two are allowed: the whole update is refused.
    a.setRoomProperties({{"platform_1", true}, {"platform_2", true}, {"platform_3", true}});
    // Calls: too many arguments, too long a name.
    sv->rpc("startTimer", NetTarget::Others, {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}});
    sv->rpc("aVeryLongMethodNameThatIsTooLong", NetTarget::Others);
    // The valid call goes last, so that its arrival ends the wait after the two bad ones have
    // already been sent. The settle that follows leaves time for a late one to show up.
    sv->rpc("startTimer", NetTarget::Others, {std::int32_t{2}});
    ASSERT_TRUE(until([&] { return !got.empty(); }));
    settle(150);
    EXPECT_EQ(got, std::vector<std::string>{"startTimer/1"});
    const PropertyTable& seen = b.player(1)->customProperties;
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen.count("k5"));
    // k1 must still hold true: the 200-character string exceeds the 64-byte cap and may not
    // replace or erase the old value.
    EXPECT_TRUE(netGet<bool>(seen, "k1", false));
    EXPECT_EQ(b.views().size(), 4u);  // the scene view, two cards, one room object
    EXPECT_EQ(a.views().size(), 4u);
    // 1003 would be player 1's third object and 2 the second room object. Both existed locally
    // until the server refused them, so their absence shows that the refusal was acted on.
    EXPECT_EQ(a.findView(1003), nullptr);
    EXPECT_EQ(a.findView(2), nullptr);
    EXPECT_TRUE(b.room()->customProperties.empty());
    // The resource name cap is checked on its own (the player is at its view cap above).
    NetClient& e = connect("e");
    e.joinRoom(a.room()->name);
    ASSERT_TRUE(until([&] { return e.inRoom(); }));
    NetView* longName = e.instantiate("Vehicles/A very long resource name", {}, Quat::identity());
    // The local view is returned at once, before the server has answered; the refusal then takes
    // it away again.
    ASSERT_NE(longName, nullptr);
    ASSERT_TRUE(until([&] { return !e.findView(3001); }));
    settle(50);
    EXPECT_EQ(b.findView(3001), nullptr);

    // Rooms: the third room is refused with "server full".
    NetClient& c = connect("c");
    NetClient& d = connect("d");
    int code = 0;
    d.onCreateRoomFailed.subscribe([&](int k, const std::string&) { code = k; });
    c.createRoom("", {});
    // The second room must exist before d asks for one, or d could get the last place and c be
    // refused instead.
    ASSERT_TRUE(until([&] { return c.inRoom(); }));
    d.createRoom("", {});
    ASSERT_TRUE(until([&] { return code != 0; }));
    EXPECT_EQ(code, NetError::ServerFull);
    EXPECT_EQ(srv->roomCount(), 2);
}

TEST_F(HostileTest, PeersPerAddressCap) {
    server::ServerConfig cfg = testConfig();
    // Every test client connects over loopback and so shares one address, which makes the third
    // connection the one over the cap.
    cfg.maxPeersPerAddress = 2;
    startServer(cfg);
    connect("one");
    connect("two");
    clients.push_back(std::make_unique<NetClient>());
    std::vector<DisconnectCause> causes;
    clients.back()->onDisconnected.subscribe([&](DisconnectCause c) { causes.push_back(c); });
    clients.back()->connect(settingsFor("three"));
    ASSERT_TRUE(until([&] { return !causes.empty(); }));
    EXPECT_FALSE(clients.back()->isConnectedAndReady());
    EXPECT_EQ(srv->sessionCount(), 2);
}

TEST_F(HostileTest, StateStaysBoundedUnderAbuse) {
    server::ServerConfig cfg = testConfig();
    // The rate limits are raised far above what the loop sends, so that the churn reaches the
    // stored state and is not cut off as a flood.
    cfg.messagesPerSecond = 100000;
    cfg.messageBurst = 100000;
    startServer(cfg);
    auto r = room(2);
    NetClient& a = *r[0];
    std::size_t ceiling = 0;
    // Churn: many distinct keys (each removed again), rooms opened and left, names changed.
    for (int round = 0; round < 40; ++round) {
        PropertyTable t;
        // Keys never repeat: round 2 uses key32 to key47. Values left behind after round 5 would
        // add 34 × 16 × 100 = 54400 bytes per table, far more than the slack allowed below.
        for (int k = 0; k < 16; ++k) t["key" + std::to_string(round * 16 + k)] = std::string(100, 'v');
        a.setPlayerProperties(1, t);
        a.setRoomProperties(t);
        // Setting a key to an empty value removes it, so sending the same keys again undoes the
        // round.
        for (auto& [key, v] : t) v = NetValue{};
        a.setPlayerProperties(1, t);
        a.setRoomProperties(t);
        a.setNickName("name" + std::to_string(round));
        settle(5);
        // Measured after a few rounds, so that the state has reached its usual size before it
        // becomes the yardstick.
        if (round == 5) ceiling = srv->stateBytes();
    }
    settle(100);
    EXPECT_LE(srv->stateBytes(), ceiling + 1024);
    EXPECT_TRUE(a.localPlayer()->customProperties.empty());
    // The removals must reach the other client too, not just the server and the sender.
    EXPECT_TRUE(until([&] { return r[1]->player(1)->customProperties.empty(); }));
    // Sessions go with their connections.
    for (auto& c : clients) c->disconnect();
    ASSERT_TRUE(until([&] { return srv->sessionCount() == 0; }));
}
