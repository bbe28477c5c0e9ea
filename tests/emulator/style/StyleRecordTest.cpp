/*
 * Pins the binary form of a screen style by saving styles, loading hand-built or damaged records,
 * and comparing bytes and values. Most tests pass through Saved and Load, which wrap a style's
 * stream calls, while Record builds an input for a chosen version and a chosen form of the
 * extended colours. A record is a plain sequence of tagged values without names, so the order of
 * the writes in Record is the format itself. Damaged input falls in two groups: a cut or a value
 * of the wrong kind raises an error and leaves the style partly loaded, while an unknown
 * enumeration number or boolean tag is replaced and reading goes on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "emulator/style/ScreenProps.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/Filer.h"
#include "tests/support/LogTestSupport.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::Bytes;

// The file is read anew on each call and returned as unsigned bytes, so that it compares directly
// with what a stream holds.
Bytes GoldenStandardRecord() {
    const std::string bytes = ReadFileBytes(std::string(ORV_TEST_DATA_DIR) + "/emulator/standard-style.ors");
    return {bytes.begin(), bytes.end()};
}

Bytes Saved(const TScreenProps& props) {
    MemoryStream stream;
    props.SaveToStream(stream);
    return stream.Bytes();
}

// The bytes are moved into a stream of their own, so one record can be loaded repeatedly. An error
// raised by the load passes through to the caller.
void Load(TScreenProps& props, Bytes bytes) {
    MemoryStream stream(std::move(bytes));
    props.LoadFromStream(stream);
}

// A record of the given version whose every value differs from a fresh object's and from
// the standard style's. extendedFirst is the first value of the extended block: a marker
// (1 to 10) or, in the older form, the Lime colour itself.
Bytes Record(std::int32_t version, std::int32_t extendedFirst = 1) {
    // Small integers take two bytes, a tag of 2 and the value, so the version fills bytes 0 and 1
    // and EditBackColor bytes 2 and 3. Tests below patch the record at fixed offsets, so a changed
    // value that needs a wider form, or a new item, moves those offsets.
    FilerWriter w;
    w.WriteInteger(version);
    w.WriteInteger(0x000011);  // EditBackColor
    w.WriteInteger(0x000022);  // BackColor
    w.WriteInteger(1);         // EditBorderStyle plain
    w.WriteInteger(2);         // pitch fixed
    w.WriteInteger(2);         // ReverseStyle 3D
    w.WriteInteger(1);         // CursorKind
    // Each later version adds items at a fixed place in the middle, before the colours, not at the
    // end. A reader that misjudges the version therefore misreads everything that follows.
    if (version >= 2) {
        w.WriteString("Face");
        w.WriteInteger(14);
    }
    if (version >= 3) w.WriteInteger(2);      // character set
    if (version >= 4) w.WriteInteger(5);      // CharSpacing
    if (version >= 5) w.WriteBoolean(false);  // FontAutoSize
    if (version >= 6) w.WriteBoolean(false);  // Mono
    if (version >= 7) {
        w.WriteBoolean(false);  // EnableBlinking
        w.WriteBoolean(true);   // Use5250Attributes
        w.WriteInteger(3);      // RulerType horizontal
        w.WriteBoolean(true);   // CursorBlinking
        w.WriteBoolean(false);  // MoveCursorWithClick
    }
    if (version >= 8) w.WriteInteger(6);  // RowSpacing
    // Four basic colours, 0x100 to 0x103, then one bold flag for each. The flags alternate from
    // true, so a flag read one place off gives the wrong style.
    for (int k = 0; k < 4; ++k) w.WriteInteger(0x100 + k);
    for (int k = 0; k < 4; ++k) w.WriteBoolean(k % 2 == 0);
    const bool marked = extendedFirst >= 1 && extendedFirst <= 10;
    w.WriteInteger(extendedFirst);
    // In the older form the first value has already served as colour 0, so only colours 1 to 6
    // follow. After a marker all seven follow, 0x200 to 0x206.
    for (int c = marked ? 0 : 1; c < 7; ++c) w.WriteInteger(0x200 + c);
    // Markers 1 to 9 announce seven background colours as well. Marker 10 has none and goes
    // straight on to the bold flags.
    if (extendedFirst >= 1 && extendedFirst <= 9) {
        for (int c = 0; c < 7; ++c) w.WriteInteger(0x300 + c);
    }
    // Only the last flag, that of White, is set, so reading too few or too many colours before it
    // would show up there.
    for (int c = 0; c < 7; ++c) w.WriteBoolean(c == 6);
    return w.Take();
}

TEST(StyleRecordTest, StandardStyleWritesTheGoldenRecord) {
    TScreenProps props;
    props.ApplyBuiltInStyle(0);
    const Bytes golden = GoldenStandardRecord();
    ASSERT_EQ(golden.size(), 137u);
    EXPECT_EQ(Saved(props), golden);

    // Two bytes already in the stream show that saving continues from the current position: 2 +
    // 137 gives 139.
    MemoryStream stream;
    stream.Write(std::vector<std::uint8_t>{0xAA, 0xBB});
    props.SaveToStream(stream);
    EXPECT_EQ(stream.Position(), 2 + golden.size()) << "written at the position, which follows it";

    // Starting from another built-in style shows that the record replaces every value it carries,
    // since saving again must give the golden bytes.
    TScreenProps other;
    other.ApplyBuiltInStyle(1);
    Load(other, golden);
    EXPECT_EQ(Saved(other), golden);
}

TEST(StyleRecordTest, RoundTripKeepsEveryValueButItalicAndUnderline) {
    TScreenProps props;
    props.SetEditBackColor(0x010203);
    props.SetBackColor(0xFF000005);
    props.SetEditBorderStyle(TEBStyle::ebsPlain);
    props.SetReverseStyle(TEBStyle::ebs3D);
    // Values in range: a loaded record brings the others into range (StyleRangeTest).
    props.Font() = {"Caf\xE9 Mono", 36, 200, {}, FontPitch::fpVariable};
    props.SetCursorKind(2);
    props.SetCharSpacing(7);
    props.SetRowSpacing(8);
    props.SetFontAutoSize(false);
    props.SetMono(false);
    props.SetEnableBlinking(false);
    props.SetUse5250Attributes(true);
    props.SetRulerType(TOrvRulerType::rtCrossHair);
    props.SetCursorBlinking(true);
    props.SetMoveCursorWithClick(false);
    props.BasicColors().SetColor(BasicKind::UnprotectedHigh, kColorNone);
    // The record has one flag per style, and it stands for bold. Bold with italic comes back as
    // bold alone, and underline comes back as no style.
    props.BasicColors().SetStyle(BasicKind::ProtectedHigh, {FontStyle::Bold, FontStyle::Italic});
    props.BasicColors().SetStyle(BasicKind::ProtectedNormal, {FontStyle::Underline});
    props.ExtendedColors().SetMapTo(HostColor::White, 0x7F7F7F);
    props.ExtendedColors().SetMapToBack(HostColor::Red, kColorDefault);
    props.ExtendedColors().SetMapToStyle(HostColor::Fuchsia, {FontStyle::Bold});

    TScreenProps copy;
    Load(copy, Saved(props));
    // This holds although italic and underline are lost, because neither save writes them.
    EXPECT_EQ(Saved(copy), Saved(props));
    EXPECT_EQ(copy.Font().Name, "Caf\xE9 Mono");
    EXPECT_EQ(copy.Font().Pitch, FontPitch::fpVariable);
    EXPECT_EQ(copy.RowSpacing(), 8);
    EXPECT_EQ(copy.RulerType(), TOrvRulerType::rtCrossHair);
    EXPECT_EQ(copy.BasicColors().ProtectedHighStyle(), FontStyles{FontStyle::Bold}) << "bold alone survives";
    EXPECT_EQ(copy.BasicColors().ProtectedNormalStyle(), FontStyles{});
    EXPECT_EQ(copy.ExtendedColors().MapToBack(HostColor::Red), kColorDefault);
    EXPECT_EQ(copy.ExtendedColors().MapToStyle(HostColor::Fuchsia), FontStyles{FontStyle::Bold});
}

// Which values a record of each version carries; the others keep the reader's values.
TEST(StyleRecordTest, EachVersionReadsItsOwnItems) {
    // Version 9 is written with the same items as version 8 and is expected to read the same way.
    for (std::int32_t version = 1; version <= 9; ++version) {
        SCOPED_TRACE(version);
        TScreenProps props;
        props.ApplyBuiltInStyle(3);
        // These two values must not survive the load, even from a record without them: version 1
        // is expected to give "Orvane" at size 10 with character set 0, and version 2 still gives
        // character set 0.
        props.Font().Size = 12;
        props.Font().Charset = 7;
        Load(props, Record(version));
        EXPECT_EQ(props.EditBackColor(), 0x11u);
        EXPECT_EQ(props.BackColor(), 0x22u);
        EXPECT_EQ(props.EditBorderStyle(), TEBStyle::ebsPlain);
        EXPECT_EQ(props.Font().Pitch, FontPitch::fpFixed);
        EXPECT_EQ(props.ReverseStyle(), TEBStyle::ebs3D);
        EXPECT_EQ(props.CursorKind(), 1);
        EXPECT_EQ(props.Font().Name, version >= 2 ? "Face" : "Orvane");
        EXPECT_EQ(props.Font().Size, version >= 2 ? 14 : 10);
        EXPECT_EQ(props.Font().Charset, version >= 3 ? 2 : 0);
        EXPECT_EQ(props.CharSpacing(), version >= 4 ? 5 : 0);
        EXPECT_EQ(props.FontAutoSize(), version < 5);
        EXPECT_EQ(props.Mono(), version < 6);
        EXPECT_EQ(props.EnableBlinking(), version < 7);
        EXPECT_EQ(props.Use5250Attributes(), version >= 7);
        EXPECT_EQ(props.RulerType(), version >= 7 ? TOrvRulerType::rtHorizontal : TOrvRulerType::rtNone);
        EXPECT_EQ(props.CursorBlinking(), version >= 7);
        EXPECT_EQ(props.MoveCursorWithClick(), version < 7);
        EXPECT_EQ(props.RowSpacing(), version >= 8 ? 6 : 0);
        EXPECT_EQ(props.BasicColors().ProtectedNormal(), 0x100u);
        EXPECT_EQ(props.BasicColors().UnprotectedHigh(), 0x103u);
        EXPECT_EQ(props.BasicColors().ProtectedNormalStyle(), FontStyles{FontStyle::Bold});
        EXPECT_EQ(props.BasicColors().ProtectedHighStyle(), FontStyles{});
        EXPECT_EQ(props.ExtendedColors().MapTo(HostColor::White), 0x206u);
        EXPECT_EQ(props.ExtendedColors().MapToStyle(HostColor::White), FontStyles{FontStyle::Bold});
    }
}

TEST(StyleRecordTest, ExtendedBlockFormsByTheirFirstValue) {
    struct Case {
        std::int32_t first;
        ColorValue lime;  // MapToLime after the read
        bool backs;       // backgrounds read
    };
    // The cases sit on both sides of the marker range. 0 and 11 are taken as the Lime colour
    // itself, 1 and 10 as markers followed by Lime as 0x200. -1 is a colour too and comes back as
    // the unsigned 0xFFFFFFFF.
    const Case kCases[] = {
        {0, 0x000000, false},                         // older form: black Lime
        {1, 0x200, true},                             // marker with backgrounds
        {9, 0x200, true},        {10, 0x200, false},  // marker without backgrounds
        {11, 11, false},                              // older form again
        {-1, 0xFFFFFFFF, false}, {0x00FF00, 0x00FF00, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.first);
        TScreenProps props;
        props.ApplyBuiltInStyle(0);
        const Bytes record = Record(8, c.first);
        MemoryStream stream(record);
        props.LoadFromStream(stream);
        // The forms differ in length, so ending exactly at the record's size shows that the right
        // one was chosen.
        EXPECT_EQ(stream.Position(), record.size()) << "the whole record is read, no more";
        EXPECT_EQ(props.ExtendedColors().MapTo(HostColor::Lime), c.lime);
        EXPECT_EQ(props.ExtendedColors().MapTo(HostColor::Blue), 0x201u);
        EXPECT_EQ(props.ExtendedColors().MapTo(HostColor::White), 0x206u);
        EXPECT_EQ(props.ExtendedColors().MapToBack(HostColor::Lime), c.backs ? 0x300u : kColorNone);
        EXPECT_EQ(props.ExtendedColors().MapToBack(HostColor::White), c.backs ? 0x306u : kColorNone);
        EXPECT_EQ(props.ExtendedColors().MapToStyle(HostColor::White), FontStyles{FontStyle::Bold});
        EXPECT_EQ(props.ExtendedColors().MapToStyle(HostColor::Lime), FontStyles{});
    }
}

TEST(StyleRecordTest, EveryTruncationRaisesAndKeepsWhatWasRead) {
    const Bytes golden = GoldenStandardRecord();
    // Runs from the empty record to one byte short of the whole, so cuts inside a value are tried
    // as well as cuts between values.
    for (std::size_t length = 0; length < golden.size(); ++length) {
        SCOPED_TRACE(length);
        // An exact-size copy, so that a read past its end is caught by the sanitizers.
        MemoryStream stream(Bytes(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(length)));
        TScreenProps props;
        props.ApplyBuiltInStyle(1);
        EXPECT_EQ(Raised([&] { props.LoadFromStream(stream); }), "EReadError: Stream read error");
        // Four bytes hold the version and EditBackColor, two bytes each. From that length on the
        // colour has been read, and the later error does not undo it.
        if (length >= 4) {
            EXPECT_EQ(props.EditBackColor(), 0u) << "the value read before the cut stays";
        }
    }
}

TEST(StyleRecordTest, AValueOfTheWrongKindRaisesAndKeepsWhatWasRead) {
    FilerWriter w;
    w.WriteInteger(8);
    w.WriteInteger(0x123);  // EditBackColor
    // The string stands where BackColor is due. EditBackColor has been taken over by then, while
    // BackColor keeps the value of built-in style 1.
    w.WriteString("not a colour");
    MemoryStream stream(w.Take());
    TScreenProps props;
    props.ApplyBuiltInStyle(1);
    EXPECT_EQ(Raised([&] { props.LoadFromStream(stream); }), "EReadError: Invalid property value");
    EXPECT_EQ(props.EditBackColor(), 0x123u);
    EXPECT_EQ(props.BackColor(), 0xFF00000Fu);
}

TEST(StyleRecordTest, NumbersOutsideAnEnumerationGiveItsFirstValue) {
    Bytes record = Record(8);
    ASSERT_EQ(record[6], 2);
    // Only the value bytes are patched, not their tags, so the record keeps its length and the
    // items behind them still line up. ReverseStyle, the next item, is checked for that reason.
    record[7] = 7;  // EditBorderStyle: 02 07
    record[9] = 3;  // pitch: 02 03
    TScreenProps props;
    Load(props, record);
    EXPECT_EQ(props.EditBorderStyle(), TEBStyle::ebsNone);
    EXPECT_EQ(props.Font().Pitch, FontPitch::fpDefault);
    EXPECT_EQ(props.ReverseStyle(), TEBStyle::ebs3D);
}

// The log settings outlast a single test, so the level raised by the test is set back to 0 before
// the base fixture is taken down.
class StyleRecordLogTest : public testing::LogFixture {
protected:
    void TearDown() override {
        SetLogLevel(0);
        LogFixture::TearDown();
    }
};

TEST_F(StyleRecordLogTest, ABooleanSlotWithAnotherTagReadsFalseAndIsLogged) {
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // StartProcessLog reads it.
    std::ofstream(Path("Telnet.ini"), std::ios::binary)
        << "[styles]\r\nLogLevel=1\r\nLogDir=" << m_dir.string() << "\r\n";
    StartProcessLog(Path("Telnet.ini"), "styles");
    Bytes record = Record(8);
    // Seven small integers take 14 bytes, "Face" takes 6 with its tag and length, and size,
    // character set and spacing take 2 each: 14 + 6 + 6 = 26.
    const std::size_t autoSize = 26;  // after version, six items, name, size, charset, spacing
    ASSERT_EQ(record[autoSize], 8);
    // A boolean is its tag alone, with no value byte behind it. The loader is expected to use up
    // this one byte and go on, where a wrong kind in an integer's place raises. The slot held
    // false before, so the log line is what tells this path apart.
    record[autoSize] = 0x05;
    TScreenProps props;
    Load(props, record);
    EXPECT_FALSE(props.FontAutoSize());
    EXPECT_EQ(props.RowSpacing(), 6) << "the rest of the record reads on after the tag byte";
    // The log has to be flushed before its file is read back, or the line might not be there yet.
    FlushProcessLog();
    EXPECT_NE(testing::ReadFile(m_dir / "styles_261214.LOG").find("FontAutoSize holds tag 5, read as false"),
              std::string::npos);
}

}  // namespace
}  // namespace orv
