/*
 * Turns room service values, messages, hellos and stream frames into bytes and back. Outgoing data
 * is appended through Writer to one growing buffer. Incoming data passes first through decode(),
 * which applies the size limits, then through readHeader() and the typed readers, which check type
 * and range before they write a single value. The numbered cases in netEqual(), Writer::value()
 * and encodedSize() follow the order of alternatives in NetValue, so a change to that variant must
 * be carried into all three. Hellos and stream headers are laid out by hand in big-endian order,
 * outside msgpack.
 */
#include "engine/net/wire.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

// Values of different types are unequal, so int 1 and float 1 differ. Floats, vectors and
// quaternions are compared by their bits: a NaN equals an identical NaN, while 0.0 and -0.0 count
// as different.
bool netEqual(const NetValue& a, const NetValue& b) {
    if (a.index() != b.index()) return false;
    switch (a.index()) {
        case 0: return true;
        case 1: return std::get<bool>(a) == std::get<bool>(b);
        case 2: return std::get<std::int32_t>(a) == std::get<std::int32_t>(b);
        case 3: return std::memcmp(&std::get<float>(a), &std::get<float>(b), sizeof(float)) == 0;
        case 4: return std::get<std::string>(a) == std::get<std::string>(b);
        case 5: return std::memcmp(&std::get<Vec3>(a), &std::get<Vec3>(b), sizeof(Vec3)) == 0;
        case 6: return std::memcmp(&std::get<Quat>(a), &std::get<Quat>(b), sizeof(Quat)) == 0;
        default: return false;
    }
}

}  // namespace engine

