// The session pool and security objects by name: the pool's edge cases, the sessions it
// gives none of, controls after Release, pools shared by name and by object, a pooled session
// outliving its control; and the FIPS mode through OpenSSL and through a provider seam.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "activex/OrvXComControl.h"
#include "activex/OrvXPool.h"
#include "engine/base/OrvExceptions.h"
#include "engine/net/FipsMode.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/OrvPool.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/ComponentHandles.h"
#include "platform/com/DispatchClient.h"
#include "tests/support/FakeHost.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;

// The pool's counts as "acquired/released/count".
std::string Counts(DispatchClient& pool) {
    // A session in use gives "1/0/1"; the same session given back gives "0/1/1". The last number
    // counts both kinds.
    return std::to_string(pool.Get("AcquiredCount").ToI4()) + "/" + std::to_string(pool.Get("ReleasedCount").ToI4()) +
           "/" + std::to_string(pool.Get("Count").ToI4());
}

// Pools are shared by name in the whole process, so each test names one after itself and cannot
// meet another test's sessions. Sessions outlive the controls that reach them, so Acquire notes
// the handle of each one and TearDown deletes them by handle. A test that gets a session without
// this helper must see to its end itself.
class OrvXPoolTest : public LibraryTest {
public:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        pool = std::make_unique<DispatchClient>(Create("OrvLib.OrvXPool"));
        // Replaces the id "default", which other pool objects would share.
        pool->Put("Id", Variant(PoolId()));
    }
    void TearDown() override {
        // Dropping the pool object does not end its sessions, hence the loop that follows.
        pool.reset();
        // Sessions a pool still holds are freed here, not at process exit; each takes itself
        // out of its pool as it goes.
        for (std::int32_t handle : m_sessions) std::unique_ptr<Component>(ComponentHandles::Resolve(handle));
        LibraryTest::TearDown();
    }
    // A pool of this test alone.
    static std::string PoolId() { return std::string("pool-") + ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    DispatchClient Acquire(DispatchClient& from, const std::string& sessionId) {
        DispatchClient control(from.Call("Acquire", {Variant(sessionId)}).Dispatch());
        // A set, because a session can come back from Acquire more than once, shared or taken
        // again. One entry per handle means one delete in TearDown.
        m_sessions.insert(control.Call("GetControlHandle").ToI4());
        return control;
    }
    DispatchClient Acquire(const std::string& sessionId = "") { return Acquire(*pool, sessionId); }
    // Hands over the control itself, not a session id or handle. The control is of no use
    // afterwards, though the caller's client still refers to it.
    void Release(DispatchClient& control) { pool->Call("Release", {Variant(control.Object().Get())}); }

    std::unique_ptr<DispatchClient> pool;

private:
    std::set<std::int32_t> m_sessions;
};

