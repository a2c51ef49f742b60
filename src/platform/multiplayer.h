// The room service as the game sees it: connection, lobbies, rooms, players and their
// properties, network views, remote calls, the per-view state stream, network creation and
// ownership.
//
// Sections:
//   Values       NetValue (none, bool, int, float, string, Vec3, Quat) and property tables
//   Settings     ConnectSettings, RoomOptions, failure codes, disconnect causes
//   Players      NetPlayer, NetRoom
//   Views        NetView, the stream (NetStream), observers, remote-call handlers
//   Client       MultiplayerClient: operations, queries and callbacks
//   Facade       Multiplayer: the game's one client and the embedded host
//
// Rules the game can rely on:
//  - Every callback runs on the game thread, inside the frame: the engine pumps the client in
//    the input phase of every frame (see engine.h), also while game time is paused, never
//    from a network thread.
//  - Actor numbers of players start at 1; 0 stands for the room itself (room objects, robot).
//  - View numbers: a player's objects get actor * 1000 + k (k = 1, 2, ...); room objects,
//    created by the master client only, get k (1, 2, ...); views placed in a scene get
//    kSceneViewBase + k, the same on every client.
//  - Own property writes are visible locally at once; other clients see them once the server
//    has spread them. A key set to none is removed. A client never receives its own writes back.
//  - Per sender, property updates, creations, destructions and remote calls arrive in the order
//    they were made. A late joiner receives the room's and every player's property tables
//    before the room's existing objects are created on it.
//  - A player who drops (or leaves meaning to come back) turns inactive: the room keeps the
//    actor number, properties and objects for the room's player time to live. Rejoining within
//    it restores all of them; when it runs out, the player's objects are removed and
//    onPlayerLeftRoom runs. A leave for good removes the player at once.
//  - When the master client leaves or turns inactive, the server names the next master at
//    once (lowest active actor number); on every client the new master number, isMasterClient()
//    and the control of room objects are updated before onMasterClientSwitched and before the
//    onPlayerLeftRoom of the same change.
//  - A remote call with target All runs at once on the caller, then on every other client on
//    receipt; a call whose name has no handler on the receiving view is dropped silently.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {

// ---- values -----------------------------------------------------------------------------------

/// A typed value of a property, a remote-call argument or a stream entry. monostate is "none".
using NetValue = std::variant<std::monostate, bool, std::int32_t, float, std::string, Vec3, Quat>;
using PropertyTable = std::map<std::string, NetValue>;
using NetArgs = std::vector<NetValue>;

inline bool isNone(const NetValue& v) { return std::holds_alternative<std::monostate>(v); }
/// The value as T, or nullptr when it holds another type ("when it is an int").
template <class T>
const T* netAs(const NetValue& v) { return std::get_if<T>(&v); }
/// The entry `key` of `table` as T, or `fallback` when absent or of another type.
template <class T>
T netGet(const PropertyTable& table, const std::string& key, T fallback) {
    auto it = table.find(key);
    if (it == table.end()) return fallback;
    const T* p = std::get_if<T>(&it->second);
    return p ? *p : fallback;
}
/// Exact equality of two values (same type and same bits of every float).
bool netEqual(const NetValue& a, const NetValue& b);

// ---- settings ---------------------------------------------------------------------------------

/// Where and as whom to connect. The server refuses a different protocol or application id.
struct ConnectSettings {
    std::string appId = "vantori";     ///< at most 31 bytes
    std::string appVersion = "1";      ///< at most 15 bytes; only clients of one version meet
    std::string region = "local";      ///< informative; servers are picked by host below
    std::string host = "127.0.0.1";
    std::uint16_t port = 7350;
    std::string nickName = "Player";   ///< sent on connect; setNickName changes it later
    /// Milliseconds without an answer after which the server counts as gone (cause
    /// ServerTimeout). Kept below the player time to live.
    int timeoutMs = 3000;
};

