// The room server: lobbies, rooms, actors, properties, views, relayed calls and streams.
//
// A RoomServer is an object: the vantori-server executable runs one, the game runs one when it
// hosts, and tests run one in-process beside their clients, stepping it by hand.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/multiplayer.h"
#include "server/server_config.h"
#include "server/server_log.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;

namespace engine::net {
struct Decoded;
}

namespace server {

/// Counters of what the server saw, for the log and for tests.
struct ServerStats {
    std::uint64_t messages = 0;          ///< reliable messages handled
    std::uint64_t streamRelayed = 0;     ///< stream frames passed on
    std::uint64_t dropped = 0;           ///< refused: over a cap, not allowed, rate limited
    std::uint64_t malformed = 0;         ///< could not be decoded
    std::uint64_t rejectedHellos = 0;
    std::uint64_t kicked = 0;
    std::uint64_t refusedConnections = 0;  ///< peers per address, server full
};

class RoomServer {
public:
    explicit RoomServer(ServerConfig config);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    /// Binds the socket; false (and `error`) when the address is bad or the port is taken.
    bool start(std::string& error);
    bool running() const { return host_ != nullptr; }
    /// The bound port (the chosen one when the config says 0).
    std::uint16_t port() const { return port_; }
    /// Handles what arrived, waiting up to `timeoutMs` for the first event, then runs the
    /// time-to-live timers and sends what is due.
    void step(int timeoutMs);
    /// Tells every client the server closes (cause ServerShutdown), closes the rooms, waits up
    /// to `graceMs` for the goodbyes to go out and releases the socket.
    void shutdown(int graceMs = 200);

    const ServerStats& stats() const { return stats_; }
    const ServerConfig& config() const { return cfg_; }
    ServerLog& log() { return log_; }
    int roomCount() const { return static_cast<int>(rooms_.size()); }
    int sessionCount() const { return static_cast<int>(sessions_.size()); }
    /// Players (active and inactive) and views of a room, -1 when there is no such room.
    int roomPlayerCount(const std::string& room) const;
    int roomViewCount(const std::string& room) const;
    /// Bytes the server keeps for rooms, sessions, properties and views (an estimate, for the
    /// bounded-memory tests).
    std::size_t stateBytes() const;

    /// Feeds one packet as if `peer` had sent it; the fuzz target calls this with a fake peer.
    void handlePacket(ENetPeer* peer, std::uint8_t channel, const std::uint8_t* data, std::size_t size);
    /// For the fuzz target: a session already past the hello, not bound to any ENet peer.
    ENetPeer* addDetachedSession(const std::string& nick);
    void runTimers();

private:
    struct Session;
    struct Player {
        int actor = 0;
        std::string nick;
        Session* session = nullptr;  ///< nullptr while inactive
        std::int64_t inactiveSinceMs = 0;
        std::uint64_t token = 0;
        engine::PropertyTable props;
    };
    struct View {
        int id = 0;
        int owner = 0;
        std::string resource;
        engine::Vec3 pos;
        engine::Quat rot;
    };
    struct Room {
        std::string name, lobby;
        bool visible = true, open = true;
        int maxPlayers = 0, playerTtlMs = 4000, emptyTtlMs = 5000;
        engine::PropertyTable props;
        std::map<int, Player> players;
        std::map<int, View> views;
        std::map<int, int> sceneOwners;  ///< scene view -> owner (0 none), created on first use
        int nextActor = 1;
        int master = 0;
        std::int64_t emptySinceMs = -1;
        /// Full by its max players, or out of actor numbers (they are never reused within a room,
        /// and a player's view numbers, actor * 1000 + k, must stay below the scene views').
        bool playerCountFull() const {
            return static_cast<int>(players.size()) >= maxPlayers || nextActor >= engine::kActorViewRange;
        }
    };
    struct Session {
        ENetPeer* peer = nullptr;
        bool hello = false;
        std::string appVersion;
        std::string nick;
        std::string lobby;
        bool inLobby = false;
        Room* room = nullptr;
        int actor = 0;
        double tokens = 0;
        std::int64_t refillMs = 0;
        int strikes = 0;             ///< refused or malformed messages in the current second
        std::int64_t strikeWindowMs = 0;
        // Where this session can rejoin (room name and token of its last room).
        std::string lastRoom;
        std::uint64_t lastToken = 0;
    };

    std::int64_t nowMs() const;
    void onConnect(ENetPeer* peer);
    void onDisconnect(ENetPeer* peer);
    void handleHello(ENetPeer* peer, const std::uint8_t* data, std::size_t size);
    void handleStream(Session& s, const std::uint8_t* data, std::size_t size);
    void handleMessage(Session& s, const engine::net::Decoded& d);
    bool allowMessage(Session& s);
    void strike(Session& s, const char* why);
    void kick(Session& s, engine::DisconnectCause cause, const char* why);

    void fail(Session& s, int op, int code, const std::string& message);
    int sendPacket(ENetPeer* peer, std::uint8_t channel, ENetPacket* p);
    void sendTo(Session& s, const char* data, std::size_t size);
    void sendToRoom(Room& r, const char* data, std::size_t size, int exceptActor);

    Room* createRoom(Session& s, const std::string& name, const engine::RoomOptions& o, int& code);
    void joinRoom(Session& s, Room& r, bool created, int rejoinActor);
    void leaveRoom(Session& s, bool willComeBack);
    void makeInactive(Room& r, Player& p);
    void removePlayer(Room& r, int actor);
    void pickMaster(Room& r);
    void closeRoom(Room& r);
    int controllerOf(const Room& r, int viewId) const;
    bool validViewFor(const Room& r, int actor, int viewId, bool roomObject) const;

    ServerConfig cfg_;
    ServerLog log_;
    ENetHost* host_ = nullptr;
    std::uint16_t port_ = 0;
    std::unordered_map<ENetPeer*, std::unique_ptr<Session>> sessions_;
    std::map<std::string, std::unique_ptr<Room>> rooms_;
    std::vector<std::unique_ptr<ENetPeer>> detachedPeers_;
    std::uint64_t roomCounter_ = 0;
    std::mt19937_64 rng_;
    ServerStats stats_;
    std::int64_t lastStatsMs_ = 0;
    std::int64_t now_ = 0;          ///< the clock as of this step, milliseconds
    std::int64_t lastTimersMs_ = 0;
};

}  // namespace server
