/*
 * Moves screen styles by name between a TScreenProps, its snapshot and a TOrvProfiles store, which
 * is either a list of XML files or a compound file. The fixture sets up the props as a screen
 * control does, and a test then links a store, loads or saves a name and looks at the props. For
 * XML stores the files are compared only after store.Save(). The stores are locals of the tests
 * and go before the fixture's NamedStyles, which counts on the link clearing itself.
 */
#include "emulator/style/NamedStyles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "emulator/style/ScreenProps.h"
#include "engine/profiles/OrvProfiles.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"

namespace orv {

using style_xml::ScreenStyleElementText;

namespace {

// Colours hold red in the low byte. A top byte of FF marks a system colour, here number 15, and
// not an RGB value.
constexpr ColorValue kBlack = 0x000000, kWhite = 0xFFFFFF, kBtnFace = 0xFF00000F;

// A stored style: the standard one with its own background.
std::string StyleElement(const std::string& name, ColorValue back) {
    TScreenProps props;
    props.ApplyBuiltInStyle(0);
    props.SaveSnapshot();
    props.SetBackColor(back);
    props.SetStyleName(name);
    // The props write the element themselves, so the stored text follows the format that loading
    // expects and no copy of it is kept here.
    return ScreenStyleElementText(props.SaveToXml());
}

std::string StoreFile(const std::string& styles, const std::string& mru = "") {
    // MRUName records the current style that LoadCurrentStyle looks up. Without a name the
    // attribute is left out altogether, which stands for a store where no style was chosen yet.
    const std::string section = mru.empty() ? "<ScreenStyles>" : "<ScreenStyles MRUName=\"" + mru + "\">";
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE>" + section + styles +
           "</ScreenStyles></ORVANE>\r\n";
}

class NamedStylesTest : public ::testing::Test {
protected:
    NamedStylesTest() {
        m_props.ApplyBuiltInStyle(0);  // as the screen control starts
        // Names that are neither built in nor stored fall back to this snapshot, which is why they
        // come out black with the Orvane font in the tests below.
        m_props.SaveSnapshot();
    }

    std::string Path(const char* name) const { return m_folder.Path(name); }

