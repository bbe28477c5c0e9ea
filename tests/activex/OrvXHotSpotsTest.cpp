// The hotspot control and its hotspot objects by name, as a script client uses them: the
// members' edge cases, BinData both ways and its refusals, objects whose hotspot has gone,
// the one sink, the profile stores, and a press of the sample set on the 3270 demo host that
// the sink lets through or holds back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "automation/hotspots/OrvHotspots.h"
#include "automation/hotspots/SessionKeys.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/ComponentHandles.h"
#include "platform/Filer.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

namespace hotspots_test {

using orv::com::Variant;
using orv::test::kBoundMs;

// Compared with the whole error text, so a change of wording in the library has to be made here as
// well.
constexpr const char* kGone = "The hot spot of this object no longer exists";

// What a failing call says: its text, or "no error".
std::string Failure(const std::function<void()>& call) {
    // Only DispatchError is turned into text. Any other exception passes through and fails the
    // test that made the call.
    try {
        call();
    } catch (const DispatchError& error) {
        return error.what();
    }
    return "no error";
}

// The counterpart of Failure for the error code. A call that succeeds gives S_OK, so a refusal
// that did not happen shows up as a mismatch in the comparison.
HRESULT FailureCode(const std::function<void()>& call) {
    try {
        call();
    } catch (const DispatchError& error) {
        return error.Code();
    }
    return S_OK;
}

// Writes an engine set in the form that BinData takes: the stream's bytes as upper-case
// hexadecimal, high half first. The byte 0xA5 gives 'A' from 0xA5 >> 4 = 10 and '5' from 0xA5 & 15
// = 5. Tests use it to load sets that they built directly on the engine.
std::string HexOf(const TOrvHotspots& set) {
    FilerWriter writer;
    set.SaveToStream(writer);
    std::string hex;
    for (const std::uint8_t byte : writer.Bytes()) {
        constexpr char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// Every field of a hotspot object, in one line.
std::string Fields(DispatchClient& hotspot) {
    // One string lets a single comparison cover all twelve members, and a failure prints both
    // versions in full.
    std::string text;
    for (const char* name : {"StartRow", "StartCol", "EndRow", "EndCol", "ViewAs", "TextColor", "Background"}) {
        text += std::to_string(hotspot.Get(name).ToI4()) + " ";
    }
    for (const char* name : {"Description", "Id", "Pattern", "ActionFieldData"}) text += hotspot.Get(name).ToAnsi() + " ";
    return text + (hotspot.Get("Active").ToBool() ? "active" : "inactive");
}

std::string SampleSet() {
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty string.
    std::ifstream file(std::string(ORV_SOURCE_DIR) + "/resources/demo/hotspots.xml", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each test gets one new control, reached by name through control and as the engine's set through
// Set(); both lead to the same hotspots. No sink is connected at the start: a test that wants
// events calls Listen, which fills point, and TearDown disconnects it again.
class OrvXHotSpotsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        controlObject = Create("OrvLib.OrvXHotSpots");
        control = std::make_unique<DispatchClient>(controlObject);
    }
    void TearDown() override {
        // point is null unless the test called Listen. The sink is disconnected while the control
        // still exists, and only then are the references to the control dropped.
        if (point) point->Unadvise(cookie);
        point.Reset();
        control.reset();
        controlObject.Reset();
        LibraryTest::TearDown();
    }

    // For what the tests do on the engine directly, such as SetXml and Press. The set belongs to
    // the control, so the reference ends with it.
    TOrvHotspots& Set() { return *ComponentHandles::ResolveAs<TOrvHotspots>(control->Call("GetControlHandle").ToI4()); }
    // Every call asks the control again and gets a new object, even for the same index. An index
    // outside the list makes the Get throw DispatchError.
    DispatchClient Item(std::int32_t index) { return DispatchClient(control->Get("Items", {Variant(index)}).Dispatch()); }
    DispatchClient Added() { return DispatchClient(control->Call("Add").Dispatch()); }

    // A hotspot with every field set through its object.
    void AddFilled(const std::string& description, std::int32_t offset) {
        DispatchClient hotspot = Added();
        hotspot.Put("StartRow", Variant(std::int32_t{2 + offset}));
        hotspot.Put("StartCol", Variant(std::int32_t{3 + offset}));
        hotspot.Put("EndRow", Variant(std::int32_t{20 + offset}));
        hotspot.Put("EndCol", Variant(std::int32_t{70 + offset}));
        // ViewAs has to come before the two colours, because putting it resets both to the style's
        // defaults and would wipe out colours set earlier.
        hotspot.Put("ViewAs", Variant(std::int32_t{3}));
        // The offset makes the hotspots differ in every number: offset 0 gives colour 0x102030 and
        // start row 2, offset 1 gives 0x102031 and row 3.
        hotspot.Put("TextColor", Variant(std::int32_t{0x102030 + offset}));
        hotspot.Put("Background", Variant(std::int32_t{0x405060 + offset}));
        hotspot.Put("Description", Variant(description));
        hotspot.Put("Pattern", Variant(R"(F(\d+)=\w+)"));
        hotspot.Put("ActionFieldData", Variant("{PF$1}"));
        // Only the hotspot with offset 0 is active, so a set with offsets 0 and 1 covers both
        // states.
        hotspot.Put("Active", Variant(offset == 0));
    }

    // The one sink: notes each event, and answers ExecuteDefault with `execute`.
    HRESULT Listen(std::vector<std::string>& heard, const bool& execute, std::uint32_t* sinkCookie) {
        // execute is captured by reference, so a test can change the answer between two presses
        // without connecting another sink.
        auto sink = New<EventSink>(std::vector<IID>{orvlib::IOrvXHotSpotsEventsDesc().iid},
                                   [&heard, &execute](DISPID id, DISPPARAMS& params) {
                                       // IDispatch passes arguments in reverse: rgvarg[2] is the
                                       // first, a number, rgvarg[1] the second, a text, and
                                       // rgvarg[0] the last, a Boolean by reference that the
                                       // handler may change.
                                       if (params.cArgs != 3) return E_INVALIDARG;
                                       // The Boolean is noted before it is overwritten, so the
                                       // last part of the line is what the control passed in.
                                       // False is written as 0 and VARIANT_TRUE as -1.
                                       heard.push_back(std::to_string(id) + ":" + std::to_string(params.rgvarg[2].lVal) + ":" +
                                                       Variant::CopyOf(params.rgvarg[1]).ToAnsi() + ":" +
                                                       std::to_string(*params.rgvarg[0].pboolVal));
                                       *params.rgvarg[0].pboolVal = execute ? VARIANT_TRUE : VARIANT_FALSE;
                                       return S_OK;
                                   });
        // The point is looked up once and then reused, so a second Listen meets the same point and
        // its limit. EXPECT is used because gtest's ASSERT macros need a function that returns
        // void.
        if (!point) {
            EXPECT_EQ(controlObject.As<IConnectionPointContainer>()->FindConnectionPoint(
                          orvlib::IOrvXHotSpotsEventsDesc().iid, point.Out()),
                      S_OK);
        }
        return point->Advise(sink.Get(), sinkCookie);
    }

    // Kept beside the client for identity checks and for finding the event point. Both references
    // have to be dropped before the control can go.
    ComPtr<IDispatch> controlObject;
    std::unique_ptr<DispatchClient> control;
    ComPtr<IConnectionPoint> point;
    std::uint32_t cookie = 0;
    TestFolder folder{"orv-hotspots"};
};

TEST_F(OrvXHotSpotsTest, TheMembersEdgeCases) {
    // Each action boils its results down to one string, with Booleans as 0 or 1, so that one
    // comparison serves all the rows.
    struct Case {
        const char* name;
        std::function<std::string()> act;
        std::string expected;
    };
    // The rows share one control and depend on their order. The first two each add a hotspot, so
    // indexes 0 and 1 exist and 2 is the first one out of bounds; the hover row replaces both with
    // a single hotspot, and the Delete row after it leaves none. Moving or removing a row changes
    // what later ones find.
    const Case cases[] = {
        {"Add on a new control: no style, the whole screen, active, a braced Id", [&] {
             // The Id is new for each hotspot, so only its form can be checked: braces and
             // upper-case hexadecimal in groups of 8, 4, 4, 4 and 12.
             DispatchClient hotspot = Added();
             const bool braced = std::regex_match(hotspot.Get("Id").ToAnsi(),
                                                  std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})"));
             return std::to_string(hotspot.Get("ViewAs").ToI4()) + " " + std::to_string(hotspot.Get("StartRow").ToI4()) +
                    std::to_string(hotspot.Get("StartCol").ToI4()) + std::to_string(hotspot.Get("EndRow").ToI4()) +
                    std::to_string(hotspot.Get("EndCol").ToI4()) + " " + std::to_string(hotspot.Get("Active").ToBool()) +
                    " " + std::to_string(braced);
         }, "0 0000 1 1"},
        {"Add takes the control's default area and style", [&] {
             // The control's own area and style serve as the template for Add. The expected "4 40
             // 2 2" is start row, end column, style and then the count, which includes the hotspot
             // of the first row.
             control->Put("StartRow", Variant(std::int32_t{4}));
             control->Put("EndCol", Variant(std::int32_t{40}));
             control->Put("ViewAs", Variant(std::int32_t{2}));
             DispatchClient hotspot = Added();
             return std::to_string(hotspot.Get("StartRow").ToI4()) + " " + std::to_string(hotspot.Get("EndCol").ToI4()) +
                    " " + std::to_string(hotspot.Get("ViewAs").ToI4()) + " " + std::to_string(control->Get("Count").ToI4());
         }, "4 40 2 2"},
        {"ViewAs put sets both colours; a later TextColor stays", [&] {
             DispatchClient hotspot = Item(0);
             // 7 and 8 are put first, so the check fails if ViewAs leaves either colour as it was.
             hotspot.Put("TextColor", Variant(std::int32_t{7}));
             hotspot.Put("Background", Variant(std::int32_t{8}));
             hotspot.Put("ViewAs", Variant(std::int32_t{2}));
             const bool defaults =
                 static_cast<ColorValue>(hotspot.Get("TextColor").ToI4()) == TOrvHotspots::DefaultForeground(TOrvHotspotViewAs::hsLink) &&
                 static_cast<ColorValue>(hotspot.Get("Background").ToI4()) == TOrvHotspots::DefaultBackground(TOrvHotspotViewAs::hsLink);
             // 0x00123456 is 1193046 in decimal, the number expected below. The style still reads
             // 2, so a colour of one's own does not change it.
             hotspot.Put("TextColor", Variant(std::int32_t{0x00123456}));
             return std::to_string(defaults) + " " + std::to_string(hotspot.Get("TextColor").ToI4()) + " " +
                    std::to_string(hotspot.Get("ViewAs").ToI4());
         }, "1 1193046 2"},
        {"Items put changes nothing", [&] {
             // The whole set is compared in its stream form, so a change to any saved field would
             // show, not only one at index 0.
             const std::string before = control->Get("BinData").ToAnsi();
             control->Put("Items", Variant(Item(1).Object().Get()), {Variant(std::int32_t{0})});
             return std::to_string(control->Get("BinData").ToAnsi() == before);
         }, "1"},
        {"two objects of one index are two objects over one hotspot", [&] {
             DispatchClient first = Item(1);
             DispatchClient second = Item(1);
             first.Put("Description", Variant("shared"));
             // COM identity is decided by comparing IUnknown pointers. They differ, yet the text
             // written through the first object is read through the second, so the objects hold no
             // copy of their own.
             return std::to_string(first.Object().As<IUnknown>() == second.Object().As<IUnknown>()) + " " +
                    second.Get("Description").ToAnsi();
         }, "0 shared"},
        {"Items beyond the end", [&] { return Failure([&] { control->Get("Items", {Variant(std::int32_t{2})}); }); },
         "List index out of bounds (2)"},
        {"Items below 0", [&] { return Failure([&] { control->Get("Items", {Variant(std::int32_t{-1})}); }); },
         "List index out of bounds (-1)"},
        {"Delete beyond the end", [&] { return Failure([&] { control->Call("Delete", {Variant(std::int32_t{5})}); }); },
         "List index out of bounds (5)"},
        {"Id put with text that is no braced GUID fails and keeps the Id", [&] {
             DispatchClient hotspot = Item(0);
             const std::string before = hotspot.Get("Id").ToAnsi();
             // The same GUID as in the next row, but without braces, so the missing braces are the
             // only reason for the refusal.
             const std::string failure = Failure([&] { hotspot.Put("Id", Variant("6F1C2A40-3D5B-4E7A-9C11-2B7D5E0A4C01")); });
             return std::to_string(failure != "no error") + " " + std::to_string(hotspot.Get("Id").ToAnsi() == before);
         }, "1 1"},
        {"Id put with a braced GUID", [&] {
             DispatchClient hotspot = Item(0);
             hotspot.Put("Id", Variant("{6F1C2A40-3D5B-4E7A-9C11-2B7D5E0A4C01}"));
             return hotspot.Get("Id").ToAnsi();
         }, "{6F1C2A40-3D5B-4E7A-9C11-2B7D5E0A4C01}"},
        {"a hover hotspot reads 4", [&] {
             TOrvHotspots hover;
             // The style is set on an engine set and brought in through BinData. Loading replaces
             // the two hotspots there were, which leaves one for the Delete row.
             hover.Items().Add().SetViewAs(TOrvHotspotViewAs::hsHover);
             control->Put("BinData", Variant(HexOf(hover)));
             return std::to_string(Item(0).Get("ViewAs").ToI4());
         }, "4"},
        {"Delete removes the hotspot at the index", [&] {
             control->Call("Delete", {Variant(std::int32_t{0})});
             return std::to_string(control->Get("Count").ToI4());
         }, "0"},
        {"AsVariant is the control", [&] {
             return std::to_string(control->Call("AsVariant").Dispatch().As<IUnknown>() == controlObject.As<IUnknown>());
         }, "1"},
        {"SubKey without a store is the control's own", [&] {
             const std::string first = control->Get("SubKey").ToAnsi();
             control->Put("SubKey", Variant("Mine"));
             return first + " " + control->Get("SubKey").ToAnsi();
         }, "OrvHotspots Mine"},
        {"ShowEditor without a display", [&] { return Failure([&] { control->Call("ShowEditor"); }); },
         "This needs a display: the program has no user interface to show it"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.act(), c.expected) << c.name;
}

TEST_F(OrvXHotSpotsTest, BinDataGetThenPutKeepsEveryField) {
    // The control's own area and style get values other than zero, so the header of the stream is
    // tested along with the hotspots.
    control->Put("StartRow", Variant(std::int32_t{1}));
    control->Put("EndRow", Variant(std::int32_t{24}));
    control->Put("ViewAs", Variant(std::int32_t{1}));
    AddFilled("Keys", 0);
    AddFilled("Sp\xE4ter", 1);  // beyond 7 bits: the stream form's other string kind
    // The fields are kept as text and not as objects, because loading BinData replaces the
    // hotspots and objects taken earlier would then fail.
    std::vector<std::string> before;
    for (std::int32_t i = 0; i < 2; ++i) {
        DispatchClient hotspot = Item(i);
        before.push_back(Fields(hotspot));
    }
    const std::string hex = control->Get("BinData").ToAnsi();

    // The first pass loads a control over its own contents. The second uses a new control, where
    // every value read back can only have come from the text.
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "the same control" : "another control");
        DispatchClient other(same ? controlObject : Create("OrvLib.OrvXHotSpots"));
        other.Put("BinData", Variant(hex));
        EXPECT_EQ(other.Get("BinData").ToAnsi(), hex);
        ASSERT_EQ(other.Get("Count").ToI4(), 2);
        EXPECT_EQ(other.Get("StartRow").ToI4(), 1);
        EXPECT_EQ(other.Get("EndRow").ToI4(), 24);
        EXPECT_EQ(other.Get("ViewAs").ToI4(), 1);
        for (std::int32_t i = 0; i < 2; ++i) {
            DispatchClient hotspot(other.Get("Items", {Variant(i)}).Dispatch());
            EXPECT_EQ(Fields(hotspot), before[static_cast<std::size_t>(i)]);
        }
    }
}

TEST_F(OrvXHotSpotsTest, BinDataOfAnEmptySetIsTheHeaderAlone) {
    // Integers as tag 2 and one byte, the name as tag 6 and a length: version 1, the area
    // 0,0,0,0, style 0, no name; then the hotspot list: version 2, count 0, an empty list.
    const std::string header = "0201" "0200" "0200" "0200" "0200" "0200" "0600";
    const std::string list = "0202" "0200" "01" "00";
    // The header is 28 digits and the list 12, so an empty set takes 40 digits, or 20 bytes.
    EXPECT_EQ(control->Get("BinData").ToAnsi(), header + list);
}

TEST_F(OrvXHotSpotsTest, BadBinDataFailsAndLeavesTheSetByteIdentical) {
    AddFilled("Keys", 0);
    control->Put("HotSpotName", Variant(""));
    // Taken after all the puts, so it is the exact state that each refused load has to leave
    // behind.
    const std::string before = control->Get("BinData").ToAnsi();
    TOrvHotspots two;
    two.Items().Add().SetDescription("one");
    two.Items().Add().SetDescription("two");
    // The good text from which the first three bad ones are made, each with a single defect.
    const std::string whole = HexOf(two);
    struct Case {
        const char* name;
        std::string text;
        HRESULT code;
    };
    // Refusal happens at two stages. Text that is not hexadecimal gives E_INVALIDARG; text that
    // decodes but does not read as a set gives E_UNEXPECTED. "G0" replaces two digits and so keeps
    // the length even, and the cut of 8 digits removes four whole bytes, so neither row trips over
    // the odd-length rule instead.
    const Case cases[] = {
        {"an odd number of digits", whole + "0", E_INVALIDARG},
        {"a character that is no hexadecimal digit", whole.substr(0, 10) + "G0" + whole.substr(12), E_INVALIDARG},
        {"a set cut short", whole.substr(0, whole.size() - 8), E_UNEXPECTED},
        {"no set at all", "FFFF", E_UNEXPECTED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureCode([&] { control->Put("BinData", Variant(c.text)); }), c.code) << c.name;
        // A load that wrote into the live set while reading would leave part of the new set here
        // after the cut text.
        EXPECT_EQ(control->Get("BinData").ToAnsi(), before) << c.name;
    }
    EXPECT_EQ(Failure([&] { control->Put("BinData", Variant(whole.substr(0, whole.size() - 8))); }), "Stream read error");
    // The undamaged text loads, which proves that the rows above failed because of their defects
    // and not because of the set itself.
    control->Put("BinData", Variant(whole));
    EXPECT_EQ(control->Get("Count").ToI4(), 2) << "the whole set loads";
}

TEST_F(OrvXHotSpotsTest, AnObjectWhoseHotspotHasGoneFailsEveryMember) {
    AddFilled("first", 0);
    AddFilled("second", 1);
    // Both objects are taken before the Delete, while their hotspots are still at indexes 0 and 1.
    DispatchClient deleted = Item(0);
    DispatchClient reloaded = Item(1);
    control->Call("Delete", {Variant(std::int32_t{0})});
    for (const char* name : {"StartRow", "ViewAs", "TextColor", "Description", "Active", "Id", "Pattern"}) {
        EXPECT_EQ(Failure([&] { deleted.Get(name); }), kGone) << name;
    }
    EXPECT_EQ(Failure([&] { deleted.Put("Description", Variant("x")); }), kGone);
    // The second hotspot has moved from index 1 to 0, but its object still finds it: an object
    // follows its hotspot and not a position.
    EXPECT_EQ(reloaded.Get("Description").ToAnsi(), "second") << "the other hotspot stays";

    // The set is loaded with its own unchanged data. The contents stay equal, yet the hotspots are
    // new ones, so the older object has lost its own.
    control->Put("BinData", Variant(control->Get("BinData").ToAnsi()));
    EXPECT_EQ(Failure([&] { reloaded.Get("Description"); }), kGone) << "a reload replaces every hotspot";

    DispatchClient survivor = Item(0);
    // Both references to the control are dropped while the hotspot object is still held. The
    // object does not keep the control alive, and its calls fail with an error instead of reaching
    // into a set that has gone.
    control.reset();
    controlObject.Reset();
    EXPECT_EQ(Failure([&] { survivor.Put("Pattern", Variant("x")); }), kGone) << "the control has gone";
    EXPECT_EQ(Failure([&] { survivor.Get("EndCol"); }), kGone);
}

TEST_F(OrvXHotSpotsTest, TheEventPointTakesOneSinkAtATime) {
    std::vector<std::string> heard;
    const bool execute = false;
    ASSERT_EQ(Listen(heard, execute, &cookie), S_OK);
    std::uint32_t second = 0;
    // The refusal comes from the point itself, since Listen makes a new sink each time and asks
    // the same point.
    EXPECT_EQ(Listen(heard, execute, &second), CONNECT_E_ADVISELIMIT);
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    // The old cookie is used up. The next Listen stores the one that TearDown needs for
    // disconnecting.
    cookie = 0;
    EXPECT_EQ(Listen(heard, execute, &cookie), S_OK) << "free again once the first has gone";
}

TEST_F(OrvXHotSpotsTest, TheStoresLoadTheirCurrentSet) {
    // An XML store: every entry of "HotSpots" is one hotspot of the set.
    const std::string xmlPath = folder.Path("store.xml");
    // Hotspot B has no Pattern, so an entry with attributes left out must load as well.
    WriteFileBytes(xmlPath, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE><HotSpots>"
                            "<Hotspot Name=\"A\" Id=\"{00000000-0000-0000-0000-00000000000A}\" Pattern=\"x\"/>"
                            "<Hotspot Name=\"B\" Id=\"{00000000-0000-0000-0000-00000000000B}\"/>"
                            "</HotSpots></ORVANE>\r\n");
    DispatchClient xmlStore(Create("OrvLib.OrvXProfiles"));
    xmlStore.Put("FileName", Variant(xmlPath));
    // Handing over the store is enough to load the set; nothing else is called before the count is
    // read.
    control->Put("ProfilesControl", Variant(xmlStore.Object().Get()));
    EXPECT_EQ(control->Get("Count").ToI4(), 2);
    EXPECT_EQ(Item(0).Get("Pattern").ToAnsi(), "x");
    EXPECT_EQ(control->Get("SubKey").ToAnsi(), "HotSpots");

    // A compound-file store: the current set of the section, by name.
    const std::string cfsPath = folder.Path("store.cfs");
    DispatchClient cfsStore(Create("OrvLib.OrvXProfiles"));
    cfsStore.Put("StreamingType", Variant(std::int32_t{1}));
    cfsStore.Put("FileName", Variant(cfsPath));
    // The engine store behind the same control, so what is saved through it is there when the
    // control is handed over below.
    TOrvProfiles& store = *ComponentHandles::ResolveAs<TOrvProfiles>(cfsStore.Call("GetControlHandle").ToI4());
    TOrvHotspots saved;
    // The set needs its store before SaveToProfile, which has to know where to write.
    saved.SetOrvProfiles(&store);
    saved.SetStartRow(3);
    saved.Items().Add().SetDescription("Stored");
    saved.SaveToProfile("Mine");
    // Names "Mine" as the current set of its section. That is the set a control takes up when it
    // is given this store.
    store.SetCurrent(saved.GetProfileSection(), "Mine");

    // A new control, because the fixture's one already holds the two hotspots of the XML store.
    DispatchClient other(Create("OrvLib.OrvXHotSpots"));
    other.Put("ProfilesControl", Variant(cfsStore.Object().Get()));
    EXPECT_EQ(other.Get("HotSpotName").ToAnsi(), "Mine");
    EXPECT_EQ(other.Get("StartRow").ToI4(), 3);
    ASSERT_EQ(other.Get("Count").ToI4(), 1);
    EXPECT_EQ(DispatchClient(other.Get("Items", {Variant(std::int32_t{0})}).Dispatch()).Get("Description").ToAnsi(), "Stored");
    EXPECT_EQ(other.Get("SubKey").ToAnsi(), "OrvHotspots");

    // HotSpotName loads a stored set, or starts a new one under a name the store lacks.
    other.Put("HotSpotName", Variant("Fresh"));
    EXPECT_EQ(other.Get("HotSpotName").ToAnsi(), "Fresh");
    EXPECT_EQ(other.Get("Count").ToI4(), 0);
    // Going back to "Mine" finds its one hotspot again, so starting the empty set "Fresh" did not
    // overwrite the stored one.
    other.Put("HotSpotName", Variant("Mine"));
    EXPECT_EQ(other.Get("Count").ToI4(), 1);

    // The argument is a valid object but of the wrong kind, so this tests the check on the kind
    // and not the one for a missing object.
    EXPECT_EQ(FailureCode([&] { other.Put("ProfilesControl", Variant(controlObject.Get())); }), CTL_E_SETNOTSUPPORTED)
        << "a hotspot control is no store";
}

TEST_F(OrvXHotSpotsTest, APressOnTheDemoHostGoesToTheHostOnlyWhenTheSinkSaysSo) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TOrvHotspots& set = Set();
    set.SetXml(SampleSet());
    // The set was filled through the engine and is counted by name, which confirms that both ways
    // lead to the same set.
    ASSERT_EQ(control->Get("Count").ToI4(), 2);
    std::vector<std::string> heard;
    bool execute = false;
    ASSERT_EQ(Listen(heard, execute, &cookie), S_OK);

