// The OHIO screen, field list, field and OIA objects by name, as a script client uses them:
// against both demo hosts a sign-on with the screen's keys and waits, the planes, searches,
// cursor moves, bounds of positions and items, the OIA between an AID and the unlock, and a
// field object that outlives its screens; the 3270 screen's text against s3270's; and what
// objects that stand for nothing answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/SafeArray.h"
#include "tests/support/FakeHost.h"
#include "tests/support/S3270Screen.h"
#include "tests/support/Tn3270eScripts.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

namespace ohio_screen_test {

using orv::com::Variant;
using orv::test::kBoundMs;

constexpr std::int32_t kText = 1;
constexpr std::int32_t kColor = 2;
constexpr std::int32_t kField = 4;
constexpr std::int32_t kExtended = 8;
constexpr std::int32_t kEnter = 397;
constexpr std::int32_t kPf8 = 423;

// The HRESULT a call by name failed with; S_OK when it did not fail.
HRESULT FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const DispatchError& error) {
        return error.Code();
    }
    return S_OK;
}

Variant I4(std::int32_t value) { return Variant(value); }

// A byte array's lower bound and bytes; fails the test for anything else.
std::pair<std::int32_t, std::vector<std::uint8_t>> ArrayOf(const Variant& value) {
    EXPECT_EQ(value.Type(), VT_ARRAY | VT_UI1);
    if (value.Type() != (VT_ARRAY | VT_UI1)) return {-1, {}};
    std::int32_t lower = -1;
    EXPECT_EQ(SafeArrayGetLBound(value.Raw().parray, 1, &lower), S_OK);
    return {lower, value.Bytes()};
}

using orv::test::S3270Rows;

class OhioScreenObjectsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        manager = std::make_unique<DispatchClient>(Create("OrvLib.OHIOManager"));
    }
    void TearDown() override {
        session.reset();
        manager.reset();
        LibraryTest::TearDown();
    }

    // A connected session on host showing its sign-on screen; the screen object.
    DispatchClient SignOnScreen(FakeHost& host, const std::string& kind) {
        const std::string resource = "127.0.0.1;TYPE=" + kind + ";PORT=" + std::to_string(host.Port());
        session = std::make_unique<DispatchClient>(
            manager->Call("OpenSession", {Variant(resource), Variant("Demo")}).Dispatch());
        session->Call("Connect");
        EXPECT_TRUE(session->Call("WaitForConnect", {I4(kBoundMs)}).Bool());
        DispatchClient screen(session->Get("Screen").Dispatch());
        EXPECT_TRUE(screen.Call("WaitFor", {Variant("User ID"), I4(kBoundMs)}).Bool());
        EXPECT_TRUE(screen.Call("WaitForUnlock", {I4(kBoundMs)}).Bool());
        return screen;
    }
    DispatchClient Position(std::int32_t row, std::int32_t col) {
        return DispatchClient(
            DispatchClient(manager->Get("Sessions").Dispatch()).Call("createOhioPosition", {I4(row), I4(col)}).Dispatch());
    }
    Variant PositionArg(std::int32_t row, std::int32_t col) { return Variant(Position(row, col).Object().Get()); }

    std::unique_ptr<DispatchClient> manager;
    std::unique_ptr<DispatchClient> session;
};

class OhioScreenDemoTest : public OhioScreenObjectsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OhioScreenDemoTest, SignsOnAndReadsTheScreensThroughTheObjects) {
    const std::string kind = GetParam();
    FakeHost host(FakeHostScript::Demo(kind));
    ASSERT_TRUE(host.Started()) << host.Report();
    DispatchClient screen = SignOnScreen(host, kind);
    ASSERT_EQ(screen.Get("Rows").ToI4(), 24);
    ASSERT_EQ(screen.Get("Columns").ToI4(), 80);

