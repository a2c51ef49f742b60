// The room service end to end: an in-process server and 2-7 clients on loopback.
#include <gtest/gtest.h>

#include "net_harness.h"

using namespace engine;
using namespace nettest;

namespace {

/// A car-like observed component: writes its fields on the controller, reads them elsewhere.
class StreamProbe : public Component, public NetObserver {
public:
    float speed = 0;
    int gear = 0;
    Vec3 pos;
    int reads = 0;
    int lastSender = -1;
    void onSerializeNetworkView(NetStream& s, const NetMessageInfo& info) override {
        if (s.isWriting()) {
            s.sendNext(speed);
            s.sendNext(gear);
            s.sendNext(pos);
        } else {
            speed = s.receive<float>(-1);
            gear = s.receive<std::int32_t>(-1);
            pos = s.receive<Vec3>({});
            ++reads;
            lastSender = info.senderActor;
        }
    }
};

/// Remembers what the creation hook saw.
class CreationProbe : public Component, public NetCreationListener {
public:
    int viewId = 0;
    bool ownerPropsPresent = false;
    MultiplayerClient* client = nullptr;
    void onNetworkCreated(NetView& v) override {
        viewId = v.viewId();
        if (client)
            if (const NetPlayer* p = client->player(v.ownerActorNumber()))
                ownerPropsPresent = p->customProperties.count("car_path") > 0;
    }
};

}  // namespace

class RoomTest : public NetTest {};

TEST_F(RoomTest, ConnectionLobbiesAndJoinsTable) {
    NetClient& a = connect("Ann");
    NetClient& b = connect("Bob");
    std::vector<std::pair<std::string, int>> failures;
    std::vector<std::string> lobbies;
    for (NetClient* c : {&a, &b}) {
        c->onJoinRoomFailed.subscribe([&](int code, const std::string&) { failures.push_back({"join", code}); });
        c->onJoinRandomFailed.subscribe([&](int code, const std::string&) { failures.push_back({"random", code}); });
        c->onJoinedLobby.subscribe([&](const std::string& n) { lobbies.push_back(n); });
    }
    ASSERT_TRUE(a.joinLobby("Arena"));
    ASSERT_TRUE(until([&] { return a.inLobby(); }));
    EXPECT_EQ(lobbies, std::vector<std::string>{"Arena"});

    // A random join with no room fails; a join by a name that does not exist fails with 32758.
    a.joinRandomRoom();
    ASSERT_TRUE(until([&] { return failures.size() == 1; }));
    a.joinRoom("nobody-here");
    ASSERT_TRUE(until([&] { return failures.size() == 2; }));
    EXPECT_EQ(failures[0], (std::pair<std::string, int>{"random", NetError::NoRandomRoom}));
    EXPECT_EQ(failures[1], (std::pair<std::string, int>{"join", 32758}));

    // Create without a name: the server names it; the creator is actor 1 and master.
    RoomOptions o;
    o.maxPlayers = 6;
    bool created = false;
    a.onCreatedRoom.subscribe([&] { created = true; });
    ASSERT_TRUE(a.createRoom("", o));
    ASSERT_TRUE(until([&] { return a.inRoom(); }));
    EXPECT_TRUE(created);
    EXPECT_FALSE(a.room()->name.empty());
    EXPECT_EQ(a.localActorNumber(), 1);
    EXPECT_TRUE(a.isMasterClient());
    EXPECT_EQ(a.room()->playerTtlMs, 4000);
    EXPECT_EQ(a.room()->emptyRoomTtlMs, 5000);
    EXPECT_EQ(a.room()->maxPlayers, 6);

    // Another lobby does not see the room; the same lobby does, and gets actor 2.
    b.joinLobby("Online");
    ASSERT_TRUE(until([&] { return b.inLobby(); }));
    b.joinRandomRoom();
    ASSERT_TRUE(until([&] { return failures.size() == 3; }));
    EXPECT_EQ(failures[2].second, NetError::NoRandomRoom);
    b.joinLobby("Arena");
    ASSERT_TRUE(until([&] { return b.inLobby(); }));
    std::vector<int> entered;
    a.onPlayerEnteredRoom.subscribe([&](const NetPlayer& p) { entered.push_back(p.actorNumber); });
    b.joinRandomRoom();
    ASSERT_TRUE(until([&] { return b.inRoom() && !entered.empty(); }));
    EXPECT_EQ(b.localActorNumber(), 2);
    EXPECT_FALSE(b.isMasterClient());
    EXPECT_EQ(b.masterPlayer()->actorNumber, 1);
    EXPECT_EQ(entered, std::vector<int>{2});
    EXPECT_TRUE(until([&] { return a.player(2) && a.player(2)->nickName == "Bob"; }));
    EXPECT_EQ(b.player(1)->nickName, "Ann");

    // Operations outside their state are refused without sending.
    EXPECT_FALSE(b.joinRandomRoom());
    EXPECT_FALSE(b.createRoom("", o));

    // Disconnect: the room stays known, the client is no longer in it.
    std::vector<DisconnectCause> causes;
    b.onDisconnected.subscribe([&](DisconnectCause c) { causes.push_back(c); });
    b.disconnect();
    settle(20);
    EXPECT_EQ(causes, std::vector<DisconnectCause>{DisconnectCause::ClientDisconnect});
    EXPECT_FALSE(b.inRoom());
    ASSERT_NE(b.room(), nullptr);
    EXPECT_EQ(b.room()->playerCount(), 2);

    // Connecting again while connected replaces the connection without a disconnect callback
    // (a handler that disconnects again would otherwise drop the new one).
    b.onDisconnected.subscribe([&](DisconnectCause) { b.disconnect(); });
    ASSERT_TRUE(b.connect(settingsFor("Bob")));
    ASSERT_TRUE(until([&] { return b.isConnectedAndReady(); }));
    ASSERT_TRUE(b.connect(settingsFor("Bob")));
    ASSERT_TRUE(until([&] { return b.isConnectedAndReady(); })) << "state " << static_cast<int>(b.state());
    settle(50);
    EXPECT_TRUE(b.isConnectedAndReady());
    EXPECT_EQ(causes.size(), 1u);
}

