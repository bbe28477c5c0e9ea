// The trace control by name, as a script client uses it: writing records while active and
// only then, the record types a program may write, purging, design mode through the site,
// the trace server's busy port, the viewer without a display, and a traced sign-on on the
// 3270 demo host with a sync control's waits in the same file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "activex/OrvXControl.h"
#include "platform/com/ClientSite.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/OleControl.h"
#include "tests/automation/TraceTestSupport.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;
using orv::test::kBoundMs;
using orv::test::TraceFiles;

// A listening socket on 127.0.0.1 that the test holds: its port is busy for anyone else.
class HeldPort final {
public:
    // The address asks for port 0, so the system picks a free one, and getsockname reads back
    // which. If a step fails the port stays 0, which the tests check before they use it.
    HeldPort() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_socket, 1) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    // From here on the port is free again, which two tests use to get a number nobody listens on.
    ~HeldPort() { ::close(m_socket); }
    // A copy would close the same descriptor a second time.
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    std::int32_t Port() const { return m_port; }

private:
    int m_socket = -1;
    std::int32_t m_port = 0;
};

// Whether something accepts connections on 127.0.0.1:port.
bool Listening(std::int32_t port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // On the loopback address a port without a listener refuses at once, so a negative answer
    // costs no waiting.
    const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

// Tests judge the trace from outside, by the files in a folder of their own and the records in
// them. StartKeeping and ClosedLines belong together: the first starts a trace whose file stays,
// the second stops it and reads that file. Placed puts the control on a site, whose user mode
// decides between designing and running; without it the control has no site.
class OrvXTraceTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        std::filesystem::create_directories(folder);
        control = Create("OrvLib.OrvXTrace");
        trace = std::make_unique<DispatchClient>(control);
    }
    void TearDown() override {
        // The site goes after the control that was placed on it.
        trace.reset();
        control.Reset();
        site.Reset();
        LibraryTest::TearDown();
    }

    // Directory set, files kept, active.
    void StartKeeping() {
        trace->Put("Directory", Variant(folder));
        trace->Put("PurgeTraceFiles", Variant(false));
        // Put last, because it starts the trace with the settings made before it.
        trace->Put("Active", Variant(true));
    }
    // The records of the folder's only trace file, after the trace closed it.
    std::vector<std::string> ClosedLines() {
        // Stopping closes the file, so the records read are complete.
        trace->Put("Active", Variant(false));
        const auto files = TraceFiles(folder);
        // Checked before front(), which must not be called on an empty list. The failure is noted
        // and no records are returned, as an ASSERT cannot be used in a function with a result.
        if (files.size() != 1) {
            ADD_FAILURE() << files.size() << " trace files";
            return {};
        }
        return orv::test::TraceLines(orv::test::FileBytes(files.front()));
    }
    ComPtr<IOleObject> Placed(bool userMode) {
        ComPtr<IOleObject> object = control.As<IOleObject>();
        // Kept in the fixture so that a test can change the user mode later. The returned object
        // lets it take the site away again.
        site = MakeClientSite(userMode);
        EXPECT_EQ(object->SetClientSite(site.Get()), S_OK);
        return object;
    }

    // m_folder belongs to the base class, so it is ready when this is initialised.
    const std::string folder = m_folder.Path("traces");
    ComPtr<IDispatch> control;
    ComPtr<ClientSite> site;
    std::unique_ptr<DispatchClient> trace;
};