/// Options of a new room.
struct RoomOptions {
    bool isVisible = true;            ///< listed for random joins
    bool isOpen = true;               ///< accepts joins
    std::uint8_t maxPlayers = 0;      ///< 0: the server's cap
    int playerTtlMs = 4000;           ///< how long an inactive player keeps its place
    int emptyRoomTtlMs = 5000;        ///< how long a room without active players stays
};

/// Failure codes of room operations (onJoinRoomFailed, onCreateRoomFailed, onJoinRandomFailed).
namespace NetError {
inline constexpr int Ok = 0;
inline constexpr int BadRequest = 32701;       ///< malformed or out-of-range request
inline constexpr int NotAllowed = 32702;       ///< not in the state for it (not in lobby, in a room...)
inline constexpr int RoomFull = 32703;
inline constexpr int RoomClosed = 32704;
inline constexpr int NoRandomRoom = 32705;     ///< join random: no open, visible room with space
inline constexpr int ServerFull = 32706;       ///< the server's room cap is reached
inline constexpr int NameTaken = 32707;        ///< create: a room of that name exists
inline constexpr int RoomDoesNotExist = 32758; ///< join by name: no such room (any more)
}  // namespace NetError

/// Why the connection ended (onDisconnected).
enum class DisconnectCause {
    None = 0,
    ClientDisconnect = 1,   ///< this client asked for it
    ConnectFailed = 2,      ///< no server answered, or the connection was refused
    ServerTimeout = 3,      ///< the server stopped answering
    ServerShutdown = 4,     ///< the server closed (rooms closed, clients told)
    Rejected = 5,           ///< wrong protocol, application id or version; server full
    Kicked = 6,             ///< the server dropped this client for breaking its limits
};

enum class ClientState { Disconnected, Connecting, ConnectedToMaster, InLobby, Joining, InRoom };

enum class NetTarget { All, Others };

// ---- players and rooms ------------------------------------------------------------------------

struct NetPlayer {
    int actorNumber = 0;
    std::string nickName;
    bool isLocal = false;
    bool isInactive = false;
    PropertyTable customProperties;
};

struct NetRoom {
    std::string name;
    bool isOpen = true;
    bool isVisible = true;
    std::uint8_t maxPlayers = 0;
    int masterClientId = 0;
    int playerTtlMs = 4000;
    int emptyRoomTtlMs = 5000;
    PropertyTable customProperties;
    std::map<int, NetPlayer> players;  ///< by actor number, inactive players included
    int playerCount() const { return static_cast<int>(players.size()); }
};

// ---- views ------------------------------------------------------------------------------------

inline constexpr int kActorViewRange = 1000;        ///< view numbers per actor
inline constexpr int kSceneViewBase = 1000000;      ///< scene views: kSceneViewBase + k

class NetView;

/// What a stream write, a stream read or a remote call knows about where it came from.
struct NetMessageInfo {
    int senderActor = 0;             ///< 0: the room / server
    NetView* view = nullptr;         ///< the view the message arrived on
    const NetPlayer* sender = nullptr;  ///< the sending player, nullptr when unknown
};

/// The per-view state stream. The controlling client's observers write values; every other
/// client's observers read them back in the same order. A read past the end yields none.
class NetStream {
public:
    explicit NetStream(bool writing) : writing_(writing) {}
    bool isWriting() const { return writing_; }
    bool isReading() const { return !writing_; }
    void sendNext(const NetValue& v) { values_.push_back(v); }
    void sendNext(bool v) { values_.emplace_back(std::in_place_type<bool>, v); }
    void sendNext(std::int32_t v) { values_.emplace_back(std::in_place_type<std::int32_t>, v); }
    void sendNext(float v) { values_.emplace_back(std::in_place_type<float>, v); }
    void sendNext(Vec3 v) { values_.emplace_back(std::in_place_type<Vec3>, v); }
    void sendNext(Quat v) { values_.emplace_back(std::in_place_type<Quat>, v); }
    void sendNext(const std::string& v) { values_.emplace_back(std::in_place_type<std::string>, v); }
    void sendNext(const char* v) { sendNext(std::string(v)); }
    NetValue receiveNext() { return read_ < values_.size() ? values_[read_++] : NetValue{}; }
    /// Typed reads: the next value when it has type T, otherwise `fallback` (the value is
    /// consumed either way, so later reads stay in step).
    template <class T>
    T receive(T fallback) {
        NetValue v = receiveNext();
        const T* p = std::get_if<T>(&v);
        return p ? *p : fallback;
    }
    std::size_t count() const { return values_.size(); }
    std::size_t remaining() const { return values_.size() - read_; }
    const std::vector<NetValue>& values() const { return values_; }
    std::vector<NetValue>& values() { return values_; }

private:
    bool writing_;
    std::vector<NetValue> values_;
    std::size_t read_ = 0;
};

