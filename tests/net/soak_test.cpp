// Seven clients through a lossy, delaying, reordering link: every property update and every
// reliable call arrives in order per sender, and the stream's last value converges.
#include <gtest/gtest.h>

#include "net_harness.h"
#include "udp_proxy.h"

using namespace engine;
using namespace nettest;

namespace {

// Sends the same numbered sequence by three routes and compares what arrives. In each round every
// client sets a property, calls an RPC and changes the Counter that its car's view streams.
// Receivers append property and RPC numbers to lists keyed by receiver and sender, while the
// stream is judged only by its last value. All traffic passes through LossyProxy, so the server
// must be running before the proxy is made, and the clients must connect to the proxy's port.
class Counter : public Component, public NetObserver {
public:
    // The streamed values run from 0 to 240, so neither this start value nor the -2 fallback can
    // be mistaken for a received one.
    std::int32_t value = -1;
    void onSerializeNetworkView(NetStream& s, const NetMessageInfo&) override {
        if (s.isWriting()) s.sendNext(value);
        else value = s.receive<std::int32_t>(-2);
    }
};

}  // namespace

class SoakTest : public NetTest {};

TEST_F(SoakTest, SevenClientsThroughALossyLink) {
    constexpr int kClients = 7;
    constexpr int kUpdates = 25;
    server::ServerConfig cfg = testConfig();
    cfg.peerTimeoutMs = 3000;
    startServer(cfg);
    // Drops 5% each way and delays the rest by 50 to 110 ms, so two datagrams sent less than 60 ms
    // apart can swap places. The proxy's thread ends after 28 seconds, whatever stage the test has
    // reached.
    LossyProxy proxy(srv->port(), LossyProxy::Link{0.05, 80, 30}, 28.0);
    Resources::registerPrefab("Car", [](GameObject& g) { g.addComponent<Counter>(); });

    std::vector<NetClient*> c;
    for (int i = 0; i < kClients; ++i) {
        ConnectSettings s = settingsFor("p" + std::to_string(i + 1));
        // Replaces the server's own port; with that port the client would bypass the lossy link.
        s.port = proxy.port();
        s.timeoutMs = 3000;
        // The unique_ptr in clients owns the client, and c holds plain pointers for access by
        // index.
        clients.push_back(std::make_unique<NetClient>());
        c.push_back(clients.back().get());
        c.back()->setObjectFactory([](const std::string& res, Vec3 p, Quat q) -> GameObject* {
            auto prefab = Resources::load(res);
            return prefab ? instantiate(*prefab, p, q) : nullptr;
        });
        // Limits each car's view to its Counter, on the sender's copy and the receivers' copies
        // alike.
        c.back()->onViewCreated.subscribe([](NetView& v) {
            if (v.gameObject())
                if (auto* k = v.gameObject()->getComponent<Counter>()) v.setOnlyObserved(*k);
        });
        c.back()->connect(s);
    }
    ASSERT_TRUE(until([&] { return std::all_of(c.begin(), c.end(), [](NetClient* x) { return x->isConnectedAndReady(); }); }, 8000));
    // The room must exist before the others join it by name, so the first client waits until it is
    // inside.
    c[0]->createRoom("soak", {});
    ASSERT_TRUE(until([&] { return c[0]->inRoom(); }, 5000));
    for (int i = 1; i < kClients; ++i) c[i]->joinRoom("soak");
    // Calls go to the others in the room, so nothing is sent until each client counts all seven
    // players.
    ASSERT_TRUE(until([&] {
        return std::all_of(c.begin(), c.end(), [](NetClient* x) { return x->inRoom() && x->room()->playerCount() == kClients; });
    }, 8000));

    // What each client saw from each sender, in arrival order.
    std::map<std::pair<int, int>, std::vector<int>> props, calls;
    std::vector<NetView*> cars;
    for (int i = 0; i < kClients; ++i) {
        NetClient* me = c[i];
        me->onPlayerPropertiesUpdate.subscribe([&props, me](const NetPlayer& p, const PropertyTable& t) {
            auto it = t.find("seq");
            // An update may come without seq, and a client's own changes are skipped because only
            // remote arrivals are measured.
            if (it != t.end() && p.actorNumber != me->localActorNumber())
                props[{me->localActorNumber(), p.actorNumber}].push_back(*netAs<std::int32_t>(it->second));
        });
        cars.push_back(me->instantiate("Car", {}, Quat::identity()));
        ASSERT_NE(cars.back(), nullptr);
    }
    // The RPC handler is added to each client's own copy of each view, so all 7 x 7 copies must
    // exist first.
    ASSERT_TRUE(until([&] { return std::all_of(c.begin(), c.end(), [](NetClient* x) { return x->views().size() == kClients; }); }, 8000));
    for (int i = 0; i < kClients; ++i)
        for (NetView* v : c[i]->views()) {
            NetClient* me = c[i];
            v->addRpc("tick", [&calls, me](const NetArgs& a, const NetMessageInfo& info) {
                if (info.senderActor != me->localActorNumber())
                    calls[{me->localActorNumber(), info.senderActor}].push_back(*netAs<std::int32_t>(a.at(0)));
            });
        }

    for (int k = 0; k < kUpdates; ++k) {
        for (int i = 0; i < kClients; ++i) {
            int actor = c[i]->localActorNumber();
            c[i]->setPlayerProperties(actor, {{"seq", std::int32_t{k}}});
            cars[i]->rpc("tick", NetTarget::Others, {std::int32_t{k}});
            // The factor of ten keeps stream values distinct from sequence numbers; the last round
            // leaves 24 * 10 = 240.
            cars[i]->gameObject()->getComponent<Counter>()->value = k * 10;
        }
        settle(40);
    }
    // Done when, for each ordered pair of different clients, both lists hold at least 25 entries
    // and the receiver's copy of the sender's car shows 240. The view id is what links the copies
    // on different clients.
    auto complete = [&] {
        for (int i = 0; i < kClients; ++i)
            for (int j = 0; j < kClients; ++j) {
                if (i == j) continue;
                auto key = std::make_pair(c[i]->localActorNumber(), c[j]->localActorNumber());
                if (props[key].size() < kUpdates || calls[key].size() < kUpdates) return false;
                Counter* k = c[i]->findView(cars[j]->viewId())->gameObject()->getComponent<Counter>();
                if (k->value != (kUpdates - 1) * 10) return false;
            }
        return true;
    };
    ASSERT_TRUE(until(complete, 12000)) << "forwarded " << proxy.forwarded() << ", dropped " << proxy.droppedCount();
    std::vector<int> expected(kUpdates);
    for (int k = 0; k < kUpdates; ++k) expected[k] = k;
    // Comparing whole lists catches a duplicate, a gap or a swap, which a count alone would miss.
    for (auto& [key, seen] : props) EXPECT_EQ(seen, expected) << "properties of " << key.second << " on " << key.first;
    for (auto& [key, seen] : calls) EXPECT_EQ(seen, expected) << "calls of " << key.second << " on " << key.first;
    // Seven receivers with six senders each make 42 pairs.
    EXPECT_EQ(props.size(), static_cast<std::size_t>(kClients * (kClients - 1)));
    // If the link had dropped nothing, the run would say nothing about loss.
    EXPECT_GT(proxy.droppedCount(), 0u);
    for (NetClient* x : c) EXPECT_EQ(x->malformedReceived(), 0u);
}