TEST_F(OrvXTraceTest, ANewControlMasksPasswordsAndWritesOnlyWhileActive) {
    EXPECT_EQ(trace->Get("Directory").ToAnsi(), "");
    EXPECT_EQ(trace->Get("Port").ToI4(), 0);
    EXPECT_FALSE(trace->Get("Active").Bool());
    EXPECT_TRUE(trace->Get("HidePasswordFields").Bool()) << "the safe default";
    EXPECT_TRUE(trace->Get("PurgeTraceFiles").Bool());
    EXPECT_FALSE(trace->Get("Visible").Bool());

    trace->Put("Directory", Variant(folder));
    trace->Call("Trace", {Variant("while inactive")});
    EXPECT_TRUE(TraceFiles(folder).empty()) << "no file, and no error either";

    trace->Put("PurgeTraceFiles", Variant(false));
    trace->Put("Active", Variant(true));
    EXPECT_TRUE(trace->Get("Active").Bool());
    // An empty text is still a record: it comes back as "0:", the record type and nothing after
    // the colon.
    trace->Call("Trace", {Variant("")});
    trace->Call("Trace", {Variant("second")});
    // The text given while inactive is missing here, so it was dropped and not held back for the
    // next start.
    EXPECT_EQ(ClosedLines(), (std::vector<std::string>{"0:", "0:second"}));
}

// Files a server lists are the served ones the flag purges; a trace into files only keeps
// them whatever the flag says, or the default would throw every such trace away.
TEST_F(OrvXTraceTest, PurgeTraceFilesDecidesWhetherAServedFileStays) {
    for (const bool purge : {true, false}) {
        std::int32_t port = 0;
        {
            const HeldPort held;  // let go at once: a port free a moment ago
            port = held.Port();
        }
        // A 0 would mean that no port was found, and with Port 0 the trace serves nothing, which
        // is not the case under test.
        ASSERT_NE(port, 0);
        // Each round starts with an empty folder, so the counts below are of this round's file
        // alone.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        trace->Put("Directory", Variant(folder));
        trace->Put("Port", Variant(port));
        trace->Put("PurgeTraceFiles", Variant(purge));
        trace->Put("Active", Variant(true));
        trace->Call("Trace", {Variant("kept or not")});
        // The flag does not matter yet: the file is there in both rounds and is purged, if at all,
        // when the trace stops.
        EXPECT_EQ(TraceFiles(folder).size(), 1u) << "open while active";
        trace->Put("Active", Variant(false));
        EXPECT_EQ(TraceFiles(folder).size(), purge ? 0u : 1u) << "purge " << purge;
        trace->Put("Port", Variant(std::int32_t{0}));
    }
}

TEST_F(OrvXTraceTest, TraceExWritesTheListedRecordTypesAndRefusesTheOthers) {
    StartKeeping();
    std::vector<std::string> expected;
    // The expected list is built in step with the calls, so kind 2 must come back as "2:kind 2".
    for (const std::int32_t kind : {0, 2, 3, 4, 5, 8, 11, 12, 13}) {
        trace->Call("TraceEx", {Variant(kind), Variant("kind " + std::to_string(kind))});
        expected.push_back(std::to_string(kind) + ":kind " + std::to_string(kind));
    }
    // Field streams (9, 10), bytes (1) and what no reader knows.
    for (const std::int32_t kind : {9, 10, 1, 14, -1, 256}) {
        try {
            trace->Call("TraceEx", {Variant(kind), Variant("refused")});
            ADD_FAILURE() << "kind " << kind << " was taken";
        } catch (const DispatchError& error) {
            EXPECT_EQ(error.Code(), E_INVALIDARG) << kind;
        }
    }
    // Equality also shows that the refused calls wrote nothing and did not disturb the trace, and
    // that the order is kept.
    EXPECT_EQ(ClosedLines(), expected);
}