namespace engine::net {

// ---- hello ------------------------------------------------------------------------------------

namespace {
constexpr std::uint8_t kMagic[4] = {'V', 'N', 'T', 'R'};
constexpr std::size_t kAppIdField = 32;
constexpr std::size_t kVersionField = 16;

// Relies on the buffer being zero-filled beforehand, since it writes no terminator. Copying at
// most field - 1 bytes keeps the last one zero: a 40-byte id in the 32-byte field is cut to 31.
void putField(std::uint8_t* p, std::size_t field, const std::string& s) {
    std::size_t n = std::min(s.size(), field - 1);
    std::memcpy(p, s.data(), n);
}
bool fieldOk(const std::uint8_t* p, std::size_t field) {
    // Zero-terminated inside the field, printable before the zero, zeros after it.
    std::size_t n = 0;
    while (n < field && p[n] != 0) {
        if (p[n] < 0x20 || p[n] > 0x7e) return false;
        ++n;
    }
    // No zero was found, so reading the field as a C string would run past its end.
    if (n == field) return false;
    for (std::size_t i = n; i < field; ++i)
        if (p[i] != 0) return false;
    return true;
}
}  // namespace

// The layout is magic at 0, protocol at 4, two zero bytes at 6, appId at 8 and appVersion at 40,
// 56 bytes in all. The strings are not checked here, but decodeHello() accepts only printable
// ASCII in them.
std::vector<std::uint8_t> encodeHello(const Hello& h) {
    std::vector<std::uint8_t> out(kHelloSize, 0);
    std::memcpy(out.data(), kMagic, 4);
    putU16(out.data() + 4, h.protocol);
    putField(out.data() + 8, kAppIdField, h.appId);
    putField(out.data() + 8 + kAppIdField, kVersionField, h.appVersion);
    return out;
}

// The protocol number is returned without being compared to kProtocolVersion, so that decision
// stays with the caller. Empty strings are accepted.
std::optional<Hello> decodeHello(const std::uint8_t* data, std::size_t size) {
    if (!data || size != kHelloSize) return std::nullopt;
    if (std::memcmp(data, kMagic, 4) != 0) return std::nullopt;
    if (data[6] != 0 || data[7] != 0) return std::nullopt;
    if (!fieldOk(data + 8, kAppIdField) || !fieldOk(data + 8 + kAppIdField, kVersionField)) return std::nullopt;
    Hello h;
    h.protocol = getU16(data + 4);
    // These assignments read up to the first zero, which fieldOk() has already found inside each
    // field.
    h.appId = reinterpret_cast<const char*>(data + 8);
    h.appVersion = reinterpret_cast<const char*>(data + 8 + kAppIdField);
    return h;
}

// ---- encoding ---------------------------------------------------------------------------------

namespace {
// Shifting the bits out one byte at a time gives little-endian output on any host, unlike the
// big-endian floats msgpack itself uses in f32().
void putF32LE(char* p, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xff);
}
float getF32LE(const char* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
}  // namespace

// The ext header must announce exactly the number of body bytes that follow, and readVec3()
// refuses any size but 12.
void Writer::vec3(Vec3 v) {
    char b[12];
    putF32LE(b, v.x);
    putF32LE(b + 4, v.y);
    putF32LE(b + 8, v.z);
    pk_.pack_ext(12, kExtVec3);
    pk_.pack_ext_body(b, 12);
}

void Writer::quat(Quat q) {
    char b[16];
    putF32LE(b, q.x);
    putF32LE(b + 4, q.y);
    putF32LE(b + 8, q.z);
    putF32LE(b + 12, q.w);
    pk_.pack_ext(16, kExtQuat);
    pk_.pack_ext_body(b, 16);
}

void Writer::f32(float f) {
    // Written by hand: the packer stores whole-number floats as ints, which would change the
    // value's type on the far side.
    std::uint32_t u;
    // 0xca is msgpack's float32 marker, followed by the bits with the high byte first: 1.0f
    // becomes ca 3f 80 00 00. Writing to buf_ directly keeps the order, because the packer appends
    // to the same buffer.
    std::memcpy(&u, &f, 4);
    char b[5] = {static_cast<char>(0xca), static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                 static_cast<char>(u)};
    buf_.write(b, 5);
}

void Writer::value(const NetValue& v) {
    switch (v.index()) {
        case 0: pk_.pack_nil(); break;
        case 1: pk_.pack(std::get<bool>(v)); break;
        case 2: pk_.pack(std::get<std::int32_t>(v)); break;
        case 3: f32(std::get<float>(v)); break;
        case 4: pk_.pack(std::get<std::string>(v)); break;
        case 5: vec3(std::get<Vec3>(v)); break;
        case 6: quat(std::get<Quat>(v)); break;
        // Something must be written even here, because the enclosing array or map has already
        // announced its element count.
        default: pk_.pack_nil(); break;
    }
}

// None values are written as nil rather than skipped, since on the far side they mean that the key
// is to be removed.
void Writer::table(const PropertyTable& t) {
    pk_.pack_map(static_cast<std::uint32_t>(t.size()));
    for (auto& [k, v] : t) {
        pk_.pack(k);
        value(v);
    }
}

void Writer::values(const std::vector<NetValue>& vs) {
    pk_.pack_array(static_cast<std::uint32_t>(vs.size()));
    for (auto& v : vs) value(v);
}

// ---- decoding ---------------------------------------------------------------------------------

namespace {
// Never reference the input buffer: the packet is freed after decoding.
bool noReference(msgpack::type::object_type, std::size_t, void*) { return false; }
}  // namespace

// On false, out must not be used. The limits reach msgpack in the order array, map, string,
// binary, ext, depth: non-empty binary data is refused, and 32 leaves room for the 16-byte Quat.
bool decode(const std::uint8_t* data, std::size_t size, const DecodeLimits& l, Decoded& out) {
    if (!data || size == 0 || size > l.maxBytes) return false;
    try {
        std::size_t off = 0;
        msgpack::unpack_limit limit(l.maxArray, l.maxMap, l.maxString, 0, 32, l.maxDepth);
        msgpack::unpack(out.handle, reinterpret_cast<const char*>(data), size, off, noReference, nullptr, limit);
        // Bytes left over after the first object make the packet invalid.
        return off == size;
    } catch (...) {
        // msgpack reports truncated input and exceeded limits by throwing, so both end up as an
        // ordinary false.
        return false;
    }
}

// msgpack keeps non-negative numbers as unsigned 64-bit, so values above the int64 maximum are
// refused before the cast could turn them negative.
bool readInt(const msgpack::object& o, std::int64_t& out) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(o.via.u64);
        return true;
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER) {
        out = o.via.i64;
        return true;
    }
    return false;
}

