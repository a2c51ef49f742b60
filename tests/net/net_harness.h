// A room server and its clients in one test process, on loopback, pumped by hand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/net_client.h"
#include "server/room_server.h"
#include "support/engine_fixture.h"

namespace nettest {

using engine::net::NetClient;

/// Settings for tests: short timeouts, loopback only, room for 7 clients from one address.
inline server::ServerConfig testConfig() {
    server::ServerConfig c;
    c.bind = "127.0.0.1";
    c.port = 0;
    c.maxPeersPerAddress = 16;
    c.peerTimeoutMs = 600;
    c.logLevel = getenv("NETLOG") ? getenv("NETLOG") : "error";
    return c;
}

class NetTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        startServer(testConfig());
    }
    void TearDown() override {
        clients.clear();
        if (srv) srv->shutdown(0);
        srv.reset();
        EngineTest::TearDown();
    }
    void startServer(const server::ServerConfig& cfg) {
        clients.clear();
        srv = std::make_unique<server::RoomServer>(cfg);
        std::string err;
        ASSERT_TRUE(srv->start(err)) << err;
    }
    engine::ConnectSettings settingsFor(const std::string& nick) const {
        engine::ConnectSettings s;
        s.host = "127.0.0.1";
        s.port = srv->port();
        s.nickName = nick;
        s.timeoutMs = 600;
        return s;
    }
    /// One round: the server, then every client.
    void pump() {
        srv->step(0);
        for (auto& c : clients) c->update();
        extraPump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    /// Pumps until `pred` holds, at most `ms` milliseconds of wall time.
    bool until(const std::function<bool()>& pred, int ms = 3000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pump();
            if (pred()) return true;
        }
        return pred();
    }
    /// Pumps for `ms` milliseconds.
    void settle(int ms = 60) {
        until([] { return false; }, ms);
    }
    NetClient& connect(const std::string& nick) { return connectWith(settingsFor(nick)); }
    NetClient& connectWith(const engine::ConnectSettings& s) {
        clients.push_back(std::make_unique<NetClient>());
        NetClient& c = *clients.back();
        c.connect(s);
        EXPECT_TRUE(until([&] { return c.isConnectedAndReady(); })) << s.nickName << " did not connect";
        return c;
    }
    /// The first client creates a room with `o`, the others join it by name.
    std::vector<NetClient*> room(int players, engine::RoomOptions o = {}) {
        std::vector<NetClient*> out;
        for (int i = 0; i < players; ++i) out.push_back(&connect("p" + std::to_string(i + 1)));
        out[0]->createRoom("", o);
        EXPECT_TRUE(until([&] { return out[0]->inRoom(); }));
        for (int i = 1; i < players; ++i) {
            out[i]->joinRoom(out[0]->room()->name);
            EXPECT_TRUE(until([&] { return out[i]->inRoom(); }));
        }
        EXPECT_TRUE(until([&] {
            for (auto* c : out)
                if (c->room()->playerCount() != players) return false;
            return true;
        }));
        return out;
    }
    std::function<void()> extraPump = [] {};
    std::unique_ptr<server::RoomServer> srv;
    std::vector<std::unique_ptr<NetClient>> clients;
};

}  // namespace nettest