/// A component that is observed by a view implements this: it writes on the controlling client
/// and reads on every other client.
class NetObserver {
public:
    virtual ~NetObserver() = default;
    virtual void onSerializeNetworkView(NetStream& stream, const NetMessageInfo& info) = 0;
};

/// A component of a network-created object implementing this learns its view during the
/// creation, before the object's first frame.
class NetCreationListener {
public:
    virtual ~NetCreationListener() = default;
    virtual void onNetworkCreated(NetView& view) = 0;
};

class MultiplayerClient;

/// One networked object's view. Owned by the client; reach it by number (findView) and do not
/// keep the pointer past onViewRemoved.
class NetView {
public:
    using RpcHandler = std::function<void(const NetArgs& args, const NetMessageInfo& info)>;

    int viewId() const { return id_; }
    /// The owning actor; 0 for room objects and ownerless scene views.
    int ownerActorNumber() const { return owner_; }
    /// The actor whose client writes the stream: the owner, or the master for ownerless views.
    int controllerActorNumber() const { return controller_; }
    /// Whether this client controls the view (writes its stream).
    bool isMine() const { return mine_; }
    bool isRoomObject() const { return id_ > 0 && id_ < kActorViewRange; }
    bool isSceneView() const { return id_ > kSceneViewBase; }
    /// The resource name it was created from ("" for scene views).
    const std::string& resourceName() const { return resource_; }
    /// The object it belongs to (may be empty: a view without a scene object).
    GameObject* gameObject() const { return object_.get(); }
    void setGameObject(GameObject* g) { object_ = Ref<GameObject>(g); }

    /// The observed components, in order. Entries whose component is gone are skipped.
    const std::vector<Ref<Component>>& observedComponents() const { return observed_; }
    Component* firstObserved() const;
    void clearObserved() { observed_.clear(); }
    void addObserved(Component& c) { observed_.push_back(Ref<Component>(&c)); }
    void setOnlyObserved(Component& c) {
        observed_.clear();
        addObserved(c);
    }

    /// Handlers for calls by method name. A handler tied to `owner` is dropped once the owner
    /// is destroyed.
    void addRpc(const std::string& method, RpcHandler fn);
    void addRpc(const std::string& method, const Object& owner, RpcHandler fn);
    void removeRpcs(const std::string& method) { rpcs_.erase(method); }
    /// Calls `method` on this view on the clients of `target`.
    void rpc(const std::string& method, NetTarget target, NetArgs args = {});

    /// Asks for ownership; the current controller decides (the master for ownerless views).
    void requestOwnership();
    /// Gives the view to `actor`; allowed for its controller only (the server checks).
    void transferOwnership(int actor);

    // Used by the client implementation.
    struct Handler {
        RpcHandler fn;
        ObjectId owner;
        bool owned = false;
    };
    NetView(MultiplayerClient* client, int id, int owner, std::string resource)
        : client_(client), id_(id), owner_(owner), resource_(std::move(resource)) {}
    void setControl(int owner, int controller, bool mine) {
        owner_ = owner;
        controller_ = controller;
        mine_ = mine;
    }
    /// Runs the handlers of `method`; false when there is none.
    bool dispatchRpc(const std::string& method, const NetArgs& args, const NetMessageInfo& info);

private:
    MultiplayerClient* client_;
    int id_;
    int owner_;
    int controller_ = 0;
    bool mine_ = false;
    std::string resource_;
    Ref<GameObject> object_;
    std::vector<Ref<Component>> observed_;
    std::map<std::string, std::vector<Handler>> rpcs_;
};