TEST_F(RoomTest, FullClosedAndInvisibleRoomsTable) {
    struct Case {
        const char* what;
        RoomOptions options;
        bool byName;
        int expectCode;  // 0: the join succeeds
    };
    RoomOptions two;
    two.maxPlayers = 2;
    RoomOptions closed;
    closed.isOpen = false;
    RoomOptions hidden;
    hidden.isVisible = false;
    const Case cases[] = {
        {"full room by name", two, true, NetError::RoomFull},
        {"full room at random", two, false, NetError::NoRandomRoom},
        {"closed room by name", closed, true, NetError::RoomClosed},
        {"closed room at random", closed, false, NetError::NoRandomRoom},
        {"invisible room at random", hidden, false, NetError::NoRandomRoom},
        {"invisible room by name", hidden, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startServer(testConfig());
        NetClient& a = connect("a");
        NetClient& b = connect("b");
        a.createRoom("", c.options);
        ASSERT_TRUE(until([&] { return a.inRoom(); }));
        if (c.options.maxPlayers == 2) {
            b.joinRoom(a.room()->name);
            ASSERT_TRUE(until([&] { return b.inRoom(); }));
        }
        NetClient& late = connect("late");
        int code = -1;
        late.onJoinRoomFailed.subscribe([&](int k, const std::string&) { code = k; });
        late.onJoinRandomFailed.subscribe([&](int k, const std::string&) { code = k; });
        if (c.byName) late.joinRoom(a.room()->name);
        else late.joinRandomRoom();
        ASSERT_TRUE(until([&] { return code != -1 || late.inRoom(); }));
        EXPECT_EQ(late.inRoom() ? 0 : code, c.expectCode);
    }
    // Closing a room at the end of a match keeps new players out; the flag reaches every client.
    startServer(testConfig());
    auto r = room(2);
    r[0]->setRoomOpen(false);
    EXPECT_FALSE(r[0]->room()->isOpen);
    ASSERT_TRUE(until([&] { return !r[1]->room()->isOpen; }));
    NetClient& late = connect("late");
    int code = -1;
    late.onJoinRoomFailed.subscribe([&](int k, const std::string&) { code = k; });
    late.joinRoom(r[0]->room()->name);
    ASSERT_TRUE(until([&] { return code != -1; }));
    EXPECT_EQ(code, NetError::RoomClosed);
}

TEST_F(RoomTest, PropertiesTable) {
    auto r = room(3);
    NetClient& a = *r[0];
    NetClient& b = *r[1];
    NetClient& c = *r[2];
    int echoes = 0;
    a.onPlayerPropertiesUpdate.subscribe([&](const NetPlayer& p, const PropertyTable& t) {
        if (p.actorNumber == 1 && t.count("echo-check")) ++echoes;
    });
    struct Case {
        const char* key;
        NetValue value;
    };
    const Case cases[] = {
        {"destroyed", true},
        {"Kills", std::int32_t{7}},
        {"health", 62.5f},
        {"car_path", std::string("Vehicles/Jeep Wrangler")},
        {"car_position", Vec3{1.5f, -2.0f, 300.25f}},
    };
    PropertyTable all;
    for (const Case& k : cases) all[k.key] = k.value;
    a.setPlayerProperties(1, all);
    // Own writes are visible at once, before any traffic.
    for (const Case& k : cases) EXPECT_TRUE(netEqual(a.localPlayer()->customProperties.at(k.key), k.value)) << k.key;
    ASSERT_TRUE(until([&] { return c.player(1)->customProperties.size() == 5 && b.player(1)->customProperties.size() == 5; }));
    for (const Case& k : cases) {
        EXPECT_TRUE(netEqual(b.player(1)->customProperties.at(k.key), k.value)) << k.key;
        EXPECT_TRUE(netEqual(c.player(1)->customProperties.at(k.key), k.value)) << k.key;
    }
    // Typed reads: the wrong type reads as the fallback ("a non-integer Kills counts as 0").
    EXPECT_EQ(netGet<std::int32_t>(b.player(1)->customProperties, "Kills", 0), 7);
    EXPECT_EQ(netGet<std::int32_t>(b.player(1)->customProperties, "car_path", 0), 0);
    EXPECT_EQ(netAs<std::string>(b.player(1)->customProperties.at("health")), nullptr);

    // A key set to none is removed everywhere; one update can carry several keys.
    a.setPlayerProperties(1, {{"destroyed", NetValue{}}, {"Kills", std::int32_t{8}}});
    EXPECT_EQ(a.localPlayer()->customProperties.count("destroyed"), 0u);
    ASSERT_TRUE(until([&] { return !c.player(1)->customProperties.count("destroyed"); }));
    EXPECT_EQ(netGet<std::int32_t>(c.player(1)->customProperties, "Kills", 0), 8);

    // Any player may write another's table (a kill credited to the striker).
    b.setPlayerProperties(3, {{"Kills", std::int32_t{1}}});
    ASSERT_TRUE(until([&] { return netGet<std::int32_t>(c.localPlayer()->customProperties, "Kills", 0) == 1 &&
                                   netGet<std::int32_t>(a.player(3)->customProperties, "Kills", 0) == 1; }));

    // Room properties: visible at once locally, spread to all.
    a.setRoomProperties({{"platform_2", true}});
    EXPECT_TRUE(netGet<bool>(a.room()->customProperties, "platform_2", false));
    ASSERT_TRUE(until([&] { return netGet<bool>(c.room()->customProperties, "platform_2", false); }));
    c.setRoomProperties({{"platform_2", false}});
    ASSERT_TRUE(until([&] { return !netGet<bool>(a.room()->customProperties, "platform_2", true); }));

    // Clearing the local table removes every key on every client.
    a.clearLocalPlayerProperties();
    EXPECT_TRUE(a.localPlayer()->customProperties.empty());
    ASSERT_TRUE(until([&] { return b.player(1)->customProperties.empty() && c.player(1)->customProperties.empty(); }));

    // The sender's own writes are not sent back: the local callback runs once, in the frame.
    a.setPlayerProperties(1, {{"echo-check", true}});
    settle(80);
    EXPECT_EQ(echoes, 1);

    // Properties set before joining go out with the join.
    NetClient& d = connect("d");
    d.setPlayerProperties(0, {{"car_path", std::string("Vehicles/bot")}});
    d.joinRoom(a.room()->name);
    ASSERT_TRUE(until([&] { return a.player(4) && a.player(4)->customProperties.count("car_path"); }));
}

TEST_F(RoomTest, LargeTablesReachEveryoneAndLateJoiners) {
    // Tables far larger than one client packet: the snapshot and relays still arrive whole.
    auto r = room(4);
    for (int i = 0; i < 4; ++i) {
        PropertyTable t;
        for (int k = 0; k < 15; ++k) t["key" + std::to_string(k)] = std::string(200, static_cast<char>('a' + k));
        r[i]->setPlayerProperties(r[i]->localActorNumber(), t);
    }
    PropertyTable big;
    for (int k = 0; k < 19; ++k) big["platform_" + std::to_string(k)] = std::string(180, 'x');
    r[0]->setRoomProperties(big);
    ASSERT_TRUE(until([&] { return r[3]->room()->customProperties.size() == 19 &&
                                   r[3]->player(1)->customProperties.size() == 15; }));
    NetClient& late = connect("late");
    late.joinRoom(r[0]->room()->name);
    ASSERT_TRUE(until([&] { return late.inRoom(); }));
    EXPECT_EQ(late.room()->customProperties.size(), 19u);
    for (int a = 1; a <= 4; ++a) EXPECT_EQ(late.player(a)->customProperties.size(), 15u) << a;
    EXPECT_EQ(netGet<std::string>(late.player(2)->customProperties, "key3", ""), std::string(200, 'd'));
}

TEST_F(RoomTest, ViewNumbersCreationAndLateJoiners) {
    auto r = room(2);
    NetClient& a = *r[0];
    NetClient& b = *r[1];
    Resources::registerPrefab("ResponsibleCard", [](GameObject& g) { g.addComponent<CreationProbe>(); });
    Resources::registerPrefab("WaypointsContainer", [](GameObject&) {});
    for (NetClient* c : {&a, &b})
        c->setObjectFactory([](const std::string& res, Vec3 p, Quat q) -> GameObject* {
            auto prefab = Resources::load(res);
            return prefab ? instantiate(*prefab, p, q) : nullptr;
        });

    // The creating client's copy exists at once; numbering owner * 1000 + k; room objects k.
    a.setPlayerProperties(1, {{"car_path", std::string("Vehicles/Jeep")}});
    NetView* route = a.instantiateRoomObject("WaypointsContainer", {}, Quat::identity());
    NetView* card = a.instantiate("ResponsibleCard", {1, 0, 2}, Quat::identity());
    NetView* card2 = a.instantiate("ResponsibleCard", {1, 0, 2}, Quat::identity());
    NetView* bot = a.instantiateRoomObject("ResponsibleCard", {}, Quat::identity());
    ASSERT_TRUE(route && card && card2 && bot);
    EXPECT_EQ(route->viewId(), 1);
    EXPECT_EQ(bot->viewId(), 2);
    EXPECT_EQ(card->viewId(), 1001);
    EXPECT_EQ(card2->viewId(), 1002);
    EXPECT_EQ(card->gameObject()->getComponent<CreationProbe>()->viewId, 1001);
    EXPECT_TRUE(card->isMine());
    EXPECT_TRUE(bot->isMine());
    EXPECT_EQ(bot->ownerActorNumber(), 0);
    EXPECT_EQ(a.instantiate("NoSuchTemplate", {}, Quat::identity()), nullptr);

    // Only the master creates room objects; a player's own objects use its own range.
    EXPECT_EQ(b.instantiateRoomObject("WaypointsContainer", {}, Quat::identity()), nullptr);
    NetView* bcard = b.instantiate("ResponsibleCard", {}, Quat::identity());
    ASSERT_NE(bcard, nullptr);
    EXPECT_EQ(bcard->viewId(), 2001);

    ASSERT_TRUE(until([&] { return b.views().size() == 5 && a.views().size() == 5; }));
    NetView* remote = b.findView(1001);
    ASSERT_NE(remote, nullptr);
    EXPECT_FALSE(remote->isMine());
    EXPECT_EQ(remote->ownerActorNumber(), 1);
    EXPECT_EQ(remote->resourceName(), "ResponsibleCard");
    EXPECT_FLOAT_EQ(remote->gameObject()->transform().position().z, 2.0f);
    EXPECT_FALSE(b.findView(2)->isMine());
    EXPECT_EQ(b.findView(424242), nullptr);

    // A late joiner: the property tables are there when the existing objects are created.
    NetClient& late = connect("late");
    std::vector<std::pair<int, bool>> seen;
    late.onViewCreated.subscribe([&](NetView& v) {
        const NetPlayer* p = late.player(v.ownerActorNumber());
        seen.push_back({v.viewId(), p && p->customProperties.count("car_path")});
    });
    late.setObjectFactory([&](const std::string& res, Vec3 p, Quat q) -> GameObject* {
        auto prefab = Resources::load(res);
        GameObject* g = prefab ? instantiate(*prefab, p, q) : nullptr;
        if (g)
            if (auto* probe = g->getComponent<CreationProbe>()) probe->client = &late;
        return g;
    });
    late.joinRoom(a.room()->name);
    ASSERT_TRUE(until([&] { return late.views().size() == 5; }));
    std::map<int, bool> byId(seen.begin(), seen.end());
    EXPECT_TRUE(byId.at(1001));  // the owner's "car_path" was already known
    EXPECT_EQ(byId.count(2001), 1u);

    // A network destroy by the controller removes the object everywhere; others cannot.
    b.destroyNetworked(1001);  // not b's: nothing happens
    a.destroyNetworked(1002);
    ASSERT_TRUE(until([&] { return !b.findView(1002) && !late.findView(1002); }));
    settle(40);
    EXPECT_NE(late.findView(1001), nullptr);

    // A local destroy touches this client only.
    late.destroyLocal(2, true);
    EXPECT_EQ(late.findView(2), nullptr);
    settle(40);
    EXPECT_NE(a.findView(2), nullptr);
}

TEST_F(RoomTest, RemoteCallsTable) {
    auto r = room(3);
    std::vector<std::string> log[3];
    for (int i = 0; i < 3; ++i) {
        NetView* v = r[i]->registerSceneView(7, nullptr);
        ASSERT_NE(v, nullptr);
        v->addRpc("receiveDamageRPC", [&log, i](const NetArgs& args, const NetMessageInfo& info) {
            float dmg = args.size() > 0 && netAs<float>(args[0]) ? *netAs<float>(args[0]) : -1;
            int striker = args.size() > 1 && netAs<std::int32_t>(args[1]) ? *netAs<std::int32_t>(args[1]) : -1;
            log[i].push_back("dmg " + std::to_string(static_cast<int>(dmg)) + " by " + std::to_string(striker) +
                             " from " + std::to_string(info.senderActor) + " view " + std::to_string(info.view->viewId()) +
                             (info.sender ? " " + info.sender->nickName : ""));
        });
        v->addRpc("showLosePopup", [&log, i](const NetArgs&, const NetMessageInfo& info) {
            log[i].push_back("lose from " + std::to_string(info.senderActor));
        });
    }
    NetView* v0 = r[0]->findView(kSceneViewBase + 7);
    // All runs at once on the caller, before any traffic.
    v0->rpc("receiveDamageRPC", NetTarget::All, {12.0f, std::int32_t{0}});
    ASSERT_EQ(log[0].size(), 1u);
    EXPECT_EQ(log[0][0], "dmg 12 by 0 from 1 view 1000007 p1");
    // Others: not on the caller. Unknown names: dropped silently on receipt.
    v0->rpc("showLosePopup", NetTarget::Others);
    v0->rpc("noSuchMethod", NetTarget::All, {std::int32_t{3}});
    ASSERT_TRUE(until([&] { return log[1].size() == 2 && log[2].size() == 2; }));
    r[1]->findView(kSceneViewBase + 7)->rpc("receiveDamageRPC", NetTarget::Others, {5.0f, std::int32_t{2}});
    ASSERT_TRUE(until([&] { return log[0].size() == 2 && log[2].size() == 3; }));
    settle(40);
    EXPECT_EQ(log[0], (std::vector<std::string>{"dmg 12 by 0 from 1 view 1000007 p1", "dmg 5 by 2 from 2 view 1000007 p2"}));
    EXPECT_EQ(log[1], (std::vector<std::string>{"dmg 12 by 0 from 1 view 1000007 p1", "lose from 1"}));
    EXPECT_EQ(log[2], (std::vector<std::string>{"dmg 12 by 0 from 1 view 1000007 p1", "lose from 1",
                                                "dmg 5 by 2 from 2 view 1000007 p2"}));
    EXPECT_EQ(srv->stats().malformed, 0u);

    // Calls from one sender arrive in the order they were made.
    for (int k = 0; k < 50; ++k) v0->rpc("receiveDamageRPC", NetTarget::Others, {static_cast<float>(k), std::int32_t{0}});
    ASSERT_TRUE(until([&] { return log[2].size() == 53; }));
    for (int k = 0; k < 50; ++k) EXPECT_EQ(log[2][3 + k].substr(0, 4 + std::to_string(k).size()), "dmg " + std::to_string(k));
}

TEST_F(RoomTest, StreamFromTheControllerOnly) {
    auto r = room(3);
    std::vector<StreamProbe*> probes;
    std::vector<NetView*> views;
    for (int i = 0; i < 3; ++i) {
        GameObject& g = GameObject::create("car");
        probes.push_back(&g.addComponent<StreamProbe>());
        NetView* v = r[i]->registerSceneView(1, &g);
        v->addObserved(*probes.back());
        views.push_back(v);
    }
    // An ownerless scene view is controlled by the master (actor 1).
    EXPECT_TRUE(views[0]->isMine());
    EXPECT_FALSE(views[1]->isMine());
    probes[0]->speed = 88.5f;
    probes[0]->gear = 4;
    probes[0]->pos = {10, 0.5f, -3};
    probes[1]->speed = 1;  // a reader's own values never leave it
    ASSERT_TRUE(until([&] { return probes[1]->reads >= 3 && probes[2]->reads >= 3; }));
    for (int i : {1, 2}) {
        EXPECT_FLOAT_EQ(probes[i]->speed, 88.5f);
        EXPECT_EQ(probes[i]->gear, 4);
        EXPECT_FLOAT_EQ(probes[i]->pos.z, -3.0f);
        EXPECT_EQ(probes[i]->lastSender, 1);
    }
    EXPECT_EQ(probes[0]->reads, 0);
    EXPECT_GE(r[0]->sendRate(), 10);
    EXPECT_LE(r[0]->sendRate(), 20);

    // The observed list can be replaced; a view with none observed sends nothing.
    views[0]->clearObserved();
    int before = probes[1]->reads;
    settle(200);
    EXPECT_EQ(probes[1]->reads, before);
}

TEST_F(RoomTest, OwnershipRequestsFirstHandledWins) {
    auto r = room(3);
    std::vector<NetView*> finish;
    std::vector<std::vector<std::pair<int, int>>> transferred(3);
    for (int i = 0; i < 3; ++i) {
        finish.push_back(r[i]->registerSceneView(1, nullptr));
        r[i]->onOwnershipTransferred.subscribe([&transferred, i](NetView& v, int previous) {
            transferred[i].push_back({v.ownerActorNumber(), previous});
        });
        // The finish line's rule, on whichever client decides.
        r[i]->onOwnershipRequest.subscribe([](NetView& v, int requester) {
            if (v.ownerActorNumber() == 0) v.transferOwnership(requester);
        });
    }
    // Two players ask in the same instant: the master decides, the first handled wins.
    finish[1]->requestOwnership();
    finish[2]->requestOwnership();
    ASSERT_TRUE(until([&] { return transferred[0].size() == 1 && transferred[1].size() == 1 && transferred[2].size() == 1; }));
    settle(100);
    int winner = finish[0]->ownerActorNumber();
    EXPECT_TRUE(winner == 2 || winner == 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(transferred[i].size(), 1u) << "client " << i;
        EXPECT_EQ(transferred[i][0], (std::pair<int, int>{winner, 0}));
        EXPECT_EQ(finish[i]->ownerActorNumber(), winner);
        EXPECT_EQ(finish[i]->isMine(), r[i]->localActorNumber() == winner);
    }
    // Once owned, the owner decides; a third request is refused by its rule.
    finish[0]->requestOwnership();
    settle(100);
    EXPECT_EQ(finish[0]->ownerActorNumber(), winner);

    // A late joiner whose scene registered the view before joining keeps it and learns its owner.
    NetClient& late = connect("late");
    NetView* mine = late.registerSceneView(1, nullptr);
    ASSERT_NE(mine, nullptr);
    late.joinRoom(r[0]->room()->name);
    ASSERT_TRUE(until([&] { return late.inRoom(); }));
    ASSERT_EQ(late.findView(kSceneViewBase + 1), mine);
    EXPECT_EQ(mine->ownerActorNumber(), winner);
    EXPECT_FALSE(mine->isMine());
    // Leaving keeps the scene's view registered, without owner.
    late.leaveRoom(false);
    ASSERT_EQ(late.findView(kSceneViewBase + 1), mine);
    EXPECT_EQ(mine->ownerActorNumber(), 0);
}

TEST_F(RoomTest, MasterHandOverBeforePlayerLeft) {
    auto r = room(3);
    NetClient& a = *r[0];
    Resources::registerPrefab("WaypointsContainer", [](GameObject&) {});
    a.instantiateRoomObject("WaypointsContainer", {}, Quat::identity());
    a.setPlayerProperties(1, {{"robot_kills", std::int32_t{3}}});
    ASSERT_TRUE(until([&] { return r[1]->findView(1) && r[2]->findView(1) &&
                                   r[1]->player(1)->customProperties.count("robot_kills"); }));
    struct Seen {
        bool masterAlready = false;
        bool controlsRoomObject = false;
        int leftActor = 0;
        int leftKills = 0;
        int masterNumber = 0;
    };
    Seen seen[3];
    int switches[3] = {0, 0, 0};
    for (int i : {1, 2}) {
        NetClient* c = r[i];
        c->onMasterClientSwitched.subscribe([&switches, i](const NetPlayer&) { ++switches[i]; });
        c->onPlayerLeftRoom.subscribe([c, &seen, i](const NetPlayer& p) {
            seen[i].masterAlready = c->isMasterClient();
            seen[i].controlsRoomObject = c->findView(1) && c->findView(1)->isMine();
            seen[i].leftActor = p.actorNumber;
            seen[i].leftKills = netGet<std::int32_t>(p.customProperties, "robot_kills", -1);
            seen[i].masterNumber = c->room()->masterClientId;
        });
    }
    a.leaveRoom(false);  // the master leaves mid-match, for good
    ASSERT_TRUE(until([&] { return seen[1].leftActor == 1 && seen[2].leftActor == 1; }));
    EXPECT_TRUE(seen[1].masterAlready);  // actor 2 is next
    EXPECT_TRUE(seen[1].controlsRoomObject);
    EXPECT_FALSE(seen[2].masterAlready);
    EXPECT_FALSE(seen[2].controlsRoomObject);
    for (int i : {1, 2}) {
        EXPECT_EQ(seen[i].masterNumber, 2);
        EXPECT_EQ(seen[i].leftKills, 3);  // the leaving player keeps its last properties
        EXPECT_EQ(switches[i], 1);
    }
    // Room objects stay; the new master may now create them.
    EXPECT_NE(r[2]->findView(1), nullptr);
    NetView* next = r[1]->instantiateRoomObject("WaypointsContainer", {}, Quat::identity());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->viewId(), 2);
    ASSERT_TRUE(until([&] { return r[2]->findView(2) != nullptr; }));

    // A master that drops (inactive, may come back) hands over at once, not after its time to
    // live: the room objects must keep moving.
    std::vector<std::string> seenByThird;
    r[2]->onPlayerActivityChanged.subscribe([&](const NetPlayer& p) {
        seenByThird.push_back(std::to_string(p.actorNumber) + (p.isInactive ? " inactive" : " active") +
                              ", master " + std::to_string(r[2]->room()->masterClientId) +
                              (r[2]->findView(1)->isMine() ? ", controls the route" : ""));
    });
    r[1]->leaveRoom(true);
    ASSERT_TRUE(until([&] { return !seenByThird.empty(); }));
    EXPECT_EQ(seenByThird[0], "2 inactive, master 3, controls the route");
    EXPECT_TRUE(r[2]->isMasterClient());
    EXPECT_EQ(r[2]->room()->playerCount(), 2);  // the inactive player keeps its place
}

