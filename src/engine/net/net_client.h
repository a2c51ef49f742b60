// The room service client on ENet. One object per connection; nothing process-wide, so a test
// runs a server and several clients side by side in one process.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/multiplayer.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace engine::net {

struct Decoded;

class NetClient final : public MultiplayerClient {
public:
    NetClient();
    ~NetClient() override;
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    /// Sends and receives, runs the callbacks of what arrived and sends the stream when due.
    /// The engine calls it every frame; tests call it by hand.
    void update();

    bool connect(const ConnectSettings& settings) override;
    void disconnect() override;
    ClientState state() const override { return state_; }
    bool isConnectedAndReady() const override {
        return state_ == ClientState::ConnectedToMaster || state_ == ClientState::InLobby || state_ == ClientState::InRoom ||
               state_ == ClientState::Joining;
    }
    bool inLobby() const override { return inLobby_; }
    bool inRoom() const override { return state_ == ClientState::InRoom; }
    bool joinLobby(const std::string& name) override;
    bool leaveLobby() override;
    void setNickName(const std::string& name) override;
    const std::string& nickName() const override { return settings_.nickName; }

    bool createRoom(const std::string& name, const RoomOptions& options) override;
    bool joinRoom(const std::string& name) override;
    bool rejoinRoom() override;
    bool joinRandomRoom() override;
    bool leaveRoom(bool willComeBack = true) override;
    const NetRoom* room() const override { return roomKnown_ ? &room_ : nullptr; }
    void setRoomOpen(bool open) override;
    void setRoomVisible(bool visible) override;
    void setRoomProperties(const PropertyTable& changes) override;

    int localActorNumber() const override { return inRoom() ? localActor_ : 0; }
    const NetPlayer* localPlayer() const override;
    const NetPlayer* player(int actorNumber) const override;
    const NetPlayer* masterPlayer() const override;
    bool isMasterClient() const override { return inRoom() && room_.masterClientId == localActor_; }
    void setPlayerProperties(int actorNumber, const PropertyTable& changes) override;
    void clearLocalPlayerProperties() override;

    NetView* instantiate(const std::string& resource, Vec3 position, Quat rotation) override;
    NetView* instantiateRoomObject(const std::string& resource, Vec3 position, Quat rotation) override;
    NetView* registerSceneView(int k, GameObject* object) override;
    NetView* findView(int viewId) const override;
    std::vector<NetView*> views() const override;
    void destroyLocal(int viewId, bool withObject) override;
    void destroyNetworked(int viewId) override;
    int sendRate() const override { return sendRate_; }
    void setObjectFactory(ObjectFactory factory) override { factory_ = std::move(factory); }

    void sendRpc(NetView& view, const std::string& method, NetTarget target, NetArgs args) override;
    void requestOwnership(NetView& view) override;
    void transferOwnership(NetView& view, int actor) override;

    /// Packets from the server this client could not decode (a healthy server sends none).
    std::uint64_t malformedReceived() const { return malformed_; }
    /// Stream frames read into observers.
    std::uint64_t streamFramesRead() const { return streamRead_; }
    /// Sends raw bytes on a channel (tests of the server's defences use it).
    void sendRawForTest(std::uint8_t channel, const std::vector<std::uint8_t>& bytes, bool reliable);

private:
    void send(const char* data, std::size_t size);
    /// Tells the server the room's open and visible flags as they stand.
    void sendRoomFlags();
    void handle(const std::uint8_t* data, std::size_t size, std::uint8_t channel);
    void handleMessage(const Decoded& d);
    void handleStream(const std::uint8_t* data, std::size_t size);
    void onJoined(const Decoded& d, const void* fields, std::uint32_t n);
    void sendStreams();
    void closeConnection(DisconnectCause cause, bool notify);
    void forgetRoom();
    NetView* addView(int id, int owner, const std::string& resource, Vec3 pos, Quat rot, bool build);
    void removeView(int id, bool withObject);
    NetView* createLocal(int id, int owner, const std::string& resource, Vec3 pos, Quat rot);
    void updateControl();
    void setMaster(int actor);
    int nextFreeId(int base, int& counter) const;
    void applyChanges(PropertyTable& target, const PropertyTable& changes);
    void later(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }

    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    ConnectSettings settings_;
    ClientState state_ = ClientState::Disconnected;
    bool inLobby_ = false;
    bool leaving_ = false;
    NetRoom room_;
    bool roomKnown_ = false;
    int localActor_ = 0;
    std::uint64_t token_ = 0;
    std::string lastRoom_;
    PropertyTable pendingLocal_;  ///< local properties set before the room was joined
    std::map<int, std::unique_ptr<NetView>> views_;
    std::map<int, int> sceneOwners_;
    int ownCounter_ = 0, roomCounter_ = 0;
    int sendRate_ = 15;
    std::int64_t lastStreamMs_ = 0;
    ObjectFactory factory_;
    std::vector<std::function<void()>> deferred_;
    std::uint64_t malformed_ = 0, streamRead_ = 0;
};

}  // namespace engine::net
