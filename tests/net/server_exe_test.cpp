// The server's settings and the vantori-server executable: config file, command line, logs,
// and a clean stop on SIGTERM that tells the clients.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "net_harness.h"

using namespace engine;
using namespace nettest;

// Checks the settings parser, the rotating log and the real executable. The first tests call
// parseConfig and ServerLog in this process. The later ones start the server binary with spawn,
// read its standard error through a pipe and collect its exit code with waitExit. The shutdown
// test learns the child's port from that output, so it has to read the pipe before a client can
// connect. Whoever spawns a child must both wait for it and close its pipe.
TEST(ServerConfigTest, SampleConfigStatesTheDefaults) {
    // The sample file documents the defaults: reading it must change nothing.
    std::ifstream f(VANTORI_SAMPLE_CONFIG);
    // An unopened file would give empty text, and comparing the result of that with the defaults
    // would prove nothing.
    ASSERT_TRUE(f);
    std::stringstream ss;
    ss << f.rdbuf();
    // Both objects start from the same defaults, so a key the sample leaves out still compares
    // equal. A test failure means that the sample states a different value.
    server::ServerConfig fromFile, defaults;
    std::string err;
    ASSERT_TRUE(server::parseConfig(ss.str(), fromFile, err)) << err;
    EXPECT_EQ(fromFile.bind, defaults.bind);
    EXPECT_EQ(fromFile.port, defaults.port);
    EXPECT_EQ(fromFile.appId, defaults.appId);
    EXPECT_EQ(fromFile.maxPeers, defaults.maxPeers);
    EXPECT_EQ(fromFile.maxPeersPerAddress, defaults.maxPeersPerAddress);
    EXPECT_EQ(fromFile.maxRooms, defaults.maxRooms);
    EXPECT_EQ(fromFile.maxPlayersPerRoom, defaults.maxPlayersPerRoom);
    EXPECT_EQ(fromFile.maxPacketBytes, defaults.maxPacketBytes);
    EXPECT_EQ(fromFile.maxStreamBytes, defaults.maxStreamBytes);
    EXPECT_EQ(fromFile.messagesPerSecond, defaults.messagesPerSecond);
    EXPECT_EQ(fromFile.messageBurst, defaults.messageBurst);
    EXPECT_EQ(fromFile.maxStrikesPerSecond, defaults.maxStrikesPerSecond);
    EXPECT_EQ(fromFile.maxPropertiesPerPlayer, defaults.maxPropertiesPerPlayer);
    EXPECT_EQ(fromFile.maxRoomProperties, defaults.maxRoomProperties);
    EXPECT_EQ(fromFile.maxPropertyBytes, defaults.maxPropertyBytes);
    EXPECT_EQ(fromFile.maxViewsPerPlayer, defaults.maxViewsPerPlayer);
    EXPECT_EQ(fromFile.maxRoomViews, defaults.maxRoomViews);
    EXPECT_EQ(fromFile.maxSceneViews, defaults.maxSceneViews);
    EXPECT_EQ(fromFile.maxRpcNameLength, defaults.maxRpcNameLength);
    EXPECT_EQ(fromFile.maxRpcArgs, defaults.maxRpcArgs);
    EXPECT_EQ(fromFile.maxNameLength, defaults.maxNameLength);
    EXPECT_EQ(fromFile.maxResourceLength, defaults.maxResourceLength);
    EXPECT_EQ(fromFile.maxStringBytes, defaults.maxStringBytes);
    EXPECT_EQ(fromFile.maxDepth, defaults.maxDepth);
    EXPECT_EQ(fromFile.sendRate, defaults.sendRate);
    EXPECT_EQ(fromFile.peerTimeoutMs, defaults.peerTimeoutMs);
    EXPECT_EQ(fromFile.playerTtlCapMs, defaults.playerTtlCapMs);
    EXPECT_EQ(fromFile.emptyRoomTtlCapMs, defaults.emptyRoomTtlCapMs);
    EXPECT_EQ(fromFile.logLevel, defaults.logLevel);
    EXPECT_EQ(fromFile.logFile, defaults.logFile);
    EXPECT_EQ(fromFile.logFileMaxBytes, defaults.logFileMaxBytes);
    EXPECT_EQ(fromFile.logFileKeep, defaults.logFileKeep);
}

