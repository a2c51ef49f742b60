// The game's facade of the room service: its one client, pumped by the engine every frame,
// and the in-process host.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/net/lan_discovery.h"
#include "engine/net/net_client.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "server/room_server.h"

namespace engine {

namespace {

class NetSystem final : public System {
public:
    void input() override {
        if (client) client->update();
    }
    void reset() override {
        // A new client replaces the old one, whose destructor drops its connection without
        // callbacks. References taken from Multiplayer::client() before a reset dangle afterwards,
        // so fetch it again. The object factory must be installed anew because it belonged to the
        // old client.
        if (client) client = std::make_unique<net::NetClient>();
        installFactory();
    }
    void installFactory() {
        client->setObjectFactory([](const std::string& resource, Vec3 pos, Quat rot) -> GameObject* {
            auto prefab = Resources::load(resource);
            return prefab ? engine::instantiate(*prefab, pos, rot) : nullptr;
        });
    }
    std::unique_ptr<net::NetClient> client;
};

NetSystem& netSystem() {
    static NetSystem s;
    static bool added = false;
    if (!added) {
        added = true;
        // The client must exist before the factory is installed and before the engine can call
        // into the system. The flag keeps later calls from replacing the client or registering
        // twice.
        s.client = std::make_unique<net::NetClient>();
        s.installFactory();
        Engine::addSystem(&s, SystemOrder::Network);
    }
    return s;
}

struct Host {
    std::unique_ptr<server::RoomServer> server;
    net::LanResponder lan;
    std::thread thread;
    std::atomic<bool> stop{false};
};
std::unique_ptr<Host>& host() {
    static std::unique_ptr<Host> h;
    return h;
}

}  // namespace

bool Multiplayer::parseHostPort(const std::string& text, std::string& hostName, std::uint16_t& port) {
    auto colon = text.rfind(':');
    // The last test caps the port at five digits: "h:65535" passes, "h:655350" is refused. That
    // also keeps n far from overflow in the loop below.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || colon + 6 < text.size()) return false;
    long n = 0;
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
    }
    if (n < 1 || n > 65535) return false;
    // The outputs are written only after every check has passed, so a failed parse leaves the
    // caller's values alone.
    hostName = text.substr(0, colon);
    port = static_cast<std::uint16_t>(n);
    return true;
}

MultiplayerClient& Multiplayer::client() { return *netSystem().client; }

NetworkSettings& Multiplayer::settings() {
    static NetworkSettings s;
    return s;
}

bool Multiplayer::startHost() {
    // Already hosting counts as success; changed settings take effect only after stopHost.
    if (host()) return true;
    server::ServerConfig cfg;
    cfg.bind = settings().hostBind;
    cfg.port = settings().hostPort;
    auto h = std::make_unique<Host>();
    h->server = std::make_unique<server::RoomServer>(cfg);
    h->server->log().setStderr(false);
    std::string error;
    if (!h->server->start(error)) {
        Log::error("cannot host: " + error);
        return false;
    }
    if (!h->lan.open(settings().hostBind, settings().discoveryPort, h->server->port(), "Vantori host"))
        Log::info("LAN discovery answers are off: the discovery port is taken");
    // The thread keeps a plain pointer because h is moved away below. The move changes the owner,
    // not the address of the Host.
    Host* raw = h.get();
    h->thread = std::thread([raw] {
        while (!raw->stop.load()) {
            raw->server->step(10);
            raw->lan.poll(raw->server->sessionCount());
        }
        // The server is shut down on the same thread that steps it, after the last step.
        raw->server->shutdown();
    });
    host() = std::move(h);
    Log::info("hosting on port " + std::to_string(settings().hostPort));
    return true;
}

void Multiplayer::stopHost() {
    auto& h = host();
    if (!h) return;
    // The order matters: raise the flag, join, then free. The thread uses the Host until it ends,
    // and destroying a joinable std::thread terminates the process.
    h->stop = true;
    if (h->thread.joinable()) h->thread.join();
    h.reset();
}

bool Multiplayer::isHosting() { return host() != nullptr; }

std::vector<LanHost> Multiplayer::discoverHosts(int waitMs) {
    return net::discoverLanHosts(settings().discoveryAddress, settings().discoveryPort, waitMs);
}

ConnectSettings Multiplayer::connectSettings() {
    ConnectSettings c;
    const std::string& s = settings().server;
    if (!s.empty()) {
        std::string hostName;
        std::uint16_t port = 0;
        if (parseHostPort(s, hostName, port)) {
            c.host = hostName;
            c.port = port;
        } else {
            Log::error("the server setting '" + s + "' is not HOST:PORT; using the local host");
            c.port = settings().hostPort;
        }
    } else {
        // With no server set, the client goes to this machine, on the port startHost binds.
        c.host = "127.0.0.1";
        c.port = settings().hostPort;
    }
    return c;
}

}  // namespace engine
