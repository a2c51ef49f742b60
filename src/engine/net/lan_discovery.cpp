/*
 * Lets a player find hosts over UDP with one query and one answer datagram. The responder holds a
 * non-blocking socket and answers whatever has queued up each time poll() is called, while the
 * search side sends once and blocks until its deadline. Both ends share the answer layout: six tag
 * bytes, the game port high byte first, one byte of player count, then the name without a
 * terminator.
 */
#include "engine/net/lan_discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace engine::net {

namespace {
constexpr char kQuery[] = "VNTR?1";
constexpr char kAnswer[] = "VNTR!1";
// Leaves out the terminating zero of the tags.
constexpr std::size_t kTagLen = 6;

// Judges by the last byte being 255; no netmask is consulted.
bool isBroadcast(in_addr a) {
    std::uint32_t h = ntohl(a.s_addr);
    return h == 0xffffffffu || (h & 0xffu) == 0xffu;
}
}  // namespace

LanResponder::~LanResponder() { close(); }

bool LanResponder::open(const std::string& bindAddress, std::uint16_t port, std::uint16_t gamePort, const std::string& name) {
    // Reopening drops the earlier socket. After a failure fd_ is -1, which turns poll() into a
    // no-op.
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, bindAddress.c_str(), &a.sin_addr) != 1 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close();
        return false;
    }
    gamePort_ = gamePort;
    // At most 32 bytes, so an answer is at most 9 + 32 = 41 bytes and fits the 64-byte buffer in
    // poll().
    name_ = name.substr(0, 32);
    return true;
}

void LanResponder::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void LanResponder::poll(int players) {
    if (fd_ < 0) return;
    // The limit of 16 datagrams keeps a burst from holding up the caller.
    for (int i = 0; i < 16; ++i) {
        char buf[64];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Also the normal way out, when the queue is empty.
        if (n < 0) return;
        if (static_cast<std::size_t>(n) != kTagLen || std::memcmp(buf, kQuery, kTagLen) != 0) continue;
        char out[64];
        std::memcpy(out, kAnswer, kTagLen);
        // Port 7777 travels as 30, 97, since 30 * 256 + 97 = 7777.
        out[6] = static_cast<char>(gamePort_ >> 8);
        out[7] = static_cast<char>(gamePort_ & 0xff);
        out[8] = static_cast<char>(std::min(players, 255));
        std::memcpy(out + 9, name_.data(), name_.size());
        // The answer goes back to the one asker only, never to a broadcast address.
        ::sendto(fd_, out, 9 + name_.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

std::vector<LanHost> discoverLanHosts(const std::string& address, std::uint16_t port, int waitMs) {
    std::vector<LanHost> hosts;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return hosts;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) {
        ::close(fd);
        return hosts;
    }
    if (isBroadcast(to.sin_addr)) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    }
    ::sendto(fd, kQuery, kTagLen, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // One fixed deadline: each round waits only for the time left, so steady answers cannot
    // prolong the search.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    while (hosts.size() < 64) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buf[64];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Nine bytes is a full header with an empty name.
        if (n < 9 || std::memcmp(buf, kAnswer, kTagLen) != 0) continue;
        LanHost h;
        char ip[INET_ADDRSTRLEN] = {0};
        ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        h.address = ip;
        // Plain char may be signed; without the casts a byte above 127 would turn negative and
        // spoil the port.
        h.port = static_cast<std::uint16_t>((static_cast<unsigned char>(buf[6]) << 8) | static_cast<unsigned char>(buf[7]));
        h.players = static_cast<unsigned char>(buf[8]);
        // Keeps printable ASCII only, dropping other bytes from the received name.
        for (ssize_t i = 9; i < n; ++i)
            if (buf[i] >= 0x20 && buf[i] < 0x7f) h.name.push_back(buf[i]);
        hosts.push_back(h);
    }
    ::close(fd);
    return hosts;
}

}  // namespace engine::net