TEST_F(OrvXPoolTest, TheEdgeCasesOfThePool) {
    // Each row does its steps and sums up what it found in one string, so a single comparison
    // checks counts and outcome together.
    struct Case {
        const char* name;
        std::function<std::string(OrvXPoolTest&)> run;  // answers what it found
        const char* expected;
    };
    const Case cases[] = {
        {"an empty id on an empty pool makes a session",
         [](OrvXPoolTest& t) {
             // The returned client is dropped at once, yet the session stays acquired: letting go
             // of a control is not a release.
             t.Acquire();
             return Counts(*t.pool);
         },
         "1/0/1"},
        {"a released session is taken again by an empty id",
         [](OrvXPoolTest& t) {
             DispatchClient first = t.Acquire();
             const std::string id = first.Get("SessionId").ToAnsi();
             t.Release(first);
             // Counted before the second Acquire, which would turn "0/1/1" back into "1/0/1".
             const std::string counts = Counts(*t.pool);
             return counts + " " + (t.Acquire().Get("SessionId").ToAnsi() == id ? "same" : "other");
         },
         "0/1/1 same"},
        {"the session's own id shares it while in use",
         [](OrvXPoolTest& t) {
             DispatchClient first = t.Acquire();
             // Asking by id for a session in use gives a second control on it, and the acquired
             // count stays at 1.
             DispatchClient second = t.Acquire(first.Get("SessionId").ToAnsi());
             const bool same = first.Call("GetControlHandle").ToI4() == second.Call("GetControlHandle").ToI4();
             return Counts(*t.pool) + (same ? " same" : " other");
         },
         "1/0/1 same"},
        {"Size 1 with one in use gives no session",
         [](OrvXPoolTest& t) {
             // With Size 1 the next Acquire would need a second session and fails. The text names
             // the pool and the id asked for, which is empty here.
             t.pool->Put("Size", Variant(std::int32_t{1}));
             t.Acquire();
             try {
                 t.Acquire();
                 // A std::string and not a literal, since a lambda with a deduced return type
                 // needs the same type from each return.
                 return std::string("given");
             } catch (const DispatchError& error) {
                 return Counts(*t.pool) + " " + error.what();
             }
         },
         "1/0/1 The session pool \"pool-TheEdgeCasesOfThePool\" is exhausted: it gives no session for \"\""},
        {"ids that differ in letter case name one pool",
         [](OrvXPoolTest& t) {
             t.Acquire();
             DispatchClient upper(Create("OrvLib.OrvXPool"));
             // Only the prefix differs in case from the fixture's pool. The session was acquired
             // through the other object, yet it is counted here.
             upper.Put("Id", Variant("POOL-TheEdgeCasesOfThePool"));
             return Counts(upper);
         },
         "1/0/1"},
        {"ReleaseAll with Size 1 leaves three free sessions",
         [](OrvXPoolTest& t) {
             // While the earlier ones are in use, each empty id makes a new session, so there are
             // three before Size is lowered to 1.
             for (int i = 0; i < 3; ++i) t.Acquire();
             t.pool->Put("Size", Variant(std::int32_t{1}));
             // Releasing does not trim the pool to its Size: all three stay, now free, hence
             // "0/3/3".
             t.pool->Call("ReleaseAll");
             return Counts(*t.pool);
         },
         "0/3/3"},
        {"\"???\" gives no session",
         [](OrvXPoolTest& t) {
             try {
                 t.Acquire("???");
                 return std::string("given");
             } catch (const DispatchError& error) {
                 // The counts show that the refused id left no session behind.
                 return Counts(*t.pool) + (error.Code() == E_UNEXPECTED ? " refused" : " other code");
             }
         },
         "0/0/0 refused"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(row.run(*this), row.expected) << row.name;
        // The next row starts on an empty pool.
        pool->Put("Size", Variant(std::int32_t{0}));
        // Must come before the loop: once all sessions are free, an Acquire with an empty id takes
        // one of them instead of making another.
        pool->Call("ReleaseAll");
        // Count is read once, at the start. After the row with three free sessions, the loop runs
        // three times and leaves "0/0/0".
        for (int left = pool->Get("Count").ToI4(); left > 0; --left) {
            DispatchClient taken = Acquire();
            // Deleting the session takes it out of the pool, while a Release would just mark it
            // free again.
            std::unique_ptr<Component>(ComponentHandles::Resolve(taken.Call("GetControlHandle").ToI4()));
        }
        // An ASSERT, because the counts of the following rows hold only on an empty pool.
        ASSERT_EQ(Counts(*pool), "0/0/0") << row.name;
    }
}

TEST_F(OrvXPoolTest, ANewPoolObjectHasItsDefaultsAndGivesTheKindAsked) {
    DispatchClient fresh(Create("OrvLib.OrvXPool"));
    EXPECT_EQ(fresh.Get("Id").ToAnsi(), "default");
    EXPECT_EQ(fresh.Get("Type").ToI4(), orvlib::ct3270);
    EXPECT_EQ(fresh.Get("TimeOut").ToI4(), 5);

    // Put before either Acquire and different from the default 5, so the 7 read below must have
    // come from the pool.
    pool->Put("TimeOut", Variant(std::int32_t{7}));
    DispatchClient tn3270 = Acquire();
    EXPECT_TRUE(tn3270.Call("ClassNameIs", {Variant("TOrv3270E")}).Bool());
    // Type acts on later sessions. The 3270 one is still in use, which is why two are counted at
    // the end.
    pool->Put("Type", Variant(std::int32_t{orvlib::ct5250}));
    DispatchClient tn5250 = Acquire();
    EXPECT_TRUE(tn5250.Call("ClassNameIs", {Variant("TOrv5250")}).Bool());
    // The inactivity time is read from the engine's session itself, reached through the handle.
    auto* session = ComponentHandles::ResolveAs<TOrvComApi>(tn5250.Call("GetControlHandle").ToI4());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->InactivityTimeout(), 7);
    EXPECT_EQ(Counts(*pool), "2/0/2");
}