    auto session = TOrvComApi::Make<TOrv3270E>();
    session->SetOrvHotSpots(&set);  // as the emulator hands its set to its session
    session->SetHost("127.0.0.1");
    session->SetPort(host.Port());
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(session->WaitFor("Sign On", kBoundMs, false, 0));
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    // The sign-on screen is up and the keyboard unlocked before the keys are sent. TAB moves from
    // the user field to the password field.
    session->SendKeys("joe{TAB}demo{ENTER}");
    ASSERT_TRUE(session->WaitFor("Main Menu", kBoundMs, false, 0));
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));

    // Searches the session's current fields anew on each call, so a press does not use a field
    // from an earlier screen. The cast skips fields that are not hotspots, and the result is null
    // when no hotspot carries the text.
    const auto records = [&] {
        for (const FieldPtr& field : session->GetHostFields()->Snapshot()) {
            auto hotspot = std::dynamic_pointer_cast<TOrvHotSpotField>(field);
            if (hotspot && hotspot->GetData() == "Customer records") return hotspot;
        }
        return std::shared_ptr<TOrvHotSpotField>();
    };
    ASSERT_NE(records(), nullptr);
    SessionKeys keys(*session);
    set.Press(&keys, *records());
    // Event 201 came once, with 0 as its first argument, the keys "1{ENTER}" as its second, and
    // the flag still False when the sink received it.
    EXPECT_EQ(heard, std::vector<std::string>{"201:0:1{ENTER}:0"});
    // This wait is expected to run out, so a passing run spends the full 300 milliseconds here.
    EXPECT_FALSE(session->WaitFor("10001", 300, false, 0)) << "ExecuteDefault left False sends nothing";
    bool menu = false;
    // The missing customer list alone would not prove that the menu is still there, so all 24 rows
    // are searched for its title.
    for (int row = 1; row <= 24; ++row) menu = menu || session->GetScreenRow(row).find("Main Menu") != std::string::npos;
    EXPECT_TRUE(menu) << "the host screen stays";

    // The connected sink sees the new value through its reference and answers True from now on.
    execute = true;
    set.Press(&keys, *records());
    // The event is raised for both presses; the sink's answer decides only whether the keys go on
    // to the host.
    EXPECT_EQ(heard.size(), 2u);
    ASSERT_TRUE(session->WaitFor("10001", kBoundMs, false, 0)) << "the customer list comes";
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    session->Disconnect();
    EXPECT_TRUE(session->WaitForDisconnect(kBoundMs));
}

}  // namespace hotspots_test
