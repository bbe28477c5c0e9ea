// The 3270 control without a host: its defaults, the settings' rules (code page, SOCKS,
// certificates, enumerated ranges, secrets), the printer it holds, linking and the errors
// its members map.
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "activex/SessionControlRules.h"
#include "engine/session/SessionEditor.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/ComponentHandles.h"
#include "platform/Prompter.h"
#include "platform/com/DispatchClient.h"
#include "tests/com/DescText.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;

using orv::com::test::CodeOf;

// Each test gets its own control and drives it by member name through DispatchClient. Session()
// reaches the engine object behind the same control, so a value put on one side can be checked on
// the other.
class Orv3270ControlTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The library is registered before the control is created, because Create is given a
        // ProgID. A fatal failure here ends SetUp, and gtest then skips the test body, so the
        // tests use control without a null check.
        ASSERT_EQ(DllRegisterServer(), S_OK);
        control = std::make_unique<DispatchClient>(Create("OrvLib.ORV3270X"));
    }
    void TearDown() override {
        // The control is released while the library fixture is still up; the base class's TearDown
        // comes after it.
        control.reset();
        LibraryTest::TearDown();
    }
    // The handle is asked for and resolved on each call, so no pointer to the engine object is
    // cached. The result is dereferenced unchecked: call this only while control holds a live
    // object.
    TOrv3270E& Session() { return *ComponentHandles::ResolveAs<TOrv3270E>(control->Call("GetControlHandle").ToI4()); }

    std::unique_ptr<DispatchClient> control;
};

TEST_F(Orv3270ControlTest, AFreshControlHasTheSessionsDefaults) {
    EXPECT_EQ(control->Get("CodePage").ToI4(), 0);
    EXPECT_EQ(control->Get("TerminalType").ToI4(), orvlib::tt3278m2E);
    EXPECT_EQ(control->Get("Port").ToI4(), 23);
    EXPECT_TRUE(control->Get("KeepAlive").Bool());
    EXPECT_TRUE(control->Get("Extended").Bool());
    EXPECT_FALSE(control->Call("IsConnected").Bool());
    EXPECT_EQ(control->Get("SessionState").ToI4(), orvlib::ssNoSession);
    EXPECT_EQ(control->Get("SSLMethod").ToI4(), orvlib::metSSL23);
    EXPECT_FALSE(control->Get("SynchronizeEvents").Bool());
    const std::string id = control->Get("SessionId").ToAnsi();
    // A GUID's text has 32 hex digits, 4 hyphens and 2 braces, which makes 38. The check is an
    // ASSERT because front() and back() below need a string that isn't empty.
    ASSERT_EQ(id.size(), 38u);
    EXPECT_EQ(id.front(), '{');
    EXPECT_EQ(id.back(), '}');
    // A second control, alive just for this expression, must report another id: the id belongs to
    // the instance, not to the class.
    EXPECT_NE(DispatchClient(Create("OrvLib.ORV3270X")).Get("SessionId").ToAnsi(), id);
    EXPECT_TRUE(control->Call("ClassNameIs", {Variant("torv3270e")}).Bool());
    EXPECT_FALSE(control->Call("ClassNameIs", {Variant("TOrv5250")}).Bool());
}

TEST_F(Orv3270ControlTest, CodePagesTravelAsTheirNumbers) {
    control->Put("CodePage", Variant(std::int32_t{273}));
    EXPECT_EQ(Session().CodePage(), "[CP273]");
    EXPECT_EQ(control->Get("CodePage").ToI4(), 273);
    // Zero is the number for "[CP037/2]" in both directions, so reading the property back gives 0
    // and not 37.
    control->Put("CodePage", Variant(std::int32_t{0}));
    EXPECT_EQ(Session().CodePage(), "[CP037/2]");
    EXPECT_EQ(control->Get("CodePage").ToI4(), 0);

    struct Case {
        const char* text;
        std::int32_t number;
    };
    // The number comes from the bracketed CP part, or from the bare text as with "1047". The "/2"
    // variant maps to 0, and so does text that yields no number, such as "[]", "" or "[CPabc]".
    const Case cases[] = {{"United States [CP037/2]", 0}, {"Germany [CP273]", 273}, {"[CP1141]", 1141},
                          {"1047", 1047}, {"[]", 0}, {"", 0}, {"Latin [CPabc]", 0}};
    for (const auto& c : cases) EXPECT_EQ(activex::CodePageNumberOf(c.text), c.number) << c.text;
}