    TestFolder m_folder{"orv-styles"};
    TScreenProps m_props;
    // Works on m_props, so it has to be declared after it: it is then built later and destroyed
    // first.
    NamedStyles m_styles{m_props, "OrvScreen"};
};

// The brackets belong to a built-in name: "[GUI]" in any case gives the button face, while "GUI"
// is unknown and gets the black snapshot. The name is kept in the caller's spelling.
TEST_F(NamedStylesTest, BuiltInNamesInAnyCaseWithoutAStore) {
    const struct {
        const char* name;
        ColorValue back;
        const char* font;
    } kCases[] = {
        {"[gui]", kBtnFace, "Orvane"},  {"[GUI]", kBtnFace, "Orvane"}, {"[vIsTrEl]", kBlack, "Vistrel"},
        {"[Standard]", kBlack, "Orvane"}, {"Anything", kBlack, "Orvane"}, {"GUI", kBlack, "Orvane"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A background that no style uses, so a load that left the colour alone would show.
        m_props.SetBackColor(0x123456);
        m_styles.LoadStyle(c.name);
        EXPECT_EQ(m_props.BackColor(), c.back);
        EXPECT_EQ(m_props.Font().Name, c.font);
        EXPECT_EQ(m_props.StyleName(), c.name);
        EXPECT_EQ(m_styles.StoredStyleName(), c.name);
    }
    EXPECT_EQ(m_styles.SubKey(), "OrvScreen");
}

TEST_F(NamedStylesTest, XmlStoreStylesLoadByNameAndAFailedLookupKeepsTheBuiltIn) {
    const std::string path = Path("styles.xml");
    WriteFileBytes(path, StoreFile(StyleElement("Grey", 0x808080) + StyleElement("[GUI]", 0x00FF00FF)));
    TOrvProfiles store;
    store.SetFileName(path);
    m_styles.SetOrvProfiles(&store);
    // With an XML store the sub key is the section's element name. Without a store, or with a
    // compound file, it is the name given to the constructor.
    EXPECT_EQ(m_styles.SubKey(), "ScreenStyles");

    // The lookup ignores case, and the style name becomes the one asked for, "grey", not the
    // stored "Grey".
    m_styles.LoadStyle("grey");
    EXPECT_EQ(m_props.BackColor(), 0x808080u);
    EXPECT_EQ(m_props.StyleName(), "grey");
    EXPECT_EQ(m_styles.StyleLocation(), 0);

    m_styles.LoadStyle("[Vistrel]");
    EXPECT_EQ(m_props.Font().Name, "Vistrel") << "not stored: the built-in stays";
    EXPECT_EQ(m_props.StyleName(), "[Vistrel]");

    m_styles.LoadStyle("[gui]");
    EXPECT_EQ(m_props.BackColor(), 0x00FF00FFu) << "a stored style of a built-in name is read over it";
    EXPECT_EQ(m_props.StyleName(), "[gui]");

    // The props still hold the stored [GUI] background here, so black proves that the snapshot
    // came back before the failed lookup.
    m_styles.LoadStyle("Missing");
    EXPECT_EQ(m_props.BackColor(), kBlack);
    EXPECT_EQ(m_props.StyleName(), "Missing");
}

TEST_F(NamedStylesTest, AStyleFoundInTheSecondLocationIsSavedBackThere) {
    const std::string first = Path("first.xml");
    const std::string second = Path("second.xml");
    WriteFileBytes(first, StoreFile(StyleElement("Other", 0x111111)));
    WriteFileBytes(second, StoreFile(StyleElement("Mine", 0x222222)));
    TOrvProfiles store;
    store.SetFileName(first);
    // SetFileName fills location 0 and AddLocation appends, so the second file is location 1.
    store.AddLocation("second", second, false);
    m_styles.SetOrvProfiles(&store);

    // The first file has no "Mine", so the search goes on to location 1. That index is remembered
    // and decides where SaveStyle writes.
    m_styles.LoadStyle("Mine");
    EXPECT_EQ(m_props.BackColor(), 0x222222u);
    EXPECT_EQ(m_styles.StyleLocation(), 1);
    m_props.SetBackColor(0x333333);
    m_styles.SaveStyle("Mine");
    store.Save();
    EXPECT_EQ(ReadFileBytes(first).find("Mine"), std::string::npos);
    // Colours are written with eight hex digits, so 0x333333 is found as $00333333, which the old
    // value $00222222 cannot match.
    EXPECT_NE(ReadFileBytes(second).find("$00333333"), std::string::npos);

    // Fresh props and a fresh store read the files again, so the new colour must come from disk
    // and not from state kept in memory.
    TScreenProps reread;
    reread.ApplyBuiltInStyle(0);
    NamedStyles again(reread, "OrvScreen");
    TOrvProfiles fresh;
    fresh.SetFileName(first);
    fresh.AddLocation("second", second, false);
    again.SetOrvProfiles(&fresh);
    again.LoadStyle("Mine");
    EXPECT_EQ(reread.BackColor(), 0x333333u);
}

TEST_F(NamedStylesTest, ANewStyleGoesToTheFirstWritableLocation) {
    const std::string readOnly = Path("ro.xml");
    const std::string writable = Path("rw.xml");
    WriteFileBytes(readOnly, StoreFile(""));
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    TOrvProfiles store;
    store.SetFileName(readOnly);
    // This file does not exist yet. It still counts as writable, and saving creates it with its
    // ScreenStyles section.
    store.AddLocation("rw", writable, false);
    m_styles.SetOrvProfiles(&store);
    m_props.SetBackColor(kWhite);
    m_styles.SaveStyle("Fresh");
    EXPECT_EQ(m_props.StyleName(), "Fresh");
    store.Save();
    const std::string written = ReadFileBytes(writable);
    EXPECT_NE(written.find("<ScreenStyles>"), std::string::npos);
    EXPECT_NE(written.find("Name=\"Fresh\""), std::string::npos);
    // The read-only file is compared byte for byte, so even a rewrite with equal content in
    // another layout would fail.
    EXPECT_EQ(ReadFileBytes(readOnly), StoreFile(""));
}

TEST_F(NamedStylesTest, AllLocationsReadOnlySaveNothingAndRaiseNothing) {
    const std::string first = Path("a.xml");
    const std::string second = Path("b.xml");
    const std::string content = StoreFile(StyleElement("Mine", 0x222222));
    WriteFileBytes(first, content);
    WriteFileBytes(second, content);
    ASSERT_EQ(::chmod(first.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(second.c_str(), 0444), 0);
    TOrvProfiles store;
    store.SetFileName(first);
    store.AddLocation("b", second, false);
    m_styles.SetOrvProfiles(&store);
    m_styles.LoadStyle("Mine");
    // Both files hold "Mine" and the first one wins. The saves below thus cover a style with a
    // known location as well as a new name that has to look for one.
    ASSERT_EQ(m_styles.StyleLocation(), 0);
    m_props.SetBackColor(0x444444);
    EXPECT_EQ(Raised([&] { m_styles.SaveStyle("Mine"); }), "none");
    EXPECT_EQ(Raised([&] { m_styles.SaveStyle("New"); }), "none");
    store.Save();
    EXPECT_EQ(ReadFileBytes(first), content);
    EXPECT_EQ(ReadFileBytes(second), content);
}

TEST_F(NamedStylesTest, SavingWithoutAStoreRaises) {
    EXPECT_EQ(Raised([&] { m_styles.SaveStyle("x"); }), "EOrvException: Property OrvProfiles is empty!");
    // On the heap so that it can be destroyed while m_styles is still linked to it. The link must
    // turn null, and saving then raises as if no store had been set.
    auto store = std::make_unique<TOrvProfiles>();
    m_styles.SetOrvProfiles(store.get());
    store.reset();
    EXPECT_EQ(m_styles.OrvProfiles(), nullptr) << "the link clears when the store goes";
    EXPECT_EQ(Raised([&] { m_styles.SaveStyle("x"); }), "EOrvException: Property OrvProfiles is empty!");
}

TEST_F(NamedStylesTest, CompoundFileStoreKeepsTheRecordUnderTheScreensSubKey) {
    const std::string path = Path("styles.cfb");
    TOrvProfiles store;
    store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetFileName(path);
    m_styles.SetOrvProfiles(&store);
    EXPECT_EQ(m_styles.SubKey(), "OrvScreen");
    m_props.SetBackColor(0x0000AA);
    m_props.SetRowSpacing(5);
    m_styles.SaveStyle("Dark red");

    std::vector<std::uint8_t> bytes;
    // The record lies under the screen's own sub key with the style name as stream name, and its
    // bytes are exactly what SaveToStream writes.
    store.ReadStream("OrvScreen", "Dark red", bytes);
    MemoryStream expected;
    m_props.SaveToStream(expected);
    EXPECT_EQ(bytes, expected.Bytes());

    TScreenProps other;
    // No snapshot is saved by hand here. The first LoadStyle keeps the state of style 1 before it
    // reads the record, so the unknown name later brings back the button face and not 0x0000AA.
    other.ApplyBuiltInStyle(1);
    NamedStyles otherStyles(other, "OrvScreen");
    otherStyles.SetOrvProfiles(&store);
    otherStyles.LoadStyle("Dark red");
    EXPECT_EQ(other.BackColor(), 0x0000AAu);
    EXPECT_EQ(other.RowSpacing(), 5);
    EXPECT_EQ(other.StyleName(), "Dark red");
    otherStyles.LoadStyle("Not there");
    EXPECT_EQ(other.BackColor(), kBtnFace) << "the snapshot of the other screen";
}

TEST_F(NamedStylesTest, AStoredRecordCutShortLeavesTheStyleAsFarAsItGot) {
    const std::string path = Path("styles.cfb");
    TOrvProfiles store;
    store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetFileName(path);
    const std::vector<std::uint8_t> cut{0x02, 0x08, 0x02, 0x05};  // version, EditBackColor, then the end
    store.WriteStream("OrvScreen", "Cut", cut);
    m_styles.SetOrvProfiles(&store);
    // Running out of data ends the load quietly. What was read before stays, here the edit
    // background of 5, and the name is still set.
    EXPECT_EQ(Raised([&] { m_styles.LoadStyle("Cut"); }), "none");
    EXPECT_EQ(m_props.EditBackColor(), 5u);
    EXPECT_EQ(m_props.StyleName(), "Cut");
}

TEST_F(NamedStylesTest, TheCurrentStyleLoadsOnceAndStandardWhenNoneIsRecorded) {
    const std::string path = Path("styles.xml");
    WriteFileBytes(path, StoreFile(StyleElement("Grey", 0x808080), "Grey"));
    TOrvProfiles store;
    store.SetFileName(path);
    m_styles.LoadCurrentStyle();
    EXPECT_EQ(m_styles.StoredStyleName(), "[Standard]") << "nothing without a store";

    m_styles.SetOrvProfiles(&store);
    m_styles.LoadCurrentStyle();
    EXPECT_EQ(m_props.BackColor(), 0x808080u);
    EXPECT_EQ(m_styles.StoredStyleName(), "Grey");
    // Changed by hand so that a second load would show: "Grey" is already loaded, so the colour
    // must survive the next call.
    m_props.SetBackColor(0x010101);
    m_styles.LoadCurrentStyle();
    EXPECT_EQ(m_props.BackColor(), 0x010101u) << "the same name is not loaded again";

    const std::string empty = Path("empty.xml");
    WriteFileBytes(empty, StoreFile(""));
    TOrvProfiles none;
    none.SetFileName(empty);
    // The new store records no current style, so the name becomes "[Standard]". That differs from
    // "Grey", so a load does take place and black replaces 0x010101.
    m_styles.SetOrvProfiles(&none);
    m_styles.LoadCurrentStyle();
    EXPECT_EQ(m_styles.StoredStyleName(), "[Standard]");
    EXPECT_EQ(m_props.BackColor(), kBlack);
}

}  // namespace
}  // namespace orv
