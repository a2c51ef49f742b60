// The game's facade: the in-process host, discovery on loopback, and the client pumped by the
// engine inside the frame.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "net_harness.h"
#include "platform/multiplayer.h"
#include "platform/resources.h"

using namespace engine;

namespace {

// Binds a throwaway socket with the port left at zero, which makes the kernel pick an unused one,
// then reads the choice back with getsockname. The socket is closed before returning so that the
// code under test can bind the number itself.
std::uint16_t freeUdpPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname reads this as the buffer size before overwriting it with the size it used, so it
    // must be set first.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port is stored in network byte order: 7350 is the bytes 0x1C 0xB6, which a little-endian
    // machine would otherwise read as 46620.
    return ntohs(a.sin_port);
}

}  // namespace

class HostTest : public testing_support::EngineTest {
protected:
    // The client, the host and the settings are reached through static calls and outlive a test,
    // so each is put back here. The client leaves while its host is still running, and the engine
    // is torn down last.
    void TearDown() override {
        Multiplayer::client().disconnect();
        Multiplayer::stopHost();
        Multiplayer::settings() = NetworkSettings{};
        EngineTest::TearDown();
    }
};

TEST_F(HostTest, HostIsFoundOnLoopbackAndJoinedThroughTheFrame) {
    NetworkSettings& net = Multiplayer::settings();
    net.hostBind = "127.0.0.1";
    net.hostPort = freeUdpPort();
    net.discoveryAddress = "127.0.0.1";  // never a broadcast in tests
    net.discoveryPort = freeUdpPort();
    ASSERT_TRUE(Multiplayer::startHost());
    EXPECT_TRUE(Multiplayer::isHosting());

    auto hosts = Multiplayer::discoverHosts(500);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].address, "127.0.0.1");
    EXPECT_EQ(hosts[0].port, net.hostPort);

    // No server configured: the connect settings name the in-process host.
    ConnectSettings s = Multiplayer::connectSettings();
    EXPECT_EQ(s.host, "127.0.0.1");
    EXPECT_EQ(s.port, net.hostPort);
    MultiplayerClient& c = Multiplayer::client();
    bool joinedInFrame = false;
    // Time::frameCount() is sampled inside the callback, which shows that the join was reported
    // once the engine had begun running frames.
    c.onJoinedRoom.subscribe([&] { joinedInFrame = Time::frameCount() > 0; });
    ASSERT_TRUE(c.connect(s));
    // Headless frames run faster than real time; the host is a real thread, so give it time.
    auto framesUntil = [](const std::function<bool()>& pred) {
        // 2500 rounds with a 2 ms sleep give the host at least five real seconds. The condition is
        // tested once more after the loop, so success on the last frame counts.
        for (int i = 0; i < 2500 && !pred(); ++i) {
            Engine::frame(1.0f / 60.0f);
            ::usleep(2000);
        }
        return pred();
    };
    ASSERT_TRUE(framesUntil([&] { return c.isConnectedAndReady(); }));
    c.createRoom("", {});
    framesUntil([&] { return c.inRoom(); });
    ASSERT_TRUE(c.inRoom());
    EXPECT_TRUE(joinedInFrame);

    // The engine's object factory builds network-created objects from templates.
    Resources::registerPrefab("ResponsibleCard", [](GameObject&) {});
    NetView* v = c.instantiate("ResponsibleCard", {1, 2, 3}, Quat::identity());
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->gameObject(), nullptr);
    EXPECT_EQ(v->gameObject()->name(), "ResponsibleCard(Clone)");
    // A resource name that was never registered must give a null view, not an empty object.
    EXPECT_EQ(c.instantiate("Vehicles/NoSuchCar", {}, Quat::identity()), nullptr);

    Multiplayer::stopHost();
    EXPECT_FALSE(Multiplayer::isHosting());
}

TEST_F(HostTest, ServerSettingTable) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"example.org:7350", true, "example.org", 7350},
        {"127.0.0.1:1", true, "127.0.0.1", 1},
        {"127.0.0.1", false, "", 0},
        {":7350", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:12x", false, "", 0},
        {"host:1234567", false, "", 0},
    };
    // The upper limit is tested beyond 65535 because narrowing to 16 bits would hide the error:
    // 65536 would become 0 and 1234567 would become 54919, a plausible port.
    for (const Case& c : cases) {
        std::string h;
        std::uint16_t p = 0;
        EXPECT_EQ(Multiplayer::parseHostPort(c.text, h, p), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(h, c.host);
            EXPECT_EQ(p, c.port);
        }
    }
    Multiplayer::settings().server = "10.0.0.9:7400";
    ConnectSettings s = Multiplayer::connectSettings();
    EXPECT_EQ(s.host, "10.0.0.9");
    EXPECT_EQ(s.port, 7400);
}