TEST_F(OrvXTraceTest, InDesignModeActiveIsOnlyAFlag) {
    trace->Put("Directory", Variant(folder));
    // User mode False is design mode. The control is placed before Active is put, or a real trace
    // would start.
    const ComPtr<IOleObject> object = Placed(false);

    trace->Put("Active", Variant(true));
    // The flag reads back as it was put, though the folder stays empty.
    EXPECT_TRUE(trace->Get("Active").Bool());
    trace->Call("Trace", {Variant("designing")});
    EXPECT_TRUE(TraceFiles(folder).empty());
    trace->Put("Active", Variant(false));
    EXPECT_FALSE(trace->Get("Active").Bool());

    // Running, the engine's state shows through again; the flag did not switch it.
    site->SetUserMode(true);
    EXPECT_FALSE(trace->Get("Active").Bool());
    site->SetUserMode(false);
    // Sets the flag once more, so that the False read after the site is gone cannot come from the
    // flag.
    trace->Put("Active", Variant(true));

    // Without a site the same put starts the trace.
    ASSERT_EQ(object->SetClientSite(nullptr), S_OK);
    EXPECT_FALSE(trace->Get("Active").Bool()) << "the flag is the designer's alone";
    trace->Put("Active", Variant(true));
    trace->Call("Trace", {Variant("running")});
    // One file now, where the same put in design mode gave none.
    EXPECT_EQ(TraceFiles(folder).size(), 1u);
}

TEST_F(OrvXTraceTest, InDesignModeNoServerListens) {
    std::int32_t port = 0;
    {
        const HeldPort held;  // let go at once: a port free a moment ago
        port = held.Port();
    }
    ASSERT_NE(port, 0);
    trace->Put("Port", Variant(port));
    Placed(false);
    trace->Put("Active", Variant(true));
    EXPECT_TRUE(trace->Get("Active").Bool());
    // Active is True at this point, so without this probe a running server would not be told from
    // a flag.
    EXPECT_FALSE(Listening(port));

    site->SetUserMode(true);
    // Switching the site to running starts nothing by itself; Active is put again for that.
    trace->Put("Active", Variant(true));
    EXPECT_TRUE(Listening(port)) << "running, the server serves";
    // Stops the server, so the port is not held after the test.
    trace->Put("Active", Variant(false));
}

TEST_F(OrvXTraceTest, ABusyPortFailsActiveWithItsNumber) {
    // Lives to the end of the test, so the port is still taken when the trace tries to listen.
    const HeldPort held;
    ASSERT_NE(held.Port(), 0);
    trace->Put("Port", Variant(held.Port()));
    try {
        trace->Put("Active", Variant(true));
        ADD_FAILURE() << "the port is held";
    } catch (const DispatchError& error) {
        EXPECT_EQ(std::string(error.what()), "Can't start trace server. Port " + std::to_string(held.Port()) + " is busy.");
    }
    // The failed start leaves the control inactive, so a caller may choose another port and put
    // Active again.
    EXPECT_FALSE(trace->Get("Active").Bool());
}

TEST_F(OrvXTraceTest, WithoutADisplayTheViewerFailsBeforeAnythingChanges) {
    trace->Put("Directory", Variant(folder));
    // A value to recognise afterwards. Active is not put in this part, so no server starts on it.
    trace->Put("Port", Variant(std::int32_t{5000}));
    // Both ways to the viewer, the method and the property, must fail with the same text and leave
    // Port and Active alone.
    for (const char* how : {"ShowTrace", "Visible"}) {
        try {
            if (std::string(how) == "ShowTrace") {
                trace->Call("ShowTrace");
            } else {
                trace->Put("Visible", Variant(true));
            }
            ADD_FAILURE() << how << " without a display";
        } catch (const DispatchError& error) {
            EXPECT_EQ(std::string(error.what()), kNeedsDisplayText) << how;
        }
        EXPECT_EQ(trace->Get("Port").ToI4(), 5000) << how;
        EXPECT_FALSE(trace->Get("Active").Bool()) << how;
    }

    // Hiding needs no window, and with none shown Visible False leaves Active alone.
    trace->Put("Port", Variant(std::int32_t{0}));
    trace->Put("Active", Variant(true));
    trace->Put("Visible", Variant(false));
    EXPECT_TRUE(trace->Get("Active").Bool());
    // Differs from Visible False: with no window shown, HideTrace still ends the trace.
    trace->Call("HideTrace");
    EXPECT_FALSE(trace->Get("Active").Bool());
}