    // The text plane is the screen's text; String is all of it.
    const std::string all = screen.Get("String").ToAnsi();
    ASSERT_EQ(all.size(), 24u * 80u);
    EXPECT_NE(all.find("User ID"), std::string::npos);
    const Variant firstRow = screen.Call("GetData", {I4(1), PositionArg(1, 80), I4(kText)});
    EXPECT_EQ(firstRow.Type(), VT_BSTR);
    EXPECT_EQ(firstRow.ToAnsi(), all.substr(0, 80));
    EXPECT_EQ(screen.Call("GetData", {I4(81), I4(80), I4(kText)}).ToAnsi(), "");
    EXPECT_TRUE(ArrayOf(screen.Call("GetData", {I4(81), I4(80), I4(kColor)})).second.empty());
    EXPECT_TRUE(ArrayOf(screen.Call("GetData", {I4(1), I4(80), I4(3)})).second.empty());

    // Positions: outside the screen, or of no kind, fail before they index anything.
    struct BadPosition {
        Variant value;
        HRESULT code;
    };
    const BadPosition bad[] = {{I4(0), E_INVALIDARG},          {I4(24 * 80 + 1), E_INVALIDARG},
                               {PositionArg(25, 1), E_INVALIDARG}, {PositionArg(1, 81), E_INVALIDARG},
                               {Variant("A1"), DISP_E_TYPEMISMATCH}, {Variant(), DISP_E_TYPEMISMATCH}};
    for (const BadPosition& c : bad) {
        EXPECT_EQ(FailureOf([&] { screen.Call("GetData", {c.value, I4(1920), I4(kText)}); }), c.code)
            << c.value.Type();
    }

    // The user field on every plane: bytes from 0; the screen's colour plane over it repeats its colour.
    DispatchClient fields(screen.Get("Fields").Dispatch());
    DispatchClient user(fields.Call("FindByPosition", {PositionArg(7, 41)}).Dispatch());
    ASSERT_TRUE(user.Object());
    const std::int32_t start = user.Get("Start").ToI4();
    const std::int32_t length = user.Get("Length").ToI4();
    EXPECT_EQ(user.Get("End").ToI4(), start + length);
    for (std::int32_t plane : {kText, kColor, kField, kExtended}) {
        const auto [lower, bytes] = ArrayOf(user.Call("GetData", {I4(plane)}));
        EXPECT_EQ(lower, 0) << plane;
        if (plane == kText) {
            EXPECT_LE(bytes.size(), static_cast<std::size_t>(length));
        } else {
            EXPECT_EQ(bytes.size(), 1u) << plane;
        }
    }
    const std::uint8_t colour = ArrayOf(user.Call("GetData", {I4(kColor)})).second.at(0);
    EXPECT_LE(colour, 7);
    const auto [lower, run] = ArrayOf(screen.Call("GetData", {I4(start), I4(start + length - 1), I4(kColor)}));
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(run, std::vector<std::uint8_t>(static_cast<std::size_t>(length), colour));
    EXPECT_TRUE(ArrayOf(user.Call("GetData", {I4(16)})).second.empty());

    // The vendor objects: the session's control, the session's field list, the engine field.
    EXPECT_EQ(DispatchClient(screen.Get("VendorObject").Dispatch()).Get("Port").ToI4(), host.Port());
    EXPECT_GE(DispatchClient(fields.Get("VendorObject").Dispatch()).Get("Count").ToI4(), fields.Get("Count").ToI4());
    EXPECT_EQ(DispatchClient(user.Get("VendorObject").Dispatch()).Get("Len").ToI4(), length);

    // Items count from 0; Count itself is out of the list.
    const std::int32_t count = fields.Get("Count").ToI4();
    ASSERT_GT(count, 1);
    DispatchClient first(fields.Get("Item", {I4(0)}).Dispatch());
    EXPECT_LT(first.Get("Start").ToI4(), DispatchClient(fields.Get("Item", {I4(1)}).Dispatch()).Get("Start").ToI4());
    EXPECT_NE(FailureOf([&] { fields.Get("Item", {I4(count)}); }), S_OK);
    EXPECT_NE(FailureOf([&] { fields.Get("Item", {I4(-1)}); }), S_OK);