TEST_F(Orv3270ControlTest, WaitTextsKeepEmptyPieces) {
    // N semicolons give N+1 pieces. Empty ones must stay, because WaitForEx reports a position in
    // this list: dropping the middle piece of "A;;B" would move B from 2 to 1.
    EXPECT_EQ(activex::SplitWaitTexts("A;;B"), (std::vector<std::string>{"A", "", "B"}));
    EXPECT_EQ(activex::SplitWaitTexts("A"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(activex::SplitWaitTexts(";"), (std::vector<std::string>{"", ""}));
}

TEST_F(Orv3270ControlTest, SetSocksInfoPicksTheVersionAndKeepsTheAuthenticationForABlankUser) {
    struct Case {
        std::int32_t version;
        const char* user;
        SocksVersion wanted;
        SocksAuthentication authentication;
    };
    // The order of the rows matters, since one control goes through them all. Version 6 is unknown
    // and leaves the svSocks4 that row two set; the last row has a blank user and keeps the
    // password authentication that "joe" switched on.
    const Case cases[] = {
        {4, "", SocksVersion::svSocks4A, SocksAuthentication::saNoAuthentication},
        {40, "   ", SocksVersion::svSocks4, SocksAuthentication::saNoAuthentication},
        {6, "", SocksVersion::svSocks4, SocksAuthentication::saNoAuthentication},  // kept
        {5, "joe", SocksVersion::svSocks5, SocksAuthentication::saUsernamePassword},
        {5, "", SocksVersion::svSocks5, SocksAuthentication::saUsernamePassword},  // kept
    };
    for (const auto& c : cases) {
        control->Call("SetSocksInfo", {Variant(c.version), Variant("proxy"), Variant(std::int32_t{1090}),
                                       Variant(c.user), Variant("pw")});
        const SocksInfo& socks = Session().GetSocksInfo();
        EXPECT_EQ(socks.Version, c.wanted) << c.version;
        EXPECT_EQ(socks.Authentication, c.authentication) << c.version << " '" << c.user << "'";
        EXPECT_EQ(socks.Host, "proxy");
        EXPECT_EQ(socks.Port, 1090);
        // The user name is stored as given. Three spaces count as blank when the authentication is
        // chosen, yet they aren't trimmed here.
        EXPECT_EQ(socks.UserName, c.user);
    }
    // With the port left out the call writes 1080; the 1090 from the loop doesn't survive. Port
    // and authentication thus differ in what an omitted argument does.
    control->Call("SetSocksInfo", {Variant(std::int32_t{5}), Variant("other")});
    EXPECT_EQ(Session().GetSocksInfo().Port, 1080) << "the default port";
}

TEST_F(Orv3270ControlTest, SetCertificateOptionsWritesAllSixFlagsAndAcceptsNothingByDefault) {
    using F = TOrvSSLVerifyFlags;
    control->Call("SetCertificateOptions", {Variant(true), Variant(true), Variant(true), Variant(true), Variant(true),
                                            Variant(true)});
    EXPECT_EQ(Session().SSLVerifyFlags(), (TOrvSSLVerifyFlagsSet{F::sslAcceptSelfSigned, F::sslAcceptExpired,
                                                                 F::sslAcceptInvalidCA, F::sslAcceptInvalid,
                                                                 F::sslAcceptNotYetValid, F::sslDisplay}));
    // This call starts with all six flags set, so an empty result shows that omitted arguments are
    // written as false and don't leave the old flags alone.
    control->Call("SetCertificateOptions");
    EXPECT_EQ(Session().SSLVerifyFlags(), TOrvSSLVerifyFlagsSet{}) << "a self-signed certificate only when asked";
    control->Call("SetCertificateOptions", {Variant(true)});
    EXPECT_EQ(Session().SSLVerifyFlags(), TOrvSSLVerifyFlagsSet{F::sslAcceptSelfSigned});
    // The arguments go by position, and the third is the invalid CA flag. The self-signed flag
    // from the call before must be gone, as each call replaces the whole set.
    control->Call("SetCertificateOptions", {Variant(false), Variant(false), Variant(true)});
    EXPECT_EQ(Session().SSLVerifyFlags(), TOrvSSLVerifyFlagsSet{F::sslAcceptInvalidCA});
}

TEST_F(Orv3270ControlTest, AnEnumeratedPutOutsideItsRangeFailsAndChangesNothing) {
    struct Case {
        const char* property;
        std::int32_t value;
        std::int32_t kept;
    };
    const Case cases[] = {{"TerminalType", 9, orvlib::tt3278m2E}, {"TerminalType", -1, orvlib::tt3278m2E},
                          {"SSLMethod", -1, orvlib::metSSL23}, {"SSLMethod", 4, orvlib::metSSL23}};
    for (const auto& c : cases) {
        // The property is read again after the refused put: an error code alone wouldn't show that
        // the old value survived.
        EXPECT_EQ(CodeOf([&] { control->Put(c.property, Variant(c.value)); }), E_INVALIDARG) << c.property << c.value;
        EXPECT_EQ(control->Get(c.property).ToI4(), c.kept) << c.property;
    }
    EXPECT_EQ(CodeOf([&] { control->Put("AidKey", Variant(std::int32_t{40})); }), E_INVALIDARG);
    // A value inside the range does get stored, so the refusals above come from the range check
    // and not from a property that takes no puts.
    control->Put("TerminalType", Variant(std::int32_t{orvlib::tt3278m5E}));
    EXPECT_EQ(control->Get("TerminalType").ToI4(), orvlib::tt3278m5E);
    control->Put("SSLMethod", Variant(std::int32_t{orvlib::metSSL3}));
    EXPECT_EQ(control->Get("SSLMethod").ToI4(), orvlib::metSSL3) << "stored; a connect then fails";
}

TEST_F(Orv3270ControlTest, TheCertificatePasswordIsNeverReadBack) {
    control->Put("SSLCertPassword", Variant("s3cret"));
    // The put does reach the engine, as the next line shows; it is the control's getter that
    // answers with an empty string. The key file below is a plain path and reads back normally.
    EXPECT_EQ(control->Get("SSLCertPassword").ToAnsi(), "");
    EXPECT_EQ(Session().SSLCertPassword(), "s3cret");
    control->Put("SSLKeyFile", Variant("/keys/client.pem"));
    EXPECT_EQ(control->Get("SSLKeyFile").ToAnsi(), "/keys/client.pem");
}

TEST_F(Orv3270ControlTest, PrinterHoldsWhatItWasGivenAndMakesA3287ControlOtherwise) {
    // This reference is held to the end of the test. The first printer therefore stays alive and
    // its address can't be reused, which gives the pointer comparison on the last line its
    // meaning.
    const ComPtr<IDispatch> made = control->Get("Printer").Dispatch();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made.As<orvlib::IOrv3287X>()) << "a 3287 control";
    EXPECT_EQ(control->Get("Printer").Dispatch().Get(), made.Get()) << "read twice, the same";
    // A profiles control is no 3287 control, so this also shows that the property holds whatever
    // object it is given.
    DispatchClient other(Create("OrvLib.OrvXProfiles"));
    control->Put("Printer", Variant(other.Object().Get()));
    EXPECT_EQ(control->Get("Printer").Dispatch().Get(), other.Object().Get()) << "read twice, the same";
    EXPECT_EQ(control->Get("Printer").Dispatch().Get(), other.Object().Get());
    // A null object pointer empties the property, and the next read then makes a printer as the
    // very first read did.
    control->Put("Printer", Variant(static_cast<IDispatch*>(nullptr)));
    const ComPtr<IDispatch> again = control->Get("Printer").Dispatch();
    ASSERT_TRUE(again.As<orvlib::IOrv3287X>());
    EXPECT_NE(again.Get(), made.Get()) << "after a put of nothing, a new one";
}

TEST_F(Orv3270ControlTest, ScreenRowOutsideTheScreenIsAnIndexError) {
    // Rows count from 1, so 0 and -1 lie before the screen, and 25 is the first row past the 24 of
    // the default model 2 terminal.
    for (std::int32_t row : {0, -1, 25}) {
        EXPECT_EQ(CodeOf([&] { control->Get("ScreenRow", {Variant(row)}); }), CTL_E_INVALIDPROPERTYARRAYINDEX) << row;
    }
}

TEST_F(Orv3270ControlTest, ProfilesControlLinksAStoreAndConnectionNameNeedsOne) {
    // CodeOf gives just the code; the exception is caught here because its text and source are
    // checked too. ADD_FAILURE reports a put that went through.
    try {
        control->Put("ConnectionName", Variant("Main"));
        ADD_FAILURE() << "a connection name without a store";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), E_UNEXPECTED);
        EXPECT_STREQ(error.what(), "Property OrvProfiles is empty!");
        EXPECT_EQ(error.Source(), "OrvLib.ORV3270X");
    }
    DispatchClient profiles(Create("OrvLib.OrvXProfiles"));
    control->Put("ProfilesControl", Variant(profiles.Object().Get()));
    ASSERT_NE(Session().OrvProfiles(), nullptr);
    // Equal handles mean that the session is linked to the very store that the profiles control
    // wraps, not to a copy.
    EXPECT_EQ(ComponentHandles::HandleOf(*Session().OrvProfiles()), profiles.Call("GetControlHandle").ToI4());

    // A field collection serves as an object of the wrong kind: it is a valid IDispatch but no
    // profiles control.
    DispatchClient fields(control->Get("HostFields").Dispatch());
    EXPECT_EQ(CodeOf([&] { control->Put("ProfilesControl", Variant(fields.Object().Get())); }), CTL_E_SETNOTSUPPORTED);
    EXPECT_NE(Session().OrvProfiles(), nullptr) << "a bad link keeps the store";
    control->Put("ProfilesControl", Variant());
    EXPECT_EQ(Session().OrvProfiles(), nullptr) << "VT_EMPTY clears";
}