TEST(ServerConfigTest, LinesTable) {
    struct Case {
        const char* text;
        bool ok;
        // Looked for as a substring of the error, and only when ok is false.
        const char* errorPart;
    };
    const Case cases[] = {
        {"port = 9000\nbind = 127.0.0.1  # local only\n", true, ""},
        {"# only a comment\n\n", true, ""},
        {"send_rate = 20", true, ""},
        {"send_rate = 21", false, "line 1: send_rate"},
        {"send_rate = 9", false, "send_rate"},
        {"peer_timeout_ms = 4000", false, "peer_timeout_ms"},
        {"port = 70000", false, "port"},
        {"port = 12abc", false, "port"},
        {"max_rooms = -1", false, "max_rooms"},
        {"\nmax_peers", false, "line 2: expected key = value"},
        {"no_such_key = 1", false, "unknown key 'no_such_key'"},
        {"log_level = loud", false, "log_level"},
        {"max_peers = 99999999999999999999", false, "max_peers"},
    };
    for (const Case& c : cases) {
        // A fresh config for each row keeps a value set by one case out of the next.
        server::ServerConfig cfg;
        std::string err;
        EXPECT_EQ(server::parseConfig(c.text, cfg, err), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_NE(err.find(c.errorPart), std::string::npos) << c.text << " -> " << err;
        }
    }
}

TEST(ServerLogTest, FileIsRotatedBySize) {
    auto dir = testing_support::makeTempDir("log");
    std::string path = (dir / "server.log").string();
    server::ServerLog log;
    log.setStderr(false);
    // 2048 bytes per file and two old files kept, so the set is server.log, .1 and .2.
    ASSERT_TRUE(log.setFile(path, 2048, 2));
    // Each message is 46 to 48 characters, 9490 in all. That is more than four times the size
    // limit, so the oldest kept file must also have been replaced and a .3 would show up if the
    // count were ignored.
    for (int i = 0; i < 200; ++i) log.info("line " + std::to_string(i) + std::string(40, '.'));
    EXPECT_TRUE(std::filesystem::exists(path + ".1"));
    EXPECT_TRUE(std::filesystem::exists(path + ".2"));
    EXPECT_FALSE(std::filesystem::exists(path + ".3"));
    // The extra 128 bytes leave room for a line that carries the file past the limit before it is
    // rotated.
    EXPECT_LE(std::filesystem::file_size(path), 2048u + 128u);
    std::ifstream f(path);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The newest message has to be in the current file, not in a rotated one.
    EXPECT_NE(text.find("line 199"), std::string::npos);
    std::filesystem::remove_all(dir);
}

namespace {

struct Child {
    // Stays -1 when the pipe cannot be made, and fork also returns -1 on failure, so callers check
    // for a pid above 0.
    pid_t pid = -1;
    int err = -1;  // read end of its standard error
};

// Runs args[0] with its standard error on a pipe. execv does not search PATH, so args[0] must be a
// usable path; if it fails the child exits with 127, which no test expects. The parent closes its
// write end so that the pipe can reach end of file, and makes the read end non-blocking so that
// drain returns when there is nothing to read.
Child spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        // The pointers refer to the strings in args, which live until execv replaces the process
        // image. execv needs the closing null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    return {pid, fds[0]};
}