bool readInt32(const msgpack::object& o, int& out) {
    std::int64_t v;
    if (!readInt(o, v) || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

bool readBool(const msgpack::object& o, bool& out) {
    if (o.type != msgpack::type::BOOLEAN) return false;
    out = o.via.boolean;
    return true;
}

// The length is checked before the copy, and maxBytes counts bytes, not characters. Embedded zeros
// are kept.
bool readString(const msgpack::object& o, std::string& out, std::size_t maxBytes) {
    if (o.type != msgpack::type::STR || o.via.str.size > maxBytes) return false;
    out.assign(o.via.str.ptr, o.via.str.size);
    return true;
}

bool readVec3(const msgpack::object& o, Vec3& out) {
    if (o.type != msgpack::type::EXT || o.via.ext.type() != kExtVec3 || o.via.ext.size != 12) return false;
    const char* p = o.via.ext.data();
    out = {getF32LE(p), getF32LE(p + 4), getF32LE(p + 8)};
    return true;
}

bool readQuat(const msgpack::object& o, Quat& out) {
    if (o.type != msgpack::type::EXT || o.via.ext.type() != kExtQuat || o.via.ext.size != 16) return false;
    const char* p = o.via.ext.data();
    out = {getF32LE(p), getF32LE(p + 4), getF32LE(p + 8), getF32LE(p + 12)};
    return true;
}

// Integers outside the 32-bit range fail rather than wrap. Both float widths are held in via.f64,
// and a 64-bit one loses precision when narrowed. Arrays and maps are refused, so values cannot
// nest.
bool readValue(const msgpack::object& o, NetValue& out, std::size_t maxString) {
    switch (o.type) {
        case msgpack::type::NIL: out = std::monostate{}; return true;
        case msgpack::type::BOOLEAN: out = o.via.boolean; return true;
        case msgpack::type::POSITIVE_INTEGER:
        case msgpack::type::NEGATIVE_INTEGER: {
            int v;
            if (!readInt32(o, v)) return false;
            out = static_cast<std::int32_t>(v);
            return true;
        }
        case msgpack::type::FLOAT32:
        case msgpack::type::FLOAT64: out = static_cast<float>(o.via.f64); return true;
        case msgpack::type::STR: {
            std::string s;
            if (!readString(o, s, maxString)) return false;
            out = std::move(s);
            return true;
        }
        case msgpack::type::EXT: {
            Vec3 v;
            Quat q;
            if (readVec3(o, v)) {
                out = v;
                return true;
            }
            if (readQuat(o, q)) {
                out = q;
                return true;
            }
            return false;
        }
        default: return false;
    }
}

// Entries are merged into out, which is not cleared first; for a repeated key the last value wins.
// On failure the entries read so far remain, so a caller should discard the table.
bool readTable(const msgpack::object& o, PropertyTable& out, std::size_t maxEntries, std::size_t maxKey,
               std::size_t maxString) {
    if (o.type != msgpack::type::MAP || o.via.map.size > maxEntries) return false;
    for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
        std::string k;
        NetValue v;
        if (!readString(o.via.map.ptr[i].key, k, maxKey) || k.empty()) return false;
        if (!readValue(o.via.map.ptr[i].val, v, maxString)) return false;
        out[std::move(k)] = std::move(v);
    }
    return true;
}

// Replaces the size of out, unlike readTable(), but a failure likewise leaves it partly filled.
bool readValues(const msgpack::object& o, std::vector<NetValue>& out, std::size_t maxCount, std::size_t maxString) {
    if (o.type != msgpack::type::ARRAY || o.via.array.size > maxCount) return false;
    out.resize(o.via.array.size);
    for (std::uint32_t i = 0; i < o.via.array.size; ++i)
        if (!readValue(o.via.array.ptr[i], out[i], maxString)) return false;
    return true;
}

// On failure the outputs are not written. On success fields points into the decoded object, so it
// is usable only while the owning Decoded lives.
bool readHeader(const msgpack::object& root, Msg& type, const msgpack::object*& fields, std::uint32_t& count) {
    if (root.type != msgpack::type::ARRAY || root.via.array.size == 0) return false;
    std::int64_t t;
    // The range only makes the number fit Msg's byte. A number with no enumerator, such as 200,
    // still passes, so the dispatcher needs a default case.
    if (!readInt(root.via.array.ptr[0], t) || t < 1 || t > 255) return false;
    type = static_cast<Msg>(t);
    fields = root.via.array.ptr + 1;
    count = root.via.array.size - 1;
    return true;
}

// An estimate with generous headers, not the exact size: five bytes is the largest string header
// and also the largest 32-bit integer. Key "hp" with an int counts as 2 + 5 + 5 = 12, though a
// small number really takes 4.
std::size_t encodedSize(const std::string& key, const NetValue& v) {
    std::size_t n = key.size() + 5;
    switch (v.index()) {
        case 4: n += std::get<std::string>(v).size() + 5; break;
        case 5: n += 14; break;
        case 6: n += 18; break;
        default: n += 5; break;
    }
    return n;
}

// ---- stream frames ----------------------------------------------------------------------------

void putU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
std::uint32_t getU32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before shifting, because a promoted int shifted by 24 could
    // reach the sign bit.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// The header is the tag and the view id, so view 1001 starts with 'S' 00 00 03 e9. The sender is
// absent here; only the server's downward frame carries it.
std::vector<std::uint8_t> encodeStreamUp(int viewId, const std::vector<NetValue>& values) {
    Writer w;
    w.values(values);
    std::vector<std::uint8_t> out(kStreamUpHeader + w.size());
    out[0] = kStreamTag;
    putU32(out.data() + 1, static_cast<std::uint32_t>(viewId));
    std::memcpy(out.data() + kStreamUpHeader, w.data(), w.size());
    return out;
}

}  // namespace engine::net