TEST_F(Orv3270ControlTest, TheAboutBoxNamesTheProduct) {
    class Recording final : public Prompter {
    public:
        void ShowError(const std::string&, const std::string&) override {}
        void ShowAbout(const std::string& productLine) override { lines.push_back(productLine); }
        std::vector<std::string> lines;
    } prompter;
    // The prompter is a local object, so the previous one must be put back before this function
    // returns. The checks in between are EXPECTs, which let a failed one still reach that line.
    Prompter* before = SetPrompter(&prompter);
    control->Call("AboutBox");
    EXPECT_EQ(CodeOf([&] { control->Call("ShowEditor"); }), E_FAIL) << "no connection editor in this program";
    control->Call("CloseEditor", {Variant(true)});
    SetPrompter(before);
    EXPECT_EQ(prompter.lines, std::vector<std::string>{"Orvane TN3270E ActiveX Control"});
}

TEST_F(Orv3270ControlTest, ShowEditorOpensTheInstalledEditorAsADialogWhateverHandleItIsGiven) {
    std::vector<std::pair<TOrvTelnet*, void*>> shown;
    // The first callback opens the editor and the second, which does nothing here, closes it. The
    // first captures shown by reference, so the form is removed again before the ASSERT below can
    // leave the test.
    SetSessionEditorForm({[&](TOrvTelnet& session, void* parent) { shown.emplace_back(&session, parent); },
                          [](TOrvTelnet&, bool) {}});
    control->Call("ShowEditor", {Variant(std::int32_t{0x4242})});
    control->Call("ShowEditor");
    SetSessionEditorForm({});
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& [session, parent] : shown) {
        EXPECT_EQ(session, &Session());
        // Both calls must arrive with a null parent, the one that passed 0x4242 as well as the one
        // without an argument.
        EXPECT_EQ(parent, nullptr);
    }
}

TEST_F(Orv3270ControlTest, AsVariantIsTheControlItselfAndHostFieldsIsNewEachTime) {
    EXPECT_EQ(control->Call("AsVariant").Dispatch().Get(), control->Object().Get());
    // Both results are kept in variables so that the two collections exist at the same time;
    // otherwise the second could get the address of the first.
    const Variant first = control->Get("HostFields");
    const Variant second = control->Get("HostFields");
    EXPECT_NE(first.Dispatch().Get(), second.Dispatch().Get());
    EXPECT_EQ(DispatchClient(first.Dispatch()).Get("Count").ToI4(), 0);
}

}  // namespace