// Polls for the child's end every 10 ms, so 5000 means 500 tries or about five seconds. A normal
// exit gives its code, and death by a signal gives 128 plus the signal number. On timeout the
// child is killed and reaped, so no zombie is left, and the result is -1.
int waitExit(pid_t pid, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Reads until the pipe is empty or closed. The text gathers in acc over many calls, so a message
// split between two reads is still found whole.
std::string drain(int fd, std::string& acc) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) acc.append(buf, static_cast<std::size_t>(n));
    return acc;
}

}  // namespace

class ServerExeTest : public NetTest {};

TEST_F(ServerExeTest, CommandLineTable) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Bad arguments and an unreadable config give 2, while a failure to start listening gives 1.
    // The last row uses port 0 so that the address is its only fault.
    const Case cases[] = {
        {{"--help"}, 0},
        {{"--port"}, 2},
        {{"--port", "99999"}, 2},
        {{"--bogus"}, 2},
        {{"--config", "/nonexistent/vantori.conf"}, 2},
        {{"--bind", "not-an-address", "--port", "0"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{VANTORI_SERVER_EXE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Child ch = spawn(args);
        ASSERT_GT(ch.pid, 0);
        EXPECT_EQ(waitExit(ch.pid, 5000), c.exitCode) << c.args[0];
        ::close(ch.err);
    }
}

TEST_F(ServerExeTest, SigtermClosesRoomsAndTellsClients) {
    auto dir = testing_support::makeTempDir("srv");
    std::string logFile = (dir / "server.log").string();
    // Port 0 lets the system pick a free port, so parallel runs do not collide.
    Child ch = spawn({VANTORI_SERVER_EXE, "--bind", "127.0.0.1", "--port", "0", "--log-file", logFile});
    ASSERT_GT(ch.pid, 0);
    std::string out;
    std::uint16_t port = 0;
    for (int i = 0; i < 300 && !port; ++i) {
        drain(ch.err, out);
        auto at = out.find("listening on 127.0.0.1:");
        // The searched text is 23 characters long, so at + 23 is the first digit of the port. atoi
        // stops at the first character that is not a digit.
        if (at != std::string::npos) port = static_cast<std::uint16_t>(std::atoi(out.c_str() + at + 23));
        ::usleep(10000);
    }
    ASSERT_NE(port, 0) << out;
    srv.reset();  // this test talks to the child process only
    NetClient c;
    std::vector<DisconnectCause> causes;
    c.onDisconnected.subscribe([&](DisconnectCause k) { causes.push_back(k); });
    ConnectSettings s;
    s.port = port;
    c.connect(s);
    // The client is driven by update, so waiting has to keep calling it. The loop gives up after
    // 3000 rounds of about 1 ms and returns the condition's final state.
    auto pumpUntil = [&](const std::function<bool()>& pred) {
        for (int i = 0; i < 3000 && !pred(); ++i) {
            c.update();
            ::usleep(1000);
        }
        return pred();
    };
    ASSERT_TRUE(pumpUntil([&] { return c.isConnectedAndReady(); }));
    c.createRoom("", {});
    ASSERT_TRUE(pumpUntil([&] { return c.inRoom(); }));
    ::kill(ch.pid, SIGTERM);
    // The signal was sent only once the client was in a room, so the shutdown has both a room to
    // close and a client to tell.
    ASSERT_TRUE(pumpUntil([&] { return !causes.empty(); }));
    EXPECT_EQ(causes[0], DisconnectCause::ServerShutdown);
    // Exit code 0 shows that the server handled the signal; being killed by SIGTERM would give 128
    // + 15 = 143.
    EXPECT_EQ(waitExit(ch.pid, 5000), 0);
    // Output written before the exit stays in the pipe, so this last read picks up the closing
    // messages.
    drain(ch.err, out);
    ::close(ch.err);
    EXPECT_NE(out.find("stop requested"), std::string::npos);
    std::ifstream f(logFile);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("joined room"), std::string::npos);
    EXPECT_NE(text.find("server stopped"), std::string::npos);
    std::filesystem::remove_all(dir);
}
