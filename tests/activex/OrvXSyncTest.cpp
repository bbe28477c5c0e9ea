// The sync control by name, as a script client uses it: linking (TelnetControl, TraceControl),
// its waits against the 5250 demo host, the wait time-out, key strings with wait marks, the
// call records of a linked trace, and every member that needs a session failing without one.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "activex/OrvXSync.h"
#include "engine/session/OrvComApi.h"
#include "platform/ComponentHandles.h"
#include "platform/com/DispatchClient.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeTrace.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;
using namespace std::chrono_literals;

namespace {

using orv::com::Variant;

using orv::test::kBoundMs;

// Both controls are new and not linked to each other; each test makes the link it needs. Session()
// wraps the same object in a fresh client on each call, so a setting put through one is seen
// through the next.
class OrvXSyncTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        session = Create("OrvLib.ORV5250X");
        sync = std::make_unique<DispatchClient>(Create("OrvLib.OrvXSync"));
    }
    void TearDown() override {
        // The sync control goes before the session it may be linked to.
        sync.reset();
        session.Reset();
        LibraryTest::TearDown();
    }
    DispatchClient Session() { return DispatchClient(session); }

    ComPtr<IDispatch> session;
    std::unique_ptr<DispatchClient> sync;
};

TEST_F(OrvXSyncTest, TelnetControlKeepsOnlyAControl) {
    EXPECT_EQ(sync->Get("TelnetControl").Type(), VT_EMPTY);
    EXPECT_EQ(sync->Get("WaitTimeout").ToI4(), 60000);
    EXPECT_EQ(sync->Get("EmptyScreenDelay").ToI4(), 0);

    // A real session's handle, so the put does link, although reading the property gives nothing
    // back.
    const std::int32_t handle = Session().Call("GetControlHandle").ToI4();
    sync->Put("TelnetControl", Variant(handle));
    EXPECT_EQ(sync->Get("TelnetControl").Type(), VT_EMPTY) << "a number is not kept";
    EXPECT_FALSE(sync->Call("IsConnected").Bool());
    // False instead of an error is the proof of the link, since without one this call throws.
    // IsConnected cannot tell, as it answers False in both cases.
    EXPECT_FALSE(sync->Call("WaitForConnect", {Variant(std::int32_t{1})}).Bool()) << "linked by the number";

    sync->Put("TelnetControl", Variant(session.Get()));
    const Variant kept = sync->Get("TelnetControl");
    // Checked first, because the next line takes the value as an object.
    ASSERT_EQ(kept.Type(), VT_DISPATCH);
    EXPECT_EQ(kept.Dispatch().Get(), session.Get());

    // A 3270 control is a session control too.
    const ComPtr<IDispatch> other = Create("OrvLib.ORV3270X");
    sync->Put("TelnetControl", Variant(other.Get()));
    EXPECT_EQ(sync->Get("TelnetControl").Dispatch().Get(), other.Get());

    // Neither a control nor a handle: unlinked, and nothing kept.
    sync->Put("TelnetControl", Variant("text"));
    EXPECT_EQ(sync->Get("TelnetControl").Type(), VT_EMPTY);
    // The earlier link is gone as well: the wait throws instead of timing out.
    EXPECT_THROW(sync->Call("WaitForUnlock", {Variant(std::int32_t{1})}), DispatchError);

    // A handle of something that is no session: kept first, then the link error.
    const ComPtr<IDispatch> pool = Create("OrvLib.OrvXPool");
    try {
        sync->Put("TelnetControl", Variant(pool.Get()));
        ADD_FAILURE() << "a pool object is no session control";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), activex::kBadLinkCode);
    }
    // The failed put has replaced the 3270 control, so after such an error the property shows the
    // object that was refused.
    EXPECT_EQ(sync->Get("TelnetControl").Dispatch().Get(), pool.Get());
}

TEST_F(OrvXSyncTest, EveryMemberThatNeedsASessionSaysWhichLinkIsMissing) {
    struct Case {
        const char* member;
        std::vector<Variant> args;
    };
    // The shortest wait, so that a member that did wait would not hold up the table.
    const Variant t(std::int32_t{1});
    const Case cases[] = {
        {"WaitForNewUnlock", {t}}, {"WaitForNewScreen", {t}}, {"WaitForScreen", {t}},   {"WaitForUnlock", {t}},
        {"WaitForConnect", {t}},   {"Wait", {t}},             {"SendKeys", {Variant("x")}}, {"WaitForDisconnect", {t}},
        {"Connect", {t}},          {"Disconnect", {t}},       {"WaitFor", {Variant("x"), t}}, {"WaitForStartDoc", {t}},
        {"WaitForEndDoc", {t}},    {"WaitForData", {t}},      {"WaitForEx", {Variant("x;y"), t}},
    };
    for (const Case& row : cases) {
        try {
            // Called through CallArgs, as the arguments are already in a vector.
            sync->CallArgs(row.member, row.args);
            ADD_FAILURE() << row.member;
        } catch (const DispatchError& error) {
            EXPECT_EQ(error.Code(), E_UNEXPECTED) << row.member;
            EXPECT_STREQ(error.what(), activex::kNoSessionLinkedText) << row.member;
        }
    }
    // The exception to the table: without a session it answers False and does not fail.
    EXPECT_FALSE(sync->Call("IsConnected").Bool());
}