    // Searches for what is not there answer empty references.
    EXPECT_FALSE(screen.Call("FindString", {Variant("No such text"), I4(1), I4(1920), I4(0), Variant(false)}).Dispatch());
    EXPECT_FALSE(fields.Call("FindByString", {Variant("No such text"), I4(1), I4(1920), I4(0), Variant(false)}).Dispatch());
    DispatchClient found(screen.Call("FindString", {Variant("user id"), I4(1), I4(1920), I4(0), Variant(true)}).Dispatch());
    ASSERT_TRUE(found.Object());
    EXPECT_EQ(found.Get("Row").ToI4(), 7);

    // The cursor object shows later moves; a put of row 2, column 5 lands on width + 5.
    DispatchClient cursor(screen.Get("CursorObj").Dispatch());
    screen.PutRef("CursorObj", PositionArg(2, 5));
    EXPECT_EQ(screen.Get("Cursor").ToI4(), 80 + 5);
    screen.Get("CursorObj");
    EXPECT_EQ(cursor.Get("Row").ToI4(), 2);
    EXPECT_EQ(cursor.Get("Col").ToI4(), 5);
    EXPECT_EQ(cursor.Get("Pos").ToI4(), 85);

    // Keys typed at the cursor (-1), then the password by SetString; a sign-on title field kept.
    DispatchClient title(fields.Call("FindByString", {Variant("Sign On"), I4(1), I4(80), I4(0), Variant(false)}).Dispatch());
    ASSERT_TRUE(title.Object());
    const std::string titleText = title.Get("String").ToAnsi();
    screen.Put("Cursor", I4(6 * 80 + 41));
    screen.Call("SendKeys", {Variant("joe"), I4(-1)});
    fields.Call("Refresh");
    DispatchClient typed(fields.Call("FindByPosition", {I4(6 * 80 + 41)}).Dispatch());
    EXPECT_EQ(typed.Get("String").ToAnsi().substr(0, 3).find_first_not_of("JOEjoe"), std::string::npos);
    EXPECT_TRUE(typed.Get("Modified").Bool());
    EXPECT_FALSE(typed.Get("PenSelectable").Bool());
    screen.Call("SetString", {Variant("demo"), PositionArg(8, 41)});

    // The keyboard stays locked from the AID until the host frees it.
    screen.Call("SendAid", {I4(kEnter)});
    EXPECT_EQ(DispatchClient(screen.Get("OIA").Dispatch()).Get("InputInhibited").ToI4(), 1);
    // Not "Sign On": the old screen may still show it when the wait starts.
    EXPECT_EQ(screen.Call("WaitFor", {Variant("Not there;Main Menu"), I4(kBoundMs)}).ToI4(), 1);
    ASSERT_TRUE(screen.Call("WaitForUnlock", {I4(kBoundMs)}).Bool());
    DispatchClient oia(screen.Get("OIA").Dispatch());
    EXPECT_EQ(oia.Get("InputInhibited").ToI4(), 0);
    EXPECT_EQ(oia.Get("Owner").ToI4(), 1);
    EXPECT_EQ(DispatchClient(oia.Get("VendorObject").Dispatch()).Get("Owner").ToI4(), 1);

