// The OLE font object by name: it reads and writes its owner's font at every call, Bold and
// Weight are one setting, bad values change nothing, and an owner that went leaves the last
// font seen and takes no more changes.
#include <gtest/gtest.h>

#include <string>

#include "ComTestBase.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/OleError.h"
#include "platform/com/OleFont.h"

namespace orv::com {
namespace ole_font_test {

class OleFontTest : public ComTest {
protected:
    FontAttributes owned{"Courier New", 10, false, false, false, 400, 0};
    bool ownerLives = true;
    int writes = 0;

    ComPtr<IDispatch> MakeFont() {
        FontOwner owner;
        owner.read = [this](FontAttributes& font) {
            if (ownerLives) font = owned;
            return ownerLives;
        };
        owner.write = [this](const FontAttributes& font) {
            if (!ownerLives) return;
            owned = font;
            ++writes;
        };
        return ComPtr<IDispatch>(MakeOleFont(std::move(owner)));
    }
};

TEST_F(OleFontTest, EveryCallReadsOrWritesTheOwnersFont) {
    DispatchClient font(MakeFont());
    owned.name = "DejaVu Sans Mono";
    EXPECT_EQ(font.Get("name").ToAnsi(), "DejaVu Sans Mono") << "names ignore case; the owner's font now";
    font.Put("Size", Variant(12.5));
    font.Put("Italic", Variant(true));
    font.Put("Charset", Variant(std::int32_t{0x1EE}));
    EXPECT_EQ(owned.size, 12.5);
    EXPECT_TRUE(owned.italic);
    EXPECT_EQ(owned.charset, 0xEE) << "a character set is a byte";
    EXPECT_EQ(writes, 3);

    struct Case {
        const char* member;
        Variant value;
        std::int16_t weight;
        bool bold;
    };
    const Case kCases[] = {{"Bold", Variant(true), 700, true}, {"Bold", Variant(false), 400, false},
                           {"Weight", Variant(std::int32_t{600}), 600, true}, {"Weight", Variant(std::int32_t{599}), 599, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.weight));
        font.Put(c.member, c.value);
        EXPECT_EQ(owned.weight, c.weight);
        EXPECT_EQ(font.Get("Bold").Bool(), c.bold);
        EXPECT_EQ(font.Get("Weight").ToI4(), c.weight);
    }
}

TEST_F(OleFontTest, BadValuesAndUnknownMembersChangeNothing) {
    DispatchClient font(MakeFont());
    const FontAttributes before = owned;
    struct Case {
        const char* member;
        Variant value;
        HRESULT code;
    };
    const Case kCases[] = {{"Size", Variant(0.0), E_INVALIDARG},
                           {"Weight", Variant(std::int32_t{1001}), E_INVALIDARG},
                           {"Italic", Variant("not a truth"), DISP_E_TYPEMISMATCH}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.member);
        try {
            font.Put(c.member, c.value);
            ADD_FAILURE() << "taken";
        } catch (const OleError& error) {
            EXPECT_EQ(error.Code(), c.code);
        }
    }
    EXPECT_THROW(font.Get("Colour"), OleError);
    EXPECT_EQ(owned, before);
    EXPECT_EQ(writes, 0);
}

TEST_F(OleFontTest, AnOwnerThatWentLeavesTheLastFontSeen) {
    DispatchClient font(MakeFont());
    EXPECT_EQ(font.Get("Name").ToAnsi(), "Courier New");
    ownerLives = false;
    owned.name = "Changed After";
    font.Put("Underline", Variant(true));
    EXPECT_EQ(font.Get("Name").ToAnsi(), "Courier New");
    EXPECT_EQ(writes, 0);
}

TEST_F(OleFontTest, ReadingAFontTakesEveryAttributeAndRefusesAnythingElse) {
    owned = {"Liberation Mono", 9, true, true, true, 300, 2};
    const FontAttributes read = ReadOleFont(MakeFont().Get());
    EXPECT_EQ(read, owned);
    try {
        ReadOleFont(nullptr);
        ADD_FAILURE() << "no object read as a font";
    } catch (const OleError& error) {
        EXPECT_EQ(error.Code(), DISP_E_TYPEMISMATCH);
    }
}

}  // namespace ole_font_test
}  // namespace orv::com