TEST_F(OrvXSyncTest, TheDemoHostIsWaitedForAndSignedOnThroughTheSyncControl) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    orv::test::FakeTrace trace;
    sync->Put("TelnetControl", Variant(session.Get()));
    // Linked by handle, because the fake is a plain component and not a control. The records
    // checked at the end show that the link works.
    sync->Put("TraceControl", Variant(ComponentHandles::HandleOf(trace)));
    EXPECT_EQ(sync->Get("TraceControl").Type(), VT_EMPTY) << "a handle is not kept";
    Session().Put("Host", Variant("127.0.0.1"));
    Session().Put("Port", Variant(std::int32_t{host.Port()}));

    // A failed connection shows the session's own error text.
    ASSERT_TRUE(sync->Call("Connect", {Variant(kBoundMs)}).Bool()) << Session().Get("LastErrMsg").ToAnsi();
    EXPECT_TRUE(sync->Call("IsConnected").Bool());
    // The session's own waits leave the sync control's screen signal alone.
    ASSERT_TRUE(Session().Call("WaitFor", {Variant("Sign On"), Variant(kBoundMs)}).Bool());
    ASSERT_TRUE(Session().Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
    auto start = std::chrono::steady_clock::now();
    // The screen came before this call, and the wait counts it. Returning well under the bound
    // shows that it did not wait for another.
    EXPECT_TRUE(sync->Call("WaitForScreen", {Variant(kBoundMs)}).Bool());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "a screen came: at once";
    start = std::chrono::steady_clock::now();
    // Unlike WaitForScreen, this ignores the screen already there, so it runs its full 300 ms. The
    // lower limit of 250 leaves room for coarse timing.
    EXPECT_FALSE(sync->Call("WaitForNewScreen", {Variant(std::int32_t{300})}).Bool()) << "the host sends nothing new";
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms) << "it waited for the next screen";
    // The answer is the place of the text found, counted from 0: "Main Menu" is 0 and "SIGN ON" is
    // 1.
    EXPECT_EQ(sync->Call("WaitForEx", {Variant("Main Menu;SIGN ON"), Variant(kBoundMs)}).ToI4(), 1);

    // With WaitTimeout 1000 a wait of -1 (or none) ends after about a second.
    sync->Put("WaitTimeout", Variant(std::int32_t{1000}));
    for (const std::vector<Variant>& args : {std::vector<Variant>{Variant(std::int32_t{-1})}, std::vector<Variant>{}}) {
        start = std::chrono::steady_clock::now();
        EXPECT_FALSE(sync->CallArgs("WaitForNewScreen", args).Bool());
        const auto took = std::chrono::steady_clock::now() - start;
        // The lower limit shows that it waited at all, the upper one that the default of 60000 is
        // no longer used.
        EXPECT_GE(took, 900ms);
        EXPECT_LT(took, 5s);
    }
    // Raised again, since a WaitForScreen further down passes no time and so uses this value.
    sync->Put("WaitTimeout", Variant(kBoundMs));
    // Splits into "never" and two empty texts. Were an empty text taken as found, the answer would
    // be 1 or 2 and not -1.
    EXPECT_EQ(sync->Call("WaitForEx", {Variant("never;;"), Variant(std::int32_t{50})}).ToI4(), -1)
        << "empty texts wait for nothing";

    // The sign-on keys, followed by the wait mark @W.
    sync->Call("SendKeys", {Variant("joe@Tdemo@E@W")});
    EXPECT_TRUE(sync->Call("WaitFor", {Variant("Signed on as JOE"), Variant(kBoundMs)}).Bool())
        << Session().Get("Text").ToAnsi();
    EXPECT_TRUE(sync->Call("WaitForScreen").Bool());

    ASSERT_TRUE(sync->Call("Disconnect", {Variant(kBoundMs)}).Bool());
    EXPECT_FALSE(sync->Call("IsConnected").Bool());

    bool connectTraced = false;
    bool keysTraced = false;
    for (const auto& record : trace.Records()) {
        // Searches for a part of the record, so the test does not depend on what stands before the
        // colon.
        connectTraced = connectTraced || record.find(":Connect") != std::string::npos;
        keysTraced = keysTraced || record.find(":SendKeys(") != std::string::npos;
    }
    EXPECT_TRUE(connectTraced);
    EXPECT_TRUE(keysTraced);
    // The password went through SendKeys, whose record was just found, so this also shows that the
    // key string is not written out as typed. Joining the records lets one search cover them all.
    EXPECT_EQ(std::string::npos, [&] {
        std::string all;
        for (const auto& record : trace.Records()) all += record;
        return all.find("demo");
    }()) << "the password is not traced";
}

}  // namespace
