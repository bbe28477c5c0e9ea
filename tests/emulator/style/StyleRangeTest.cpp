// Numbers of a stored style outside what the screen can use are brought into range when the
// style is read, by the record reader and the XML reader alike, and reading a store leaves
// its file as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "emulator/style/NamedStyles.h"
#include "emulator/style/ScreenProps.h"
#include "engine/profiles/OrvProfiles.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using style_xml::ScreenStyleElementText;
using style_xml::TXMLScreenLayoutType;

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// One number of a style under test: set puts stored into a source style, the style goes through a
// loader, and get must then return read. The rows are filled by position, so a field added
// anywhere but at the end shifts the values of the existing rows.
struct RangeCase {
    const char* name;
    // Takes the whole style, so that the font size, a field reached through Font(), fits the same
    // row shape as the values that have setters.
    std::function<void(TScreenProps&, int)> set;
    std::function<int(const TScreenProps&)> get;
    int stored;
    int read;
    bool inXml;  // the XML form carries the value (no row spacing; the cursor only as a name)
};

// The table is built on the first call and shared afterwards. The lambdas capture nothing, so the
// copies held in the rows stay valid once these locals are gone.
const std::vector<RangeCase>& Cases() {
    const auto charSpacing = [](TScreenProps& p, int v) { p.SetCharSpacing(v); };
    const auto getCharSpacing = [](const TScreenProps& p) { return p.CharSpacing(); };
    const auto rowSpacing = [](TScreenProps& p, int v) { p.SetRowSpacing(v); };
    const auto getRowSpacing = [](const TScreenProps& p) { return p.RowSpacing(); };
    const auto size = [](TScreenProps& p, int v) { p.Font().Size = v; };
    const auto getSize = [](const TScreenProps& p) { return p.Font().Size; };
    const auto cursor = [](TScreenProps& p, int v) { p.SetCursorKind(v); };
    const auto getCursor = [](const TScreenProps& p) { return p.CursorKind(); };
    // Two kinds of correction are expected. Spacings and font sizes go to the nearest bound, so
    // spacing -3 becomes 0 and size -12 becomes kMinStyleFontSize. A cursor kind outside 0 to 2
    // falls back to 0, so 3 gives 0 and not 2. Values on a bound have rows too, because they must
    // come through unchanged.
    static const std::vector<RangeCase> cases{
        {"char spacing at the integer limit", charSpacing, getCharSpacing, kMax, kMaxStyleSpacing, true},
        {"negative char spacing", charSpacing, getCharSpacing, -3, 0, true},
        {"char spacing at its bound", charSpacing, getCharSpacing, kMaxStyleSpacing, kMaxStyleSpacing, true},
        {"row spacing at the integer limit", rowSpacing, getRowSpacing, kMax, kMaxStyleSpacing, false},
        {"row spacing at the negative limit", rowSpacing, getRowSpacing, kMin, 0, false},
        {"row spacing in range", rowSpacing, getRowSpacing, 6, 6, false},
        {"font size at the integer limit", size, getSize, kMax, kMaxStyleFontSize, true},
        {"font size zero", size, getSize, 0, kMinStyleFontSize, true},
        {"negative font size", size, getSize, -12, kMinStyleFontSize, true},
        {"largest font size", size, getSize, kMaxStyleFontSize, kMaxStyleFontSize, true},
        {"smallest font size", size, getSize, kMinStyleFontSize, kMinStyleFontSize, true},
        {"cursor kind past underline", cursor, getCursor, 3, 0, false},
        {"negative cursor kind", cursor, getCursor, -1, 0, false},
        {"underline cursor", cursor, getCursor, 2, 2, false},
    };
    return cases;
}

TEST(StyleRangeTest, BothLoadersBringEveryNumberIntoRange) {
    for (const RangeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TScreenProps source;
        // The built-in style has to go in before c.set, or it could overwrite the stored value.
        source.ApplyBuiltInStyle(0);
        source.SetFontAutoSize(false);  // the XML carries the size only then
        c.set(source, c.stored);

        MemoryStream record;
        source.SaveToStream(record);
        TScreenProps fromRecord;
        fromRecord.LoadFromStream(record);
        EXPECT_EQ(c.get(fromRecord), c.read) << "record";

        if (!c.inXml) continue;
        const TXMLScreenLayoutType element = source.SaveToXml();
        // The text is taken before the load and compared after it: the loader may correct the
        // values it takes over, but not the caller's element.
        const std::string before = ScreenStyleElementText(element);
        TScreenProps fromXml;
        fromXml.LoadFromXml(element);
        EXPECT_EQ(c.get(fromXml), c.read) << "XML";
        EXPECT_EQ(ScreenStyleElementText(element), before) << "the element is not changed";
    }
}

// The hostile style of a store comes in range, and neither store kind is rewritten by it.
TEST(StyleRangeTest, AHostileStoredStyleLoadsInRangeAndTheStoreKeepsItsBytes) {
    TestFolder folder("orv-style-range");
    TScreenProps hostile;
    hostile.ApplyBuiltInStyle(0);
    hostile.SetFontAutoSize(false);
    hostile.SetCharSpacing(kMax);
    hostile.SetRowSpacing(kMax);
    hostile.Font().Size = kMax;
    hostile.SetCursorKind(kMax);
    hostile.SetStyleName("Wide");

    const std::string xmlPath = folder.Path("styles.xml");
    WriteFileBytes(xmlPath, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE><ScreenStyles MRUName=\"Wide\">" +
                                ScreenStyleElementText(hostile.SaveToXml()) + "</ScreenStyles></ORVANE>\r\n");
    const std::string cfbPath = folder.Path("styles.cfb");
    {
        // This store lives in its own block, so it is gone before the loop takes the file's bytes,
        // and nothing it does on closing can count as a change made by reading.
        TOrvProfiles store;
        store.SetStreamingType(TStreamingType::stOLEDOC);
        store.SetFileName(cfbPath);
        MemoryStream record;
        hostile.SaveToStream(record);
        // The style is found again by this pair: NamedStyles is given "OrvScreen" and LoadStyle is
        // given "Wide".
        store.WriteStream("OrvScreen", "Wide", record.Bytes());
    }
    for (const bool compound : {false, true}) {
        SCOPED_TRACE(compound ? "compound file" : "XML");
        const std::string path = compound ? cfbPath : xmlPath;
        const std::string bytesBefore = ReadFileBytes(path);
        TOrvProfiles store;
        if (compound) store.SetStreamingType(TStreamingType::stOLEDOC);
        store.SetFileName(path);
        TScreenProps props;
        props.ApplyBuiltInStyle(0);
        props.SaveSnapshot();
        // The styles object works on props and store, which are declared before it and so outlive
        // it.
        NamedStyles styles(props, "OrvScreen");
        styles.SetOrvProfiles(&store);
        styles.LoadStyle("Wide");
        EXPECT_EQ(props.CharSpacing(), kMaxStyleSpacing);
        EXPECT_EQ(props.Font().Size, kMaxStyleFontSize);
        EXPECT_EQ(props.CursorKind(), 0);
        // Only the record carries row spacing, so the XML pass has no stored value to check here.
        if (compound) {
            EXPECT_EQ(props.RowSpacing(), kMaxStyleSpacing);
        }
        // Whole files are compared byte for byte, so a corrected number written back in place of
        // the stored one would show.
        EXPECT_EQ(ReadFileBytes(path), bytesBefore);
    }
}

}  // namespace
}  // namespace orv
