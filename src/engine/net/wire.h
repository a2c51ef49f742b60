// The room service's wire format, shared by the client and the server.
//
// Packets:
//   Hello     the client's first packet, exactly kHelloSize bytes (see Hello), reliable.
//   Stream    one view's stream values, unreliable sequenced on kStreamChannel:
//             client -> server  'S' | view u32 BE | msgpack array of values
//             server -> client  'S' | view u32 BE | sender u16 BE | msgpack array of values
//   Message   everything else: a msgpack array [type, fields...], reliable on kReliableChannel.
// Values: nil, bool, int (32-bit range), float32, str, and ext 1 (Vec3, 12 bytes) / ext 2 (Quat,
// 16 bytes) as little-endian float32s. Decoding stops at the limits of DecodeLimits and never
// trusts a length it has not checked.
#pragma once

#include <msgpack.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/multiplayer.h"

namespace engine::net {

inline constexpr std::uint16_t kProtocolVersion = 1;
inline constexpr std::size_t kHelloSize = 56;
inline constexpr std::uint8_t kReliableChannel = 0;
inline constexpr std::uint8_t kStreamChannel = 1;
inline constexpr std::size_t kChannelCount = 2;
inline constexpr std::uint8_t kStreamTag = 'S';
inline constexpr std::size_t kStreamUpHeader = 5;
inline constexpr std::size_t kStreamDownHeader = 7;
inline constexpr std::int8_t kExtVec3 = 1;
inline constexpr std::int8_t kExtQuat = 2;

/// Message types. C = client to server, S = server to client.
enum class Msg : std::uint8_t {
    // client -> server
    CNick = 1,           // [t, nick]
    CJoinLobby = 2,      // [t, name]
    CLeaveLobby = 3,     // [t]
    CCreateRoom = 4,     // [t, name, visible, open, maxPlayers, playerTtlMs, emptyTtlMs]
    CJoinRoom = 5,       // [t, name, rejoinToken]
    CJoinRandom = 6,     // [t]
    CLeaveRoom = 7,      // [t, willComeBack]
    CRoomProps = 8,      // [t, {k: v}]
    CPlayerProps = 9,    // [t, actor, {k: v}]
    CRoomFlags = 10,     // [t, open, visible]
    CCreate = 11,        // [t, viewId, resource, pos, rot]
    CDestroy = 12,       // [t, viewId]
    CRpc = 13,           // [t, viewId, method, target, [args]]
    CRequestOwner = 14,  // [t, viewId]
    CTransferOwner = 15, // [t, viewId, actor]
    // server -> client
    SWelcome = 64,       // [t, sendRate]
    SFailed = 65,        // [t, op, code, message]
    SJoinedLobby = 66,   // [t, name]
    SLeftLobby = 67,     // [t]
    SJoinedRoom = 68,    // [t, created, name, actor, token, master, open, visible, max, pTtl, eTtl,
                         //  {roomProps}, [[actor, nick, inactive, {props}]...],
                         //  [[viewId, owner, resource, pos, rot]...]]
    SLeftRoom = 69,      // [t]
    SPlayerJoined = 70,  // [t, actor, nick, {props}]
    SPlayerActive = 71,  // [t, actor, inactive, master]
    SPlayerLeft = 72,    // [t, actor, master]
    SRoomProps = 73,     // [t, sender, {k: v}]
    SPlayerProps = 74,   // [t, sender, actor, {k: v}]
    SRoomFlags = 75,     // [t, open, visible]
    SCreated = 76,       // [t, viewId, owner, resource, pos, rot]
    SDestroyed = 77,     // [t, viewId]
    SRpc = 78,           // [t, sender, viewId, method, [args]]
    SOwnerRequest = 79,  // [t, viewId, requester]
    SOwnerChanged = 80,  // [t, viewId, owner, previous]
    SNick = 81,          // [t, actor, nick]
};

/// The hard limits every decoder applies (the server takes its own from its config).
struct DecodeLimits {
    std::size_t maxBytes = 4096;     ///< whole packet
    std::size_t maxDepth = 4;        ///< nesting of arrays and maps
    std::size_t maxArray = 256;      ///< elements of one array (stream values, players, views)
    std::size_t maxMap = 128;        ///< entries of one map
    std::size_t maxString = 1024;    ///< bytes of one string
};

// ---- hello ------------------------------------------------------------------------------------

struct Hello {
    std::uint16_t protocol = kProtocolVersion;
    std::string appId;       ///< up to 31 bytes
    std::string appVersion;  ///< up to 15 bytes
};
/// Exactly kHelloSize bytes: "VNTR", protocol u16 BE, 0 u16, appId[32], appVersion[16]
/// (zero-padded, at least one zero at the end of each field).
std::vector<std::uint8_t> encodeHello(const Hello& h);
/// Reads a hello from exactly kHelloSize bytes; nullopt for anything else. Allocates only
/// after the size and magic are checked.
std::optional<Hello> decodeHello(const std::uint8_t* data, std::size_t size);

// ---- encoding ---------------------------------------------------------------------------------

class Writer {
public:
    Writer() : pk_(buf_) {}
    msgpack::packer<msgpack::sbuffer>& pk() { return pk_; }
    void array(std::uint32_t n) { pk_.pack_array(n); }
    void type(Msg m) { pk_.pack(static_cast<int>(m)); }
    void i(std::int64_t v) { pk_.pack(v); }
    void b(bool v) { pk_.pack(v); }
    void s(const std::string& v) { pk_.pack(v); }
    void value(const NetValue& v);
    void table(const PropertyTable& t);
    void values(const std::vector<NetValue>& v);
    void f32(float f);
    void vec3(Vec3 v);
    void quat(Quat q);
    const char* data() const { return buf_.data(); }
    std::size_t size() const { return buf_.size(); }
    void clear() { buf_.clear(); }

private:
    msgpack::sbuffer buf_;
    msgpack::packer<msgpack::sbuffer> pk_;
};

// ---- decoding ---------------------------------------------------------------------------------

/// A decoded message: the object handle keeps the zone alive.
struct Decoded {
    msgpack::object_handle handle;
    const msgpack::object& root() const { return handle.get(); }
};
/// Unpacks one msgpack object that must fill the buffer exactly, under `limits`.
bool decode(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits, Decoded& out);

/// Typed field readers: false when the object has another type or is out of range.
bool readInt(const msgpack::object& o, std::int64_t& out);
bool readInt32(const msgpack::object& o, int& out);
bool readBool(const msgpack::object& o, bool& out);
bool readString(const msgpack::object& o, std::string& out, std::size_t maxBytes);
bool readValue(const msgpack::object& o, NetValue& out, std::size_t maxString);
bool readVec3(const msgpack::object& o, Vec3& out);
bool readQuat(const msgpack::object& o, Quat& out);
/// A map of string keys to values; none values are kept (they mean "remove").
bool readTable(const msgpack::object& o, PropertyTable& out, std::size_t maxEntries, std::size_t maxKey,
               std::size_t maxString);
bool readValues(const msgpack::object& o, std::vector<NetValue>& out, std::size_t maxCount, std::size_t maxString);
/// The array fields of a message [type, ...]: nullptr/0 when `root` is not a non-empty array
/// whose first element is a small int.
bool readHeader(const msgpack::object& root, Msg& type, const msgpack::object*& fields, std::uint32_t& count);

/// Bytes a property takes on the wire (key and value), for the per-property cap.
std::size_t encodedSize(const std::string& key, const NetValue& v);

// ---- stream frames ----------------------------------------------------------------------------

std::vector<std::uint8_t> encodeStreamUp(int viewId, const std::vector<NetValue>& values);
void putU32(std::uint8_t* p, std::uint32_t v);
void putU16(std::uint8_t* p, std::uint16_t v);
std::uint32_t getU32(const std::uint8_t* p);
std::uint16_t getU16(const std::uint8_t* p);

}  // namespace engine::net