// ---- the client -------------------------------------------------------------------------------

/// One connection to a room server. Operations are requests: they return false when the
/// client is not in the state for them (nothing is sent), and their outcome arrives as a
/// callback. Every query answers from what this client last received (and its own writes).
class MultiplayerClient {
public:
    virtual ~MultiplayerClient() = default;

    // Connection and lobbies.
    /// Connects; when already connected, the old connection is closed first, quietly.
    virtual bool connect(const ConnectSettings& settings) = 0;
    /// Leaves room and lobby and closes the connection; onDisconnected(ClientDisconnect) runs
    /// before this returns. Harmless when already disconnected.
    virtual void disconnect() = 0;
    virtual ClientState state() const = 0;
    /// Connected to the server and ready for lobby and room operations.
    virtual bool isConnectedAndReady() const = 0;
    virtual bool inLobby() const = 0;
    virtual bool inRoom() const = 0;
    virtual bool joinLobby(const std::string& name) = 0;
    virtual bool leaveLobby() = 0;
    virtual void setNickName(const std::string& name) = 0;
    virtual const std::string& nickName() const = 0;

    // Rooms.
    /// Creates a room; "" lets the server pick a unique name. The creator joins it.
    virtual bool createRoom(const std::string& name, const RoomOptions& options) = 0;
    virtual bool joinRoom(const std::string& name) = 0;
    /// Joins the room this client was last in, as the same actor, while its place is kept.
    virtual bool rejoinRoom() = 0;
    virtual bool joinRandomRoom() = 0;
    /// Leaves the room; with `willComeBack` the player stays inactive for the room's time to live.
    virtual bool leaveRoom(bool willComeBack = true) = 0;
    /// The current room, nullptr when in none. "A room is still known" after a disconnect:
    /// the last room stays readable until the next join or connect.
    virtual const NetRoom* room() const = 0;
    virtual void setRoomOpen(bool open) = 0;
    virtual void setRoomVisible(bool visible) = 0;
    /// Sets keys of the room's table; none removes a key. One call is one update.
    virtual void setRoomProperties(const PropertyTable& changes) = 0;

    // Players.
    virtual int localActorNumber() const = 0;
    virtual const NetPlayer* localPlayer() const = 0;
    virtual const NetPlayer* player(int actorNumber) const = 0;
    virtual const NetPlayer* masterPlayer() const = 0;
    virtual bool isMasterClient() const = 0;
    /// Sets keys of any player's table (the local one by default); none removes a key.
    virtual void setPlayerProperties(int actorNumber, const PropertyTable& changes) = 0;
    /// Removes every key of the local player's table.
    virtual void clearLocalPlayerProperties() = 0;

    // Views and objects.
    /// Creates an object from the template at `resource` on every client of the room, owned by
    /// this player. The local copy exists when this returns (nullptr when not in a room, at the
    /// view cap, or when the template does not exist).
    virtual NetView* instantiate(const std::string& resource, Vec3 position, Quat rotation) = 0;
    /// The same for a room object: master client only; nullptr elsewhere.
    virtual NetView* instantiateRoomObject(const std::string& resource, Vec3 position, Quat rotation) = 0;
    /// Registers a view placed in the scene with number kSceneViewBase + k; every client does
    /// the same for the same object. It starts without owner and any player may request it.
    virtual NetView* registerSceneView(int k, GameObject* object) = 0;
    /// The view with that number, or nullptr.
    virtual NetView* findView(int viewId) const = 0;
    virtual std::vector<NetView*> views() const = 0;
    /// Removes a view on this client only (and destroys its object when `withObject`).
    virtual void destroyLocal(int viewId, bool withObject) = 0;
    /// Removes a view and its object on every client: its controller only.
    virtual void destroyNetworked(int viewId) = 0;

