// The room server's settings: defaults, the config file and the command line.
//
// The config file holds "key = value" lines; "#" starts a comment; unknown keys and bad values
// are errors (a server must not start on a setting it misread). packaging/vantori-server.conf
// lists every key with its default.
#pragma once

#include <cstdint>
#include <string>

namespace server {

struct ServerConfig {
    // Where to listen.
    std::string bind = "0.0.0.0";     ///< address to bind; 127.0.0.1 keeps it on this machine
    std::uint16_t port = 7350;        ///< UDP port; 0 picks a free one
    std::string appId = "vantori";    ///< clients with another application id are refused

    // Capacity.
    int maxPeers = 512;               ///< connections at once
    int maxPeersPerAddress = 8;       ///< connections from one IP address
    int maxRooms = 256;
    int maxPlayersPerRoom = 16;       ///< cap of a room's max players (and the value for 0)

    // Rates and caps of what one client may send.
    int maxPacketBytes = 4096;        ///< larger packets are refused by the transport
    int maxStreamBytes = 1200;        ///< one stream frame
    int messagesPerSecond = 240;      ///< sustained packets per second per peer
    int messageBurst = 480;           ///< packets a peer may send at once before the rate applies
    int maxStrikesPerSecond = 64;     ///< refused or malformed packets before the peer is dropped
    int maxPropertiesPerPlayer = 64;  ///< keys in one player's table
    int maxRoomProperties = 64;       ///< keys in a room's table
    int maxPropertyBytes = 256;       ///< key plus value of one property, encoded
    int maxViewsPerPlayer = 16;       ///< network-created objects one player owns
    int maxRoomViews = 64;            ///< room objects of one room
    int maxSceneViews = 64;           ///< scene views of one room that saw an ownership change
    int maxRpcNameLength = 32;
    int maxRpcArgs = 8;
    int maxNameLength = 32;           ///< nicknames, lobby and room names
    int maxResourceLength = 64;       ///< resource names of created objects
    int maxStringBytes = 256;         ///< one string value
    int maxDepth = 3;                 ///< nesting of a client's messages

    // Timing.
    int sendRate = 15;                ///< stream messages per second per view (10..20)
    int peerTimeoutMs = 3000;         ///< silence after which a peer counts as gone (< player TTL)
    int playerTtlCapMs = 60000;       ///< longest player time to live a room may ask for
    int emptyRoomTtlCapMs = 300000;   ///< longest empty-room time to live

    // Logging.
    std::string logLevel = "info";    ///< error, warn, info or debug
    std::string logFile;              ///< "" logs to standard error only
    int logFileMaxBytes = 1 << 20;    ///< the file is rotated when it grows past this
    int logFileKeep = 3;              ///< rotated files kept (name.1 ... name.N)
};

/// Applies the "key = value" lines of `text`; false with `error` naming the line otherwise.
bool parseConfig(const std::string& text, ServerConfig& cfg, std::string& error);
bool loadConfigFile(const std::string& path, ServerConfig& cfg, std::string& error);
/// Checks ranges (e.g. send rate 10..20, peer timeout below 4000 ms); false with `error`.
bool validateConfig(const ServerConfig& cfg, std::string& error);

}  // namespace server