TEST_F(OrvXTraceTest, TelnetControlTakesOnlySessionControls) {
    const ComPtr<IDispatch> pool = Create("OrvLib.OrvXPool");
    try {
        trace->Put("TelnetControl", Variant(pool.Get()));
        ADD_FAILURE() << "a pool object is no session control";
    } catch (const DispatchError& error) {
        // The same code that the sync control gives for a wrong link.
        EXPECT_EQ(error.Code(), activex::kBadLinkCode);
    }
    trace->Put("TelnetControl", Variant(Create("OrvLib.ORV5250X").Get()));
    // An empty value ends the link without an error.
    trace->Put("TelnetControl", Variant());  // unlinks
    // Gives the control itself, the same pointer and not a wrapper.
    EXPECT_EQ(trace->Call("AsVariant").Dispatch().Get(), control.Get());
}

TEST_F(OrvXTraceTest, ATracedSignOnMasksThePasswordAndHoldsTheSyncControlsWaits) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    const ComPtr<IDispatch> sessionControl = Create("OrvLib.ORV3270X");
    DispatchClient session(sessionControl);
    DispatchClient sync(Create("OrvLib.OrvXSync"));
    // The sync control knows both the session and the trace, and the trace knows the same session,
    // so the session's records and the waits end up in one file.
    sync.Put("TelnetControl", Variant(sessionControl.Get()));
    sync.Put("TraceControl", Variant(control.Get()));
    trace->Put("TelnetControl", Variant(sessionControl.Get()));
    // Started before Host is put and the connection made, so that the records of both are in the
    // file.
    StartKeeping();

    session.Put("Host", Variant("127.0.0.1"));
    session.Put("Port", Variant(std::int32_t{host.Port()}));
    session.Call("Connect");
    ASSERT_TRUE(sync.Call("WaitForConnect", {Variant(kBoundMs)}).Bool());
    ASSERT_TRUE(sync.Call("WaitFor", {Variant("SIGN ON"), Variant(kBoundMs)}).Bool());
    // Mixed case, so the search below cannot hit a "demo" that stands in the file for another
    // reason. The host takes it in this form, as the next wait shows.
    session.Call("SendKeys", {Variant("joe@TDeMo@E")});
    ASSERT_TRUE(sync.Call("WaitFor", {Variant("signed on as JOE"), Variant(kBoundMs)}).Bool());
    session.Call("Disconnect");
    // Pumps until the session reports the end of the connection, so the records of the whole visit
    // are there to be read.
    ASSERT_TRUE(PumpUntil([&] { return !session.Call("IsConnected").Bool(); }));

    // Read while the trace is still active, so ClosedLines, which stops it first, is not used.
    const auto files = TraceFiles(folder);
    ASSERT_EQ(files.size(), 1u);
    const std::string bytes = ReadFileBytes(files.front());
    EXPECT_EQ(bytes.find("DeMo"), std::string::npos) << "the password reached the file";
    // Four stars for the four letters of "DeMo".
    EXPECT_NE(bytes.find("****"), std::string::npos) << "masked to its length";

    const auto lines = orv::test::TraceLines(orv::test::FileBytes(files.front()));
    // Finds the first record of a type. The colon in the prefix matters: "1" alone would also
    // match "10:" and "11:". A type that is missing gives end().
    const auto firstOf = [&](const std::string& prefix) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
    };
    // Checked before the comparison, because end() also has a place in the order and would compare
    // as later than each record.
    ASSERT_NE(firstOf("11:"), lines.end()) << "the host record";
    EXPECT_LT(firstOf("11:"), firstOf("8:")) << "the host comes before the first event";
    ASSERT_NE(firstOf("4:"), lines.end()) << "a wait entered";
    ASSERT_NE(firstOf("5:"), lines.end()) << "and left";
    // Positions in a vector can be compared, so this says that the first wait was entered before
    // one was left.
    EXPECT_LT(firstOf("4:"), firstOf("5:"));
    EXPECT_NE(firstOf("9:"), lines.end()) << "a screen";
    EXPECT_NE(firstOf("10:"), lines.end()) << "the input sent";
}

}  // namespace