    /// Stream messages per second the client sends for each view it controls.
    virtual int sendRate() const = 0;

    /// Sets the function that builds the scene object for a network creation (the engine's
    /// default instantiates the template at the resource path).
    using ObjectFactory = std::function<GameObject*(const std::string& resource, Vec3 position, Quat rotation)>;
    virtual void setObjectFactory(ObjectFactory factory) = 0;

    // Used by NetView.
    virtual void sendRpc(NetView& view, const std::string& method, NetTarget target, NetArgs args) = 0;
    virtual void requestOwnership(NetView& view) = 0;
    virtual void transferOwnership(NetView& view, int actor) = 0;

    // Callbacks, on the game thread during the frame.
    Event<> onConnectedToMaster;
    Event<DisconnectCause> onDisconnected;
    Event<const std::string&> onJoinedLobby;
    Event<> onLeftLobby;
    Event<> onCreatedRoom;
    Event<> onJoinedRoom;
    Event<int, const std::string&> onCreateRoomFailed;   ///< code, message
    Event<int, const std::string&> onJoinRoomFailed;
    Event<int, const std::string&> onJoinRandomFailed;
    Event<> onLeftRoom;
    Event<const NetPlayer&> onPlayerEnteredRoom;
    /// The player as it was last: its properties are still there.
    Event<const NetPlayer&> onPlayerLeftRoom;
    Event<const NetPlayer&> onPlayerActivityChanged;     ///< turned inactive or came back
    Event<const NetPlayer&> onMasterClientSwitched;      ///< the new master
    Event<const PropertyTable&> onRoomPropertiesUpdate;  ///< the changed keys (none = removed)
    Event<const NetPlayer&, const PropertyTable&> onPlayerPropertiesUpdate;
    Event<NetView&> onViewCreated;
    Event<int> onViewRemoved;                            ///< view number, after it is gone
    Event<NetView&, int> onOwnershipRequest;             ///< view, requesting actor
    Event<NetView&, int> onOwnershipTransferred;         ///< view, previous owner
};

// ---- facade -----------------------------------------------------------------------------------

/// Network settings of the game (from the command line or the prefs).
struct NetworkSettings {
    /// "HOST:PORT" of a dedicated server; "" means: host in-process or find a LAN host.
    std::string server;
    /// Where LAN discovery sends its query. A setting so that tests point it at loopback.
    std::string discoveryAddress = "255.255.255.255";
    std::uint16_t discoveryPort = 7351;
    std::uint16_t hostPort = 7350;  ///< port of the in-process host
    std::string hostBind = "0.0.0.0";  ///< address the in-process host listens on
};

/// The preference key that names a dedicated server ("HOST:PORT"), read at start-up when no
/// --server flag is given.
inline constexpr char kServerPrefKey[] = "net_server";

/// A host found on the local network.
struct LanHost {
    std::string address;
    std::uint16_t port = 0;
    std::string name;
    int players = 0;
};

class Multiplayer {
public:
    /// The game's client (created on first use; pumped by the engine each frame).
    static MultiplayerClient& client();
    static NetworkSettings& settings();
    /// Starts a room server inside this process on the host port (loopback and LAN), and
    /// answers discovery queries. Returns false when the port is taken.
    static bool startHost();
    static void stopHost();
    static bool isHosting();
    /// Asks the network at the discovery address for hosts and waits up to `waitMs` for
    /// answers. Only call it when the player asks for it.
    static std::vector<LanHost> discoverHosts(int waitMs);
    /// Connect settings for the configured server, else the in-process host.
    static ConnectSettings connectSettings();
    /// Reads "HOST:PORT" (port 1..65535); false when it is not of that form.
    static bool parseHostPort(const std::string& text, std::string& host, std::uint16_t& port);
};

}  // namespace engine