    // Two more screens: the empty command, then the records.
    // Without ResetWait the text on the screen is enough.
    EXPECT_TRUE(screen.Call("WaitFor", {Variant("Main Menu"), I4(0), Variant(false)}).Bool());
    screen.Call("SendAid", {I4(kEnter)});
    EXPECT_TRUE(screen.Call("WaitFor", {Variant("Main Menu"), I4(kBoundMs), Variant(true)}).Bool());
    EXPECT_TRUE(screen.Call("WaitFor", {Variant("Type an option number"), I4(kBoundMs)}).Bool());
    ASSERT_TRUE(screen.Call("WaitForUnlock", {I4(kBoundMs)}).Bool());
    screen.Call("SetString", {Variant("1"), PositionArg(22, 6)});
    screen.Call("SendAid", {I4(kEnter)});
    ASSERT_TRUE(screen.Call("WaitFor", {Variant("Abbott"), I4(kBoundMs)}).Bool());
    ASSERT_TRUE(screen.Call("WaitForUnlock", {I4(kBoundMs)}).Bool());
    screen.Call("SendAid", {I4(kPf8)});
    ASSERT_TRUE(screen.Call("WaitFor", {Variant("Kowalski"), I4(kBoundMs)}).Bool());
    // Fields read after a wait show the new screen.
    DispatchClient now(screen.Get("Fields").Dispatch());
    EXPECT_TRUE(now.Call("FindByString", {Variant("Kowalski"), I4(1), I4(1920), I4(0), Variant(false)}).Dispatch());

    // The kept field reads its own screen after four screens, a Refresh and its list's release.
    fields.Call("Refresh");
    fields = DispatchClient(ComPtr<IDispatch>());
    EXPECT_EQ(title.Get("String").ToAnsi(), titleText);
    EXPECT_NE(titleText.find("Sign On"), std::string::npos);

    session->Call("Disconnect");
    EXPECT_TRUE(session->Call("WaitForDisconnect", {I4(kBoundMs)}).Bool());
    EXPECT_EQ(DispatchClient(screen.Get("OIA").Dispatch()).Get("Owner").ToI4(), 3);
    EXPECT_TRUE(host.Finish()) << host.Report();
}

INSTANTIATE_TEST_SUITE_P(Kinds, OhioScreenDemoTest, ::testing::Values("3270", "5250"));