TEST_F(RoomTest, RejoinWithinTtlAndEmptyRoomTtl) {
    RoomOptions o;
    o.playerTtlMs = 2500;
    o.emptyRoomTtlMs = 300;
    auto r = room(2, o);
    NetClient& a = *r[0];
    NetClient& b = *r[1];
    Resources::registerPrefab("ResponsibleCard", [](GameObject&) {});
    b.setPlayerProperties(2, {{"Kills", std::int32_t{5}}});
    b.instantiate("ResponsibleCard", {}, Quat::identity());
    ASSERT_TRUE(until([&] { return a.findView(2001) != nullptr; }));
    std::vector<std::string> events;
    a.onPlayerActivityChanged.subscribe([&](const NetPlayer& p) { events.push_back(p.isInactive ? "inactive" : "active"); });
    a.onPlayerLeftRoom.subscribe([&](const NetPlayer&) { events.push_back("left"); });

    b.leaveRoom(true);
    ASSERT_TRUE(until([&] { return events.size() == 1; }));
    EXPECT_EQ(a.room()->playerCount(), 2);  // inactive players keep their place
    EXPECT_TRUE(a.player(2)->isInactive);
    EXPECT_NE(a.findView(2001), nullptr);
    ASSERT_TRUE(b.rejoinRoom());
    ASSERT_TRUE(until([&] { return b.inRoom() && events.size() == 2; }));
    EXPECT_EQ(b.localActorNumber(), 2);
    EXPECT_EQ(netGet<std::int32_t>(b.localPlayer()->customProperties, "Kills", 0), 5);
    EXPECT_NE(b.findView(2001), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"inactive", "active"}));
    // The next object continues the numbering.
    NetView* next = b.instantiate("ResponsibleCard", {}, Quat::identity());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->viewId(), 2002);

    // Past the time to live the player and its objects go, and "left" runs once.
    b.leaveRoom(true);
    ASSERT_TRUE(until([&] { return events.size() == 4; }, 8000));
    EXPECT_EQ(events.back(), "left");
    EXPECT_EQ(a.findView(2001), nullptr);
    EXPECT_EQ(a.room()->playerCount(), 1);
    EXPECT_FALSE(b.rejoinRoom() && until([&] { return b.inRoom(); }, 300));

    // An empty room lives for its empty-room time to live, then goes.
    std::string name = a.room()->name;
    a.leaveRoom(false);
    settle(50);
    EXPECT_EQ(srv->roomPlayerCount(name), 0);
    ASSERT_TRUE(until([&] { return srv->roomCount() == 0; }, 2000));
}

