// Finding hosts on the local network: a host answers small UDP queries on the discovery port;
// a player who asks for hosts sends one query to the discovery address (a setting: the LAN's
// broadcast address in a windowed game, loopback in tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/multiplayer.h"

namespace engine::net {

/// Answers discovery queries; poll() from the host's thread.
class LanResponder {
public:
    ~LanResponder();
    /// Binds `bindAddress`:`port` (UDP). False when it cannot.
    bool open(const std::string& bindAddress, std::uint16_t port, std::uint16_t gamePort, const std::string& name);
    void close();
    /// Answers the queries that arrived (at most a few per call).
    void poll(int players);

private:
    int fd_ = -1;
    std::uint16_t gamePort_ = 0;
    std::string name_;
};

/// Sends one query to `address`:`port` and gathers the answers for `waitMs` (bounded, at most
/// 64 hosts). Sets SO_BROADCAST only when the address is a broadcast address.
std::vector<LanHost> discoverLanHosts(const std::string& address, std::uint16_t port, int waitMs);

}  // namespace engine::net