TEST_F(OhioScreenObjectsTest, TheScreenStringReadsAsS3270Reads) {
    // A host each, so that both are the demo's first terminal.
    FakeHost peerHost(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(peerHost.Started()) << peerHost.Report();
    const std::vector<std::string> expected = S3270Rows(peerHost.Port());
    ASSERT_EQ(expected.size(), 24u);

    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    DispatchClient screen = SignOnScreen(host, "3270");
    const std::string all = screen.Get("String").ToAnsi();
    ASSERT_EQ(all.size(), 24u * 80u);
    for (std::size_t row = 0; row < 24; ++row) EXPECT_EQ(all.substr(row * 80, 80), expected[row]) << row + 1;
}

TEST_F(OhioScreenObjectsTest, TheColourPlaneOfAOneFieldScreenIsThatFieldsColour) {
    // One intensified protected field from the first cell on, the cursor after its text.
    FakeHost host(FakeHostScript::Text(test::PlainTelnetStart() + R"(
    send F5 C3 11 40 40 1D E8 ebcdic "ONE FIELD" 13 IAC EOR
    wait-close
)"));
    ASSERT_TRUE(host.Started()) << host.Report();
    session = std::make_unique<DispatchClient>(manager->Call(
        "OpenSession", {Variant("127.0.0.1;TYPE=3270;PORT=" + std::to_string(host.Port())), Variant("One")}).Dispatch());
    session->Call("Connect");
    ASSERT_TRUE(session->Call("WaitForConnect", {I4(kBoundMs)}).Bool());
    DispatchClient screen(session->Get("Screen").Dispatch());
    ASSERT_TRUE(screen.Call("WaitFor", {Variant("ONE FIELD"), I4(kBoundMs), Variant(false)}).Bool());
    // The session lists the field a row at a time; every piece has the field's colour.
    DispatchClient fields(screen.Get("Fields").Dispatch());
    DispatchClient field(fields.Get("Item", {I4(0)}).Dispatch());
    const std::vector<std::uint8_t> colour = ArrayOf(field.Call("GetData", {I4(kColor)})).second;
    ASSERT_EQ(colour.size(), 1u);
    EXPECT_NE(colour[0], 0);
    for (std::int32_t i = 1; i < fields.Get("Count").ToI4(); ++i) {
        EXPECT_EQ(ArrayOf(DispatchClient(fields.Get("Item", {I4(i)}).Dispatch()).Call("GetData", {I4(kColor)})).second,
                  colour) << i;
    }
    const auto [lower, cells] = ArrayOf(screen.Call("GetData", {I4(2), I4(1920), I4(kColor)}));
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(cells, std::vector<std::uint8_t>(1919, colour[0]));
    EXPECT_EQ(screen.Call("GetData", {I4(2), I4(10), I4(kText)}).ToAnsi(), "ONE FIELD");
    session->Call("Disconnect");
    EXPECT_TRUE(session->Call("WaitForDisconnect", {I4(kBoundMs)}).Bool());
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(OhioScreenObjectsTest, ObjectsOfNoneAndOfAClosedSession) {
    struct Made {
        const char* clsid;
        const char* member;
        bool fails;
    };
    // Made by a client, field and position stand for nothing and fail; the others answer empty.
    const Made made[] = {{"{68D67006-887D-4264-A777-06F4E6C8CCBF}", "Length", true},
                         {"{68D67006-887D-4264-A777-06F4E6C8CCBF}", "String", true},
                         {"{FB4A2F69-CE23-479E-AC92-D724428DF6B4}", "Row", true},
                         {"{8CCDD9CF-5118-4D7C-9C30-238A63138F83}", "Count", false},
                         {"{89DAC9CB-7876-4C6A-9A91-4DCD5E3C5CA7}", "InputInhibited", false},
                         {"{89DAC9CB-7876-4C6A-9A91-4DCD5E3C5CA7}", "Owner", false},
                         {"{301D9750-D856-4638-BC54-0C933892E3A7}", "Rows", false}};
    for (const Made& m : made) {
        const Guid id = *Guid::Parse(m.clsid);
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(DllGetClassObject(&id, &IID_IClassFactory, reinterpret_cast<void**>(factory.Out())), S_OK) << m.clsid;
        ComPtr<IDispatch> object;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(object.Out())), S_OK);
        DispatchClient client(object);
        if (m.fails) {
            EXPECT_EQ(FailureOf([&] { client.Get(m.member); }), E_UNEXPECTED) << m.member;
        } else {
            EXPECT_EQ(client.Get(m.member).ToI4(), 0) << m.member;
        }
    }
    // A screen and cursor of a session that closes stand for none from then on.
    session = std::make_unique<DispatchClient>(manager->Call("OpenSession", {I4(1), Variant("A")}).Dispatch());
    DispatchClient screen(session->Get("Screen").Dispatch());
    EXPECT_EQ(screen.Get("Rows").ToI4(), 24);
    DispatchClient cursor(screen.Get("CursorObj").Dispatch());
    DispatchClient fields(screen.Get("Fields").Dispatch());
    const std::int32_t count = fields.Get("Count").ToI4();
    DispatchClient manager2(screen.Get("Manager").Dispatch());
    EXPECT_TRUE(manager2.Object());
    manager->Call("CloseSession", {Variant("A")});
    EXPECT_EQ(screen.Get("Rows").ToI4(), 0);
    EXPECT_EQ(screen.Get("String").ToAnsi(), "");
    EXPECT_FALSE(screen.Get("CursorObj").Dispatch());
    EXPECT_EQ(FailureOf([&] { cursor.Get("Row"); }), E_UNEXPECTED);
    EXPECT_EQ(fields.Get("Count").ToI4(), count);
    EXPECT_EQ(DispatchClient(screen.Get("OIA").Dispatch()).Get("Owner").ToI4(), 0);
    screen.Call("SendKeys", {Variant("x")});
    EXPECT_FALSE(screen.Call("WaitForScreen", {I4(0)}).Bool());
}

}  // namespace ohio_screen_test
