// The wire format: hello, values, and a decoder that refuses hostile bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/net/wire.h"

using namespace engine;
using namespace engine::net;

// Tests encoding and decoding in memory, without sockets. The hello is a record of fixed size, and
// valid bytes are spoiled in one way at a time. Values and tables go through Writer, then decode,
// then a typed reader, and must come back equal. Refusal has two layers: decode rejects broken
// structure and exceeded limits, while readValue and readHeader reject messages that are well
// formed but have the wrong shape.
TEST(WireTest, HelloTable) {
    Hello good;
    good.appId = "vantori";
    good.appVersion = "1";
    auto bytes = encodeHello(good);
    ASSERT_EQ(bytes.size(), kHelloSize);
    auto back = decodeHello(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->appId, "vantori");
    EXPECT_EQ(back->appVersion, "1");
    EXPECT_EQ(back->protocol, kProtocolVersion);

    struct Case {
        const char* what;
        // Changes a copy of the valid bytes in place, and may also change their number.
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // The app id field fills bytes 8 to 39 and the version bytes 40 to 55. "vantori" takes bytes 8
    // to 14 and its zero is byte 15, so byte 38 lies in the padding, which must stay zero.
    const Case cases[] = {
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"one byte long", [](auto& b) { b.push_back(0); }},
        {"empty", [](auto& b) { b.clear(); }},
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"reserved bytes set", [](auto& b) { b[7] = 1; }},
        {"app id without a terminating zero", [](auto& b) { std::memset(b.data() + 8, 'a', 32); }},
        {"control byte in the app id", [](auto& b) { b[9] = 0x01; }},
        {"bytes after the app id's zero", [](auto& b) { b[38] = 'z'; }},
        {"version without a terminating zero", [](auto& b) { std::memset(b.data() + 40, '9', 16); }},
    };
    for (const Case& c : cases) {
        // Each case starts from the good bytes, so a refusal can only come from its own change.
        auto b = bytes;
        c.spoil(b);
        EXPECT_FALSE(decodeHello(b.data(), b.size())) << c.what;
    }
    // Names too long for their fields are cut, never overflow.
    Hello longer;
    longer.appId = std::string(100, 'a');
    longer.appVersion = std::string(100, 'v');
    // The encoded temporary lives until the end of the whole statement, so its pointer stays valid
    // during the decode.
    auto cut = decodeHello(encodeHello(longer).data(), kHelloSize);
    ASSERT_TRUE(cut);
    // One byte of each field is kept for the terminating zero: 32 - 1 = 31 here and 16 - 1 = 15
    // below.
    EXPECT_EQ(cut->appId.size(), 31u);
    EXPECT_EQ(cut->appVersion.size(), 15u);
}

TEST(WireTest, ValuesRoundTripExactly) {
    // Covers the edges of each type: both ends of the 32-bit range, negative zero, a float near
    // the maximum and an empty string. The smallest integer is written as a subtraction because
    // 2147483648 does not fit in a 32-bit int.
    const std::vector<NetValue> values = {
        NetValue{}, true, false, std::int32_t{0}, std::int32_t{-1}, std::int32_t{2147483647}, std::int32_t{-2147483647 - 1},
        0.1f, -0.0f, 3.4e38f, std::string(), std::string("Jeep Wrangler"), Vec3{1.25f, -2, 1e-7f},
        Quat{0.1f, 0.2f, 0.3f, 0.927f},
    };
    Writer w;
    w.values(values);
    Decoded d;
    ASSERT_TRUE(decode(reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), DecodeLimits{}, d));
    std::vector<NetValue> back;
    // Reading takes limits of its own, besides those already applied by decode.
    ASSERT_TRUE(readValues(d.root(), back, 64, 1024));
    ASSERT_EQ(back.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(netEqual(values[i], back[i])) << "value " << i;

    // An entry whose value is none must survive as an entry, so three keys come back and not two.
    PropertyTable t{{"a", std::int32_t{1}}, {"gone", NetValue{}}, {"pos", Vec3{1, 2, 3}}};
    Writer tw;
    tw.table(t);
    Decoded td;
    ASSERT_TRUE(decode(reinterpret_cast<const std::uint8_t*>(tw.data()), tw.size(), DecodeLimits{}, td));
    PropertyTable tb;
    ASSERT_TRUE(readTable(td.root(), tb, 8, 32, 64));
    EXPECT_EQ(tb.size(), 3u);
    EXPECT_TRUE(isNone(tb.at("gone")));
}