TEST_F(RoomTest, DeadClientIsNoticedAndItsObjectsLeaveAfterTtl) {
    RoomOptions o;
    o.playerTtlMs = 400;
    auto r = room(3, o);
    Resources::registerPrefab("ResponsibleCard", [](GameObject&) {});
    r[2]->instantiate("ResponsibleCard", {}, Quat::identity());
    r[2]->setPlayerProperties(3, {{"robot_name", std::string("Rex")}});
    ASSERT_TRUE(until([&] { return r[0]->findView(3001) && r[1]->findView(3001) &&
                                   r[0]->player(3)->customProperties.count("robot_name"); }));
    std::vector<std::string> seen;
    r[0]->onPlayerActivityChanged.subscribe([&](const NetPlayer& p) { seen.push_back(p.isInactive ? "inactive" : "active"); });
    r[0]->onPlayerLeftRoom.subscribe([&](const NetPlayer& p) {
        seen.push_back("left " + netGet<std::string>(p.customProperties, "robot_name", "?"));
    });
    // The third client stops answering: no goodbye, it is simply no longer pumped.
    NetClient* dead = r[2];
    auto it = std::find_if(clients.begin(), clients.end(), [&](auto& c) { return c.get() == dead; });
    std::unique_ptr<NetClient> zombie = std::move(*it);
    clients.erase(it);
    // Noticed within the peer timeout (600 ms here) plus the time to live (400 ms).
    ASSERT_TRUE(until([&] { return seen.size() == 2; }, 3000));
    EXPECT_EQ(seen, (std::vector<std::string>{"inactive", "left Rex"}));
    EXPECT_EQ(r[0]->findView(3001), nullptr);
    EXPECT_EQ(r[1]->findView(3001), nullptr);
    EXPECT_EQ(srv->roomViewCount(r[0]->room()->name), 0);
    zombie.reset();
}