TEST_F(OrvXPoolTest, AReleasedControlFailsAndSaysWhereItsSessionWent) {
    DispatchClient control = Acquire();
    // A mark by which the session can be known again when it is taken next.
    control.Put("Host", Variant("example.invalid"));
    Release(control);
    // A property, a state query and the handle, all refused with the same text once the control
    // has lost its session.
    for (const char* member : {"Host", "IsConnected", "GetControlHandle"}) {
        try {
            control.Call(member);
            ADD_FAILURE() << member;
        } catch (const DispatchError& error) {
            EXPECT_STREQ(error.what(), activex::kReturnedToPoolText) << member;
        }
    }
    EXPECT_THROW(Release(control), DispatchError) << "released twice";
    EXPECT_EQ(Counts(*pool), "0/1/1");
    // The sole free session in the pool is the one just released, so the empty id must give that
    // one.
    EXPECT_EQ(Acquire().Get("Host").ToAnsi(), "example.invalid") << "the session itself stayed as it was";
}

TEST_F(OrvXPoolTest, OnlySessionControlsCanBeReleased) {
    const ComPtr<IDispatch> sync = Create("OrvLib.OrvXSync");
    try {
        // The argument is a valid object, but not a session control, so it is refused by
        // interface.
        pool->Call("Release", {Variant(sync.Get())});
        ADD_FAILURE() << "a sync control";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), E_NOINTERFACE);
        EXPECT_STREQ(error.what(), activex::kInterfaceNotSupportedText);
    }
    // A control on its own session: no pool holds it, and the control keeps working.
    DispatchClient own(Create("OrvLib.ORV5250X"));
    // Unlike the sync control this is accepted and changes nothing: the call below still gets an
    // answer, where a pooled control would now fail.
    pool->Call("Release", {Variant(own.Object().Get())});
    EXPECT_FALSE(own.Call("IsConnected").Bool());
}

TEST_F(OrvXPoolTest, TwoPoolObjectsShareAPoolAndAControlsEndLeavesItsSession) {
    DispatchClient other(Create("OrvLib.OrvXPool"));
    other.Put("Id", Variant(PoolId()));
    std::int32_t handle = 0;
    {
        // Acquired through the second object, so the fixture's own pool object learns of the
        // session by the shared name alone.
        DispatchClient control = Acquire(other, "");
        handle = control.Call("GetControlHandle").ToI4();
    }  // the last reference to the control goes
    ASSERT_NE(ComponentHandles::Resolve(handle), nullptr) << "the pooled session stays";
    EXPECT_EQ(Counts(*pool), "1/0/1") << "seen through the other object";
    // Frees the session although no control refers to it any more. The next Acquire then gives the
    // same handle.
    pool->Call("ReleaseAll");
    EXPECT_EQ(Acquire().Call("GetControlHandle").ToI4(), handle);
}

