#include "platform/Filer.h"
#include "tests/support/HexBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace orv {
namespace {

using test::FromHex;
using test::Hex;

struct WriteCase {
    const char* name;
    std::function<void(FilerWriter&)> write;
    const char* hex;
};

TEST(FilerWriter, GoldenBytesForEveryTag) {
    const std::string ascii256(256, 'x');
    const WriteCase cases[] = {
        {"int8 min", [](FilerWriter& w) { w.WriteInteger(-128); }, "02 80"},
        {"int8 -1", [](FilerWriter& w) { w.WriteInteger(-1); }, "02 FF"},
        {"int16 128", [](FilerWriter& w) { w.WriteInteger(128); }, "03 80 00"},
        {"int16 min", [](FilerWriter& w) { w.WriteInteger(-32768); }, "03 00 80"},
        {"int32 32768", [](FilerWriter& w) { w.WriteInteger(32768); }, "04 00 80 00 00"},
        {"int64 small stays short", [](FilerWriter& w) { w.WriteInt64(5); }, "02 05"},
        {"int64 wide", [](FilerWriter& w) { w.WriteInt64(0x100000000LL); }, "13 00 00 00 00 01 00 00 00"},
        {"false", [](FilerWriter& w) { w.WriteBoolean(false); }, "08"},
        {"true", [](FilerWriter& w) { w.WriteBoolean(true); }, "09"},
        {"empty text", [](FilerWriter& w) { w.WriteString(""); }, "06 00"},
        {"short text", [](FilerWriter& w) { w.WriteString("AB"); }, "06 02 41 42"},
        {"list", [](FilerWriter& w) { w.WriteListBegin(); w.WriteInteger(1); w.WriteListEnd(); }, "01 02 01 00"},
        {"8-bit text as UTF-8", [](FilerWriter& w) { w.WriteString("\xE9"); }, "14 02 00 00 00 C3 A9"},
        {"euro sign as UTF-8", [](FilerWriter& w) { w.WriteString("\x80"); }, "14 03 00 00 00 E2 82 AC"},
        {"identifier", [](FilerWriter& w) { w.WriteIdent("ldNo"); }, "07 04 6C 64 4E 6F"},
        {"binary", [](FilerWriter& w) { w.WriteBinary(std::vector<std::uint8_t>{0, 0xFF}); }, "0A 02 00 00 00 00 FF"},
        {"empty binary", [](FilerWriter& w) { w.WriteBinary({}); }, "0A 00 00 00 00"},
        {"collection", [](FilerWriter& w) { w.WriteCollectionBegin(); w.WriteListBegin(); w.WriteListEnd(); w.WriteListEnd(); }, "0E 01 00 00"},
    };
    for (const auto& c : cases) {
        FilerWriter w;
        c.write(w);
        EXPECT_EQ(c.hex, Hex(w.Bytes())) << c.name;
    }

    FilerWriter w;
    w.WriteString(ascii256);
    ASSERT_EQ(261u, w.Bytes().size());
    EXPECT_EQ("0C 00 01 00 00 78", Hex(std::vector<std::uint8_t>(w.Bytes().begin(), w.Bytes().begin() + 6)));
}

TEST(FilerWriter, BytesModeKeepsEightBitTextAsItIs) {
    FilerWriter w(FilerStringMode::Bytes);
    w.WriteString("\xE9\x01");
    EXPECT_EQ("06 02 E9 01", Hex(w.Bytes()));
}

struct ReadCase {
    const char* name;
    const char* hex;
    std::function<std::string(FilerReader&)> read;
    const char* expected;
};

TEST(FilerReader, ReadsEveryTag) {
    const ReadCase cases[] = {
        {"int8", "02 80", [](FilerReader& r) { return std::to_string(r.ReadInteger()); }, "-128"},
        {"int16", "03 80 00", [](FilerReader& r) { return std::to_string(r.ReadInteger()); }, "128"},
        {"int32", "04 00 80 00 00", [](FilerReader& r) { return std::to_string(r.ReadInteger()); }, "32768"},
        {"int64", "13 00 00 00 00 01 00 00 00", [](FilerReader& r) { return std::to_string(r.ReadInt64()); },
         "4294967296"},
        {"int64 tag as integer", "13 00 00 00 80 FF FF FF FF", [](FilerReader& r) { return std::to_string(r.ReadInteger()); },
         "-2147483648"},
        {"int64 from int16", "03 FF 7F", [](FilerReader& r) { return std::to_string(r.ReadInt64()); }, "32767"},
        {"short string", "06 02 41 42", [](FilerReader& r) { return r.ReadString(); }, "AB"},
        {"long string", "0C 01 00 00 00 5A", [](FilerReader& r) { return r.ReadString(); }, "Z"},
        {"utf-8 string", "14 02 00 00 00 C3 A9", [](FilerReader& r) { return r.ReadString(); }, "\xE9"},
        {"utf-16 string", "12 02 00 00 00 41 00 AC 20", [](FilerReader& r) { return r.ReadString(); }, "A\x80"},
        {"utf-16 outside page", "12 01 00 00 00 00 04", [](FilerReader& r) { return r.ReadString(); }, "?"},
        {"true", "09", [](FilerReader& r) { return std::string(r.ReadBoolean() ? "1" : "0"); }, "1"},
        {"false", "08", [](FilerReader& r) { return std::string(r.ReadBoolean() ? "1" : "0"); }, "0"},
        {"list walk", "01 02 07 02 08 00",
         [](FilerReader& r) {
             std::string s;
             r.ReadListBegin();
             while (!r.EndOfList()) s += std::to_string(r.ReadInteger()) + ",";
             r.ReadListEnd();
             return s + (r.AtEnd() ? "end" : "more");
         },
         "7,8,end"},
    };
    for (const auto& c : cases) {
        const auto bytes = FromHex(c.hex);
        FilerReader r(bytes);
        EXPECT_EQ(c.expected, c.read(r)) << c.name;
    }
}

TEST(FilerReader, BooleanConsumesOnlyTheTagByteOfAnyOtherKind) {
    const auto bytes = FromHex("02 01");
    FilerReader r(bytes);
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_EQ(1u, r.Position());
}

TEST(FilerReader, ErrorsAndBounds) {
    struct ErrCase {
        const char* name;
        const char* hex;
        std::function<void(FilerReader&)> read;
        const char* message;
    };
    const ErrCase cases[] = {
        {"text where integer", "06 00", [](FilerReader& r) { r.ReadInteger(); }, kInvalidPropertyValue},
        {"int64 tag beyond 32 bits", "13 00 00 00 80 00 00 00 00", [](FilerReader& r) { r.ReadInteger(); },
         kInvalidPropertyValue},
        {"int64 tag below 32 bits", "13 FF FF FF 7F FF FF FF FF", [](FilerReader& r) { r.ReadInteger(); },
         kInvalidPropertyValue},
        {"integer where text", "02 00", [](FilerReader& r) { r.ReadString(); }, kInvalidPropertyValue},
        {"no list begin", "00", [](FilerReader& r) { r.ReadListBegin(); }, kInvalidPropertyValue},
        {"empty", "", [](FilerReader& r) { r.ReadInteger(); }, kStreamReadError},
        {"cut int32", "04 00 80", [](FilerReader& r) { r.ReadInteger(); }, kStreamReadError},
        {"cut short string", "06 05 41", [](FilerReader& r) { r.ReadString(); }, kStreamReadError},
        {"huge long string", "0C FF FF FF FF 41", [](FilerReader& r) { r.ReadString(); }, kStreamReadError},
        {"huge wide string", "12 FF FF FF 7F 41 00", [](FilerReader& r) { r.ReadString(); }, kStreamReadError},
        {"boolean at end", "", [](FilerReader& r) { r.ReadBoolean(); }, kStreamReadError},
        {"end of list at end", "", [](FilerReader& r) { r.EndOfList(); }, kStreamReadError},
    };
    for (const auto& c : cases) {
        const auto bytes = FromHex(c.hex);
        FilerReader r(bytes);
        try {
            c.read(r);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EReadError& e) {
            EXPECT_STREQ(c.message, e.what()) << c.name;
        }
    }
}

TEST(Filer, RoundTripOfMixedValues) {
    const std::string latin = "Caf\xE9 \x80 100";
    FilerWriter w;
    w.WriteInteger(3);
    w.WriteListBegin();
    w.WriteString(latin);
    w.WriteString(std::string(300, 'q'));
    w.WriteBoolean(true);
    w.WriteInt64(-0x123456789LL);
    w.WriteListEnd();

    FilerReader r(w.Bytes());
    EXPECT_EQ(3, r.ReadInteger());
    r.ReadListBegin();
    EXPECT_EQ(latin, r.ReadString());
    EXPECT_EQ(std::string(300, 'q'), r.ReadString());
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_EQ(-0x123456789LL, r.ReadInt64());
    EXPECT_TRUE(r.EndOfList());
    r.ReadListEnd();
    EXPECT_TRUE(r.AtEnd());
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

struct ExtendedCase {
    double value;
    const char* hex;  // tag 5 and its ten bytes, as written
};

const ExtendedCase kExtendedCases[] = {
    {0.0, "05 00 00 00 00 00 00 00 00 00 00"},
    {1.5, "05 00 00 00 00 00 00 00 C0 FF 3F"},
    {0.01, "05 00 D8 A3 70 3D 0A D7 A3 F8 3F"},
    {2.54, "05 00 90 C2 F5 28 5C 8F A2 00 40"},
    {-1.0, "05 00 00 00 00 00 00 00 80 FF BF"},
    {-0.0, "05 00 00 00 00 00 00 00 00 00 80"},
    {4.9406564584124654e-324, "05 00 00 00 00 00 00 00 80 CD 3B"},  // smallest subnormal double
    {std::numeric_limits<double>::max(), "05 00 F8 FF FF FF FF FF FF FE 43"},
    {std::numeric_limits<double>::infinity(), "05 00 00 00 00 00 00 00 80 FF 7F"},
};

TEST(FilerExtended, WritesEveryDoubleExactlyAndReadsItBack) {
    for (const auto& c : kExtendedCases) {
        FilerWriter w;
        w.WriteExtended(c.value);
        EXPECT_EQ(c.hex, Hex(w.Bytes())) << c.value;
        const auto bytes = FromHex(c.hex);
        FilerReader r(bytes);
        const double back = r.ReadExtended();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value), std::bit_cast<std::uint64_t>(back)) << c.value;
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(FilerExtended, ReadingRoundsToTheNearestDouble) {
    struct Case {
        const char* name;
        const char* hex;
        double expected;
    };
    const Case cases[] = {
        // 0.01 as a full 64-bit mantissa, the way a native extended literal is stored.
        {"full mantissa 0.01", "05 0A D7 A3 70 3D 0A D7 A3 F8 3F", 0.01},
        {"exactly half, even stays", "05 00 04 00 00 00 00 00 80 FF 3F", 1.0},
        {"exactly half, odd rounds up", "05 00 0C 00 00 00 00 00 80 FF 3F", 1.0 + 2 * 2.220446049250313e-16},
        {"carry into the exponent", "05 FF FF FF FF FF FF FF FF FF 3F", 2.0},
        {"beyond the double range", "05 00 00 00 00 00 00 00 80 00 44", std::numeric_limits<double>::infinity()},
        {"below half the smallest subnormal", "05 00 00 00 00 00 00 00 80 00 3B", 0.0},
        {"unnormal taken at its value", "05 00 00 00 00 00 00 00 40 00 40", 1.0},
    };
    for (const auto& c : cases) {
        const auto bytes = FromHex(c.hex);
        FilerReader r(bytes);
        EXPECT_EQ(c.expected, r.ReadExtended()) << c.name;
    }
    const auto nan = FromHex("05 00 00 00 00 00 00 00 C0 FF 7F");
    FilerReader r(nan);
    EXPECT_TRUE(std::isnan(r.ReadExtended()));
}

TEST(FilerExtended, WrongTagAndCutValueRaise) {
    const auto integer = FromHex("02 01");
    FilerReader a(integer);
    EXPECT_THROW(a.ReadExtended(), EReadError);
    const auto cut = FromHex("05 00 00 00 00 00 00 00 C0 FF");
    FilerReader b(cut);
    EXPECT_THROW(b.ReadExtended(), EReadError);
}

TEST(FilerRaw, BytesWithoutATagAndBoundsOnRead) {
    FilerWriter w;
    const std::vector<std::uint8_t> block{1, 2, 3};
    w.WriteInteger(3);
    w.WriteRaw(block);
    EXPECT_EQ("02 03 01 02 03", Hex(w.Bytes()));
    FilerReader r(w.Bytes());
    EXPECT_EQ(block, r.ReadRaw(static_cast<std::size_t>(r.ReadInteger())));
    FilerReader cut(w.Bytes());
    cut.ReadInteger();
    EXPECT_THROW(cut.ReadRaw(4), EReadError);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(FilerReader, IdentifierBinaryAndCollectionReadBackAndRefuseOtherTags) {
    FilerWriter w;
    w.WriteIdent("ldClient");
    w.WriteBinary(std::vector<std::uint8_t>{1, 2, 3});
    w.WriteCollectionBegin();
    w.WriteListEnd();
    FilerReader r(w.Bytes());
    EXPECT_EQ("ldClient", r.ReadIdent());
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), r.ReadBinary());
    r.ReadCollectionBegin();
    r.ReadListEnd();
    EXPECT_TRUE(r.AtEnd());

    const auto text = test::FromHex("06 01 41");
    FilerReader wrongIdent(text);
    EXPECT_THROW(wrongIdent.ReadIdent(), EReadError);
    FilerReader wrongBinary(text);
    EXPECT_THROW(wrongBinary.ReadBinary(), EReadError);
    FilerReader wrongCollection(text);
    EXPECT_THROW(wrongCollection.ReadCollectionBegin(), EReadError);
}

TEST(FilerReader, BinaryLengthBeyondTheDataIsAReadErrorNotARead) {
    const auto cut = test::FromHex("0A 05 00 00 00 01 02");
    FilerReader r(cut);
    try {
        r.ReadBinary();
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ(kStreamReadError, e.what());
    }
    const auto huge = test::FromHex("0A FF FF FF FF 01");
    FilerReader h(huge);
    EXPECT_THROW(h.ReadBinary(), EReadError);
}

}  // namespace
}  // namespace orv