TEST(WireTest, DecoderRefusesHostileBytes) {
    auto bytes = [](std::initializer_list<int> l) {
        std::vector<std::uint8_t> v;
        for (int x : l) v.push_back(static_cast<std::uint8_t>(x));
        return v;
    };
    std::vector<std::uint8_t> deep(40, 0x91);  // [[[[...]]]] 40 levels
    deep.push_back(0xc0);
    // Five bytes claim 2147483647 elements and none follow. The count must be refused before space
    // is reserved for it; the map and the string below do the same.
    std::vector<std::uint8_t> wide = bytes({0xdd, 0x7f, 0xff, 0xff, 0xff});  // array claiming 2^31 elements
    std::vector<std::uint8_t> bigMap = bytes({0xdf, 0x7f, 0xff, 0xff, 0xff});
    std::vector<std::uint8_t> longStr = bytes({0xdb, 0x7f, 0xff, 0xff, 0xff, 'a'});
    std::vector<std::uint8_t> bin = bytes({0xc4, 0x02, 0x01, 0x02});
    // 5000 bytes against the limit of 4096 set below.
    std::vector<std::uint8_t> huge(5000, 0xc0);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"nesting deeper than the limit", deep},
        {"array count beyond the limit", wide},
        {"map count beyond the limit", bigMap},
        {"string length beyond the limit", longStr},
        {"binary data", bin},
        {"truncated array", bytes({0x93, 0x01, 0x02})},
        {"trailing bytes after the message", bytes({0x91, 0x01, 0x01})},
        {"reserved byte 0xc1", bytes({0xc1})},
        {"larger than the packet limit", huge},
        {"empty", {}},
    };
    // Tight limits let short inputs cross them: forty levels against a depth of 4, for example.
    DecodeLimits lim;
    lim.maxBytes = 4096;
    lim.maxDepth = 4;
    lim.maxArray = 64;
    lim.maxMap = 64;
    lim.maxString = 256;
    for (const Case& c : cases) {
        Decoded d;
        EXPECT_FALSE(decode(c.data.data(), c.data.size(), lim, d)) << c.what;
    }
    // Well-formed msgpack of the wrong shape decodes but the typed readers refuse it.
    struct Shape {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    // These must pass decode first, as the ASSERT_TRUE below demands; otherwise the test would not
    // show that the typed reader is what refuses them.
    const Shape shapes[] = {
        {"int beyond 32 bits", bytes({0xcf, 0xff, 0, 0, 0, 0, 0, 0, 1})},
        {"ext of the wrong size", bytes({0xd6, 0x01, 0, 0, 0, 0})},
        {"ext of an unknown type", bytes({0xc7, 0x0c, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"an array where a value belongs", bytes({0x90})},
    };
    for (const Shape& s : shapes) {
        Decoded d;
        ASSERT_TRUE(decode(s.data.data(), s.data.size(), lim, d)) << s.what;
        NetValue v;
        EXPECT_FALSE(readValue(d.root(), v, 256)) << s.what;
    }
    Decoded d;
    // A lone integer is a complete message, but a header is read from an array.
    auto notArray = bytes({0x01});
    ASSERT_TRUE(decode(notArray.data(), notArray.size(), lim, d));
    Msg t;
    const msgpack::object* f;
    // f and n are left unset and are not read, because readHeader is expected to fail.
    std::uint32_t n;
    EXPECT_FALSE(readHeader(d.root(), t, f, n));
}