TEST_F(OrvXPoolTest, APooledSessionStaysSignedOnBetweenReleaseAndAcquire) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    pool->Put("Type", Variant(std::int32_t{orvlib::ct5250}));
    DispatchClient first = Acquire();
    first.Put("Host", Variant("127.0.0.1"));
    first.Put("Port", Variant(std::int32_t{host.Port()}));
    first.Put("UserId", Variant("joe"));
    first.Put("Password", Variant("demo"));
    first.Call("Connect");
    ASSERT_TRUE(first.Call("WaitFor", {Variant("Main Menu"), Variant(std::int32_t{10000})}).Bool());
    // Released while signed on, with no Disconnect, so the connection has to survive in the pool.
    Release(first);

    DispatchClient second = Acquire();
    EXPECT_TRUE(second.Call("IsConnected").Bool());
    EXPECT_TRUE(second.Call("WaitFor", {Variant("Signed on as JOE"), Variant(std::int32_t{10000})}).Bool());
    // The session lives until TearDown but the host ends with this body, so they part while the
    // host is still there.
    second.Call("Disconnect");
}

// ---- FIPS -----------------------------------------------------------------------------------

TEST_F(OrvXPoolTest, FipsModeFailsWithOpenSslsTextWhereNoModuleIsInstalled) {
    DispatchClient security(Create("OrvLib.OrvXSecurity"));
    EXPECT_FALSE(security.Get("FIPSMode").Bool());
    try {
        security.Put("FIPSMode", Variant(true));
        ADD_FAILURE() << "this system has a FIPS module: the seam test below covers the switch";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), E_UNEXPECTED);
        // OpenSSL's own error strings begin with "error:", which shows that its text is passed on.
        EXPECT_NE(std::string(error.what()).find("error:"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(security.Get("FIPSMode").Bool()) << "nothing changed";
    // Switching off needs no module, so it succeeds even here.
    security.Put("FIPSMode", Variant(false));
    EXPECT_FALSE(security.Get("FIPSMode").Bool());
}

// A FIPS provider that switches when allowed, as an installed module would.
class FakeFips final : public FipsProvider {
public:
    bool Enabled() override { return m_on; }
    void SetEnabled(bool on) override {
        // Only switching on can be refused. The throw comes before the assignment, so a refusal
        // leaves the mode as it was.
        if (on && !allowed) throw EOrvException("no module");
        m_on = on;
    }
    bool allowed = true;

private:
    bool m_on = false;
};

TEST_F(OrvXPoolTest, EverySecurityObjectSeesTheProcessWideMode) {
    FakeFips fake;
    // The provider is one for the whole process and is handed over by address. The former one is
    // kept to be put back before fake goes out of scope.
    FipsProvider* before = SetFipsProvider(&fake);
    DispatchClient first(Create("OrvLib.OrvXSecurity"));
    DispatchClient second(Create("OrvLib.OrvXSecurity"));
    first.Put("FIPSMode", Variant(true));
    EXPECT_TRUE(first.Get("FIPSMode").Bool());
    EXPECT_TRUE(second.Get("FIPSMode").Bool());
    EXPECT_TRUE(DispatchClient(Create("OrvLib.OrvXSecurity")).Get("FIPSMode").Bool()) << "a later object too";
    // Either object may switch the mode, not just the one that switched it on.
    second.Put("FIPSMode", Variant(false));
    EXPECT_FALSE(first.Get("FIPSMode").Bool());
    // Set while the mode is off, so the refused put below must leave it off.
    fake.allowed = false;
    try {
        first.Put("FIPSMode", Variant(true));
        ADD_FAILURE() << "refused by the provider";
    } catch (const DispatchError& error) {
        EXPECT_STREQ(error.what(), "no module");
    }
    EXPECT_FALSE(second.Get("FIPSMode").Bool());
    // The checks above do not return on failure, so a failed one still gets here and later tests
    // have the former provider.
    SetFipsProvider(before);
}

}  // namespace
