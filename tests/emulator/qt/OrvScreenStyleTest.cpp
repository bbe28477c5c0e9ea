// Which style a screen shows once it is loaded with a style store: a name set before loading
// wins over the store's last used one, and a hostile stored style lays out in range.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "emulator/style/ScreenProps.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/profiles/OrvProfiles.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

// Writes style store files as text, points a TOrvProfiles at them, hands the store to a TOrvScreen
// and checks the style in force after Loaded(). StyleElement serialises one style through
// TScreenProps, and StoreFile wraps such elements together with the store's last used name. Both
// tests keep one order: file name to the store, store to the screen, then Loaded(), with a chosen
// name set just before that call.
constexpr ColorValue kGrey = 0x808080, kTeal = 0x808000, kBlack = 0x000000, kBtnFace = 0xFF00000F;

std::string StyleElement(const std::string& name, ColorValue back, int spacing = 1) {
    TScreenProps props;
    // The built-in style is the base; the setters after it override only what a test cares about.
    props.ApplyBuiltInStyle(0);
    props.SetBackColor(back);
    props.SetCharSpacing(spacing);
    props.SetStyleName(name);
    return style_xml::ScreenStyleElementText(props.SaveToXml());
}

std::string StoreFile(const std::string& mru, const std::string& styles) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE><ScreenStyles MRUName=\"" + mru + "\">" +
           styles + "</ScreenStyles></ORVANE>\r\n";
}

TEST(OrvScreenStyleTest, ANameSetBeforeLoadingWinsOverTheStoresLastStyle) {
    TestFolder folder("orv-screen-style");
    const std::string path = folder.Path("styles.xml");
    WriteFileBytes(path, StoreFile("Teal", StyleElement("Teal", kTeal) + StyleElement("Grey", kGrey)));
    const struct {
        const char* chosen;  // empty: none set
        const char* shown;
        ColorValue back;
    } kCases[] = {
        {"", "Teal", kTeal},
        {"Grey", "Grey", kGrey},
        {"[GUI]", "[GUI]", kBtnFace},
        {"[Standard]", "[Standard]", kBlack},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(*c.chosen ? c.chosen : "no name");
        TOrvProfiles store;
        store.SetFileName(path);
        TOrvScreen screen;
        screen.resize(800, 480);
        screen.SetOrvProfiles(&store);
        // The first row sets no name, so Loaded() must take the file's MRUName, Teal. The other
        // rows must keep their name although the file still says Teal.
        if (*c.chosen) screen.SetStyleName(c.chosen);
        screen.Loaded();
        EXPECT_EQ(screen.StyleName(), c.shown);
        EXPECT_EQ(screen.ScreenProps().BackColor(), c.back);
    }
}

TEST(OrvScreenStyleTest, AStoredStyleWithSpacingAtTheIntegerLimitLaysOutInRange) {
    TestFolder folder("orv-screen-style");
    const std::string path = folder.Path("styles.xml");
    WriteFileBytes(path, StoreFile("Wide", StyleElement("Wide", kGrey, std::numeric_limits<int>::max())));
    TOrvProfiles store;
    store.SetFileName(path);
    TOrvScreen screen;
    screen.resize(800, 480);
    screen.SetOrvProfiles(&store);
    screen.Loaded();
    EXPECT_EQ(screen.StyleName(), "Wide");
    EXPECT_EQ(screen.ScreenProps().CharSpacing(), kMaxStyleSpacing);
    EXPECT_GT(screen.ColWidth(), 0);
    // 800 pixels over 80 columns give 10 per cell, then the spacing limit and 10 pixels of slack
    // are added. The lower bound above catches a sum that overflowed to a negative width.
    EXPECT_LE(screen.ColWidth(), 800 / 80 + kMaxStyleSpacing + 10);
}

}  // namespace
}  // namespace orv
