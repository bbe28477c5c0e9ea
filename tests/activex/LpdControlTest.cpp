// The LPD control by name, as a script client drives it, against rlpr and the CUPS lpd
// backend on 127.0.0.1: the ten events on the main thread, Cancel through two sinks, whole
// binary buffers, the current queue and job, the queue and job objects, and the settings
// rules (refused while active, the printer record as bytes, the settings file).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "platform/ComponentHandles.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "platform/com/SafeArray.h"
#include "printing/PrinterObjects.h"
#include "printing/lpd/OrvLPD.h"
#include "printing/lpd/OrvLPDQueue.h"
#include "tests/com/DescText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RecordingPrintDevice.h"

using namespace orv;
using namespace orv::com;

namespace lpdcontrol {

using orv::com::Variant;
using orv::com::test::CodeOf;
using namespace std::chrono_literals;

// The answer the tests expect from Items when an index or name matches nothing, in the queue, job
// and string collections alike.
constexpr HRESULT kNotFound = CTL_E_INVALIDPROPERTYARRAYINDEX;

// One event as a sink heard it.
struct Heard {
    // The fields from buffer to last are filled for events 4 and 7, which carry data; for other
    // ids they keep these defaults.
    DISPID id = 0;
    std::string buffer;
    std::int32_t size = 0;
    bool last = false;
    bool onMainThread = false;
};

const IID& LpdEvents() { return orvlib::IOrvXLPDEventsDesc().iid; }

// Fixture for one control with a server on a free port. The first sink stores each event in events
// and hands it to onEvent, so a test sets onEvent, calls Activate, runs a client and then checks
// what was heard.
class LpdControlTest : public LibraryTest {
protected:
    // The printer factory has to be in place before Create, because the control's default queue
    // takes its printer from it. The settings have to be put while the server is inactive, since
    // the control refuses them once it runs.
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        // Every queue made from here on prints on a recording printer of its own.
        SetPrintDeviceFactory([] { return std::make_shared<orv::test::RecordingPrintDevice>(); });
        made = Create("OrvLib.OrvXLPD");
        ASSERT_TRUE(made);
        control = std::make_unique<DispatchClient>(made);
        std::filesystem::create_directories(Spool());
        // Port 0 lets the system pick a free port, so the tests ask the server for BoundPort
        // instead of reading this setting.
        control->Put("Port", Variant(std::int32_t{0}));
        control->Put("SpoolDir", Variant(Spool()));
        // Keeping the spooled files lets a test read them after the job has ended.
        control->Put("DeleteFileAfterPrint", Variant(std::int32_t{orvlib::ldNo}));
        control->Put("Ebcdic", Variant(false));
        control->Put("PrintDocument", Variant(false));
        // Set before the first sink is advised, because Record compares each event's thread with
        // it.
        mainThread = std::this_thread::get_id();
        Listen([this](DISPID id, DISPPARAMS& params) { return Record(id, params); });
    }
    // The sinks go first, while the control still lives, and then both references to the control.
    // The base class ends the apartment and checks for live objects, so nothing of the runtime may
    // be held when it is called.
    void TearDown() override {
        advised.Clear();
        control.reset();
        made.Reset();
        SetPrintDeviceFactory({});
        LibraryTest::TearDown();
    }

    // Has no trailing slash, whereas the control's SpoolDir reads back with one added.
    std::string Spool() const { return m_folder.Path("spool"); }

    // A further sink, newest first in the control's list.
    void Listen(EventSink::Handler handler) {
        advised.Add(made, LpdEvents(), std::move(handler));
    }

    // Arguments in rgvarg stand in reverse order, so the last parameter is at index 0. For the
    // data events that gives the last-packet flag at 0, the size at 1 and the buffer at 2.
    HRESULT Record(DISPID id, DISPPARAMS& params) {
        Heard heard;
        heard.id = id;
        heard.onMainThread = std::this_thread::get_id() == mainThread;
        if (id == 4 || id == 7) {
            const VARIANT& buffer = params.rgvarg[2];
            heard.buffer = AnsiFromBstr(buffer.bstrVal);
            heard.size = params.rgvarg[1].lVal;
            heard.last = params.rgvarg[0].boolVal != VARIANT_FALSE;
        }
        // The values were copied above, so a hook that changes the arguments, such as setting
        // Cancel, does not alter the record. While the hook runs, events does not yet hold the
        // current event.
        if (onEvent) onEvent(id, params);
        events.push_back(std::move(heard));
        return S_OK;
    }

    // Resolves the control's handle to the C++ server in this process, giving the tests the bound
    // port, the job count and the queues directly.
    TOrvLPD& Server() {
        auto* server = ComponentHandles::ResolveAs<TOrvLPD>(control->Call("GetControlHandle").ToI4());
        EXPECT_NE(server, nullptr);
        return *server;
    }

    // Settings belong before this call and BoundPort after it. Reading Active back shows that the
    // server did start.
    void Activate() {
        control->Put("Active", Variant(true));
        ASSERT_TRUE(control->Get("Active").Bool());
    }

    // Runs argv to its end in a helper thread, serving the main thread meanwhile, then waits
    // for the server's jobs to end.
    void RunClient(const std::vector<std::string>& argv) {
        ChildProcess child(argv);
        // Checked before the helper thread exists, so the early return leaves no thread unjoined.
        ASSERT_TRUE(child.Started()) << argv[0];
        std::atomic<bool> done{false};
        bool exited = false;
        // Wait blocks, and the control's events need the main thread to run queued calls. Waiting
        // here on the main thread would hold up the very events the client's job depends on.
        std::thread waiter([&] {
            exited = child.Wait(30s);
            done = true;
        });
        // The bound is longer than the child's 30 seconds, so the waiter normally gives up first
        // and the join below is short.
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 40s));
        // The join comes before exited is read, because exited is a plain bool written by the
        // helper thread.
        waiter.join();
        EXPECT_TRUE(exited) << argv[0] << " did not end";
        EXPECT_EQ(0, child.ExitCode()) << argv[0] << ": " << child.Describe() << " " << child.Errors();
        // The client can exit before the server has finished its job, so its exit alone does not
        // mean that all events were raised.
        EXPECT_TRUE(PumpUntil([&] { return Server().JobCount() == 0; }));
        // Runs calls that were still queued when the job count reached zero.
        orv::Dispatcher::ProcessPending();
    }

    // Writes text unchanged in binary mode and sends it with rlpr to the server's real port. The
    // extra options go before the file path, which comes last.
    void Rlpr(const std::string& text, const std::vector<std::string>& extra = {}) {
        const std::string path = m_folder.Path("document.txt");
        std::ofstream(path, std::ios::binary) << text;
        // With --no-bind rlpr does not ask for a privileged local port, so the test need not run
        // as root.
        std::vector<std::string> argv{"rlpr", "--no-bind", "-H", "127.0.0.1",
                                      "--port=" + std::to_string(Server().BoundPort()), "-P", "lp"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(path);
        RunClient(argv);
    }

    // Collapses runs of the same id, since the number of packets per file can vary. Heard ids 3,
    // 4, 4, 4, 5 become 3, 4, 5, while an id that returns after another one is kept again.
    std::vector<DISPID> Folded() const {
        std::vector<DISPID> folded;
        for (const Heard& e : events) {
            if (folded.empty() || folded.back() != e.id) folded.push_back(e.id);
        }
        return folded;
    }
    // Puts a file back together from its packets in the order heard: id 4 gives the data file, id
    // 7 the control file.
    std::string Joined(DISPID id) const {
        std::string joined;
        for (const Heard& e : events) {
            if (e.id == id) joined += e.buffer;
        }
        return joined;
    }

    // The cast to a reference throws std::bad_cast if the queue has some other printer, so a test
    // cannot go on with the wrong device.
    static orv::test::RecordingPrintDevice& Device(TOrvLPDQueue& queue) {
        return dynamic_cast<orv::test::RecordingPrintDevice&>(queue.Printer().PrinterObject());
    }

    ComPtr<IDispatch> made;
    std::unique_ptr<DispatchClient> control;
    AdvisedSinks advised;
    std::vector<Heard> events;
    // The test's own hook, called inside the event. It usually captures locals of the test body by
    // reference, so no event may reach it after the body ends; TearDown unadvises the sinks before
    // it releases the control.
    std::function<void(DISPID, DISPPARAMS&)> onEvent;
    std::thread::id mainThread;
};

// The sink's view of an object argument or answer.
DispatchClient Object(const Variant& value) { return DispatchClient(value.Dispatch()); }

// rlpr sends the control file first and asks for a banner.
const std::vector<DISPID> kRlprOrder = {1, 6, 7, 8, 3, 4, 5, 10, 9, 2};

// Sends one job and checks it from three sides: the event sequence and its buffers, the job's
// properties read during an event, and the file left in the spool folder.
TEST_F(LpdControlTest, RlprJobRaisesTheTenEventsInOrderOnTheMainThreadWithTheJobsValuesAndWholeBuffers) {
    std::string text = "first line\r\nzero \0 byte\x01\xFF line\n";
    // A zero byte in the middle of the document shows that buffers are taken by length and not cut
    // at a terminator.
    text.push_back('\0');
    text += std::string(20000, 'x');  // more than one packet
    std::string host, user, banner, source, queueInConnect, klass;
    std::int32_t dataLength = -1, mode = -1;
    // The queue and job are read inside the events because CurrentQueue stands for a queue only
    // then. In rlpr's order event 8 follows the control file, so the names it carries are known.
    onEvent = [&](DISPID id, DISPPARAMS&) {
        if (id == 1) queueInConnect = Object(control->Get("CurrentQueue")).Get("Name").Ansi();
        if (id != 8) return;
        DispatchClient job = Object(Object(control->Get("CurrentQueue")).Get("CurrentJob"));
        host = job.Get("HostName").Ansi();
        user = job.Get("UserName").Ansi();
        banner = job.Get("BannerName").Ansi();
        source = job.Get("SourceFileName").Ansi();
        klass = job.Get("BannerClass").Ansi();
        dataLength = job.Get("DataFileLength").ToI4();
        mode = job.Get("PrintMode").ToI4();
    };
    Activate();
    // The options -J, -C, -U and --hostname come back as BannerName, BannerClass, UserName and
    // HostName.
    Rlpr(text, {"-J", "thejob", "-U", "alice", "--hostname=printhost", "-C", "klass", "-T", "title"});

    EXPECT_EQ(Folded(), kRlprOrder);
    EXPECT_TRUE(std::all_of(events.begin(), events.end(), [](const Heard& e) { return e.onMainThread; }));
    // rlpr asks for a queue called lp, and the default queue, named *, takes the job.
    EXPECT_EQ(queueInConnect, "*");
    EXPECT_EQ(host, "printhost");
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(banner, "thejob");
    EXPECT_EQ(klass, "klass");
    // Looks for the file name alone, because the client may send it with its folder.
    EXPECT_NE(source.find("document.txt"), std::string::npos) << source;
    EXPECT_EQ(mode, orvlib::pmText);
    // The data file's length is announced after the control file in rlpr's order: not yet known.
    EXPECT_GE(dataLength, 0);

    const std::string received = Joined(4);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of thousands of
    // binary bytes.
    EXPECT_TRUE(received == text) << received.size() << " of " << text.size() << " bytes in the buffers";
    std::int32_t sizes = 0;
    for (const Heard& e : events) sizes += e.id == 4 ? e.size : 0;
    EXPECT_EQ(static_cast<std::size_t>(sizes), text.size());
    // Searches backwards for the final data packet, the one that must carry the last flag.
    const auto lastPacket = std::find_if(events.rbegin(), events.rend(), [](const Heard& e) { return e.id == 4; });
    ASSERT_NE(lastPacket, events.rend());
    EXPECT_TRUE(lastPacket->last);
    // In an LPD control file the line starting with P names the user, so alice appears as Palice.
    EXPECT_NE(Joined(7).find("Palice"), std::string::npos) << Joined(7);
    // The settings put before Active reached the default queue: the data is spooled as sent.
    std::string spooled = "(no data file)";
    for (const auto& entry : std::filesystem::directory_iterator(Spool())) {
        // LPD data file names start with dfA, which picks the document out from other files in the
        // folder.
        if (entry.path().filename().string().rfind("dfA", 0) == 0) spooled = ReadFileBytes(entry.path());
    }
    EXPECT_TRUE(spooled == text) << spooled.size() << " bytes spooled";

    // Outside an event the current queue stands for none.
    DispatchClient outside = Object(control->Get("CurrentQueue"));
    // The object itself is still handed out; it is the use of its members that fails.
    EXPECT_EQ(CodeOf([&] { outside.Get("Name"); }), E_UNEXPECTED);
}

// The device address asks for data before control, the reverse of rlpr, and for format o, which is
// PostScript. Because the order differs, only the first and last events are compared.
TEST_F(LpdControlTest, TheCupsBackendsPostScriptJobIsInPostScriptMode) {
    std::int32_t mode = -1;
    onEvent = [&](DISPID id, DISPPARAMS&) {
        if (id == 9) mode = Object(Object(control->Get("CurrentQueue")).Get("CurrentJob")).Get("PrintMode").ToI4();
    };
    Activate();
    const std::string path = m_folder.Path("document.ps");
    std::ofstream(path, std::ios::binary) << "%!PS\nshowpage\n";
    ::setenv("DEVICE_URI",
             ("lpd://127.0.0.1:" + std::to_string(Server().BoundPort()) + "/q?reserve=none&order=data,control&format=o")
                 .c_str(),
             1);
    // A CUPS backend takes job id, user, title, copies, options and file, and reads its target
    // from DEVICE_URI. The variable is therefore set before the child starts and removed after it
    // ends.
    RunClient({"/usr/lib/cups/backend/lpd", "7", "alice", "title", "1", "", path});
    ::unsetenv("DEVICE_URI");
    EXPECT_EQ(Folded().front(), 1);
    EXPECT_EQ(Folded().back(), 2);
    EXPECT_EQ(mode, orvlib::pmPostscript);
}

// Cancel is passed by reference, so each sink sees what the one before it left there. The newer
// sink finds false and sets true, then the fixture's sink finds true, which gives seen = {false,
// true}.
TEST_F(LpdControlTest, CancelPassesFromSinkToSinkAndTheLastValueStopsThePrinting) {
    // The fixture turns printing off; with it off, the unchanged device would prove nothing about
    // Cancel.
    control->Put("PrintDocument", Variant(true));
    std::vector<bool> seen;
    // Added last, so it hears each event first.
    Listen([&](DISPID id, DISPPARAMS& params) {
        if (id == 9) {
            seen.push_back(*params.rgvarg[0].pboolVal != VARIANT_FALSE);
            *params.rgvarg[0].pboolVal = VARIANT_TRUE;
        }
        return S_OK;
    });
    onEvent = [&](DISPID id, DISPPARAMS& params) {
        if (id == 9) seen.push_back(*params.rgvarg[0].pboolVal != VARIANT_FALSE);
    };
    TOrvLPDQueue& queue = Server().DefaultQueue();
    // Counts what the device has recorded so far, so the check at the end concerns this job alone.
    const std::size_t before = Device(queue).Events().size();
    Activate();
    Rlpr("to be printed\n");
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_EQ(Device(queue).Events().size(), before) << "the document was printed";
}

TEST_F(LpdControlTest, CancelInOnConnectRefusesTheJob) {
    onEvent = [&](DISPID id, DISPPARAMS& params) {
        if (id == 1) *params.rgvarg[0].pboolVal = VARIANT_TRUE;
    };
    Activate();
    const std::string path = m_folder.Path("document.txt");
    std::ofstream(path, std::ios::binary) << "refused\n";
    // Started here and not through Rlpr, because RunClient expects exit code 0 and a refused job
    // must give another one.
    ChildProcess child({"rlpr", "--no-bind", "-H", "127.0.0.1", "--port=" + std::to_string(Server().BoundPort()),
                        "-P", "lp", path});
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        child.Wait(30s);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 40s));
    waiter.join();
    EXPECT_TRUE(PumpUntil([&] { return Server().JobCount() == 0; }));
    EXPECT_NE(child.ExitCode(), 0) << "rlpr reported the refused job as sent";
    // Events 6 and 3 come before the control and data buffers, so their absence shows that neither
    // file was begun.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Heard& e) { return e.id == 6 || e.id == 3; }), 0);
    EXPECT_TRUE(std::filesystem::is_empty(Spool()));
}

// Queue objects are thin views: two answers for one queue are different objects, yet a change
// through one shows in the other and both give the same handle.
TEST_F(LpdControlTest, QueuesAreFoundByIndexOrNameAndEachAnswerIsANewObjectOverOneQueue) {
    control->Call("CreateQueue", {Variant("laser")});
    DispatchClient queues = Object(control->Get("Queues"));
    EXPECT_EQ(queues.Get("Count").ToI4(), 2);
    EXPECT_EQ(Object(queues.Get("Items", {Variant("LASER")})).Get("Name").Ansi(), "laser");
    // A string holding a number also works as an index: "1" finds laser, which stands after the
    // default queue at 0.
    EXPECT_EQ(Object(queues.Get("Items", {Variant("1")})).Get("Name").Ansi(), "laser");
    EXPECT_EQ(Object(queues.Get("Items", {Variant(std::int32_t{0})})).Get("Name").Ansi(), "*");
    // Covers an index past the end, an unknown name, and a fraction and a boolean, which are not
    // rounded or converted to an index.
    for (const Variant& index : {Variant(std::int32_t{7}), Variant("printer"), Variant(2.5), Variant(true)}) {
        EXPECT_EQ(CodeOf([&] { queues.Get("Items", {index}); }), kNotFound) << index.ToAnsi();
    }

    const Variant first = queues.Get("Items", {Variant("laser")});
    const Variant second = queues.Get("Items", {Variant("laser")});
    // Both variants keep their objects alive, so different addresses really mean two objects.
    EXPECT_NE(first.Dispatch().Get(), second.Dispatch().Get());
    Object(first).Put("Enabled", Variant(false));
    EXPECT_FALSE(Object(second).Get("Enabled").Bool());
    const std::int32_t handle = Object(first).Call("GetControlHandle").ToI4();
    EXPECT_EQ(handle, Object(second).Call("GetControlHandle").ToI4());
    EXPECT_EQ(ComponentHandles::ResolveObject<TOrvLPDQueue>(handle).get(), &Server().Queues().Items(1));
    EXPECT_EQ(ComponentHandles::Resolve(handle), nullptr) << "a queue is no component";

    // A queue's LPD acts on the same server.
    DispatchClient lpd = Object(Object(first).Get("LPD"));
    EXPECT_EQ(lpd.Call("GetControlHandle").ToI4(), control->Call("GetControlHandle").ToI4());
    EXPECT_EQ(lpd.Get("QueueName").Ansi(), "*");

    // The view in first outlives its queue. Its members then fail and the old handle resolves to
    // null, so a client holding it gets an error.
    control->Call("DeleteQueue", {Variant(std::int32_t{1}), Variant(false)});
    EXPECT_EQ(CodeOf([&] { Object(first).Get("Name"); }), E_UNEXPECTED) << "the deleted queue";
    EXPECT_EQ(ComponentHandles::ResolveObject<TOrvLPDQueue>(handle), nullptr);
    // Index 0 is the default queue, which cannot be deleted.
    EXPECT_EQ(CodeOf([&] { control->Call("DeleteQueue", {Variant(std::int32_t{0}), Variant(true)}); }), E_UNEXPECTED);
}

TEST_F(LpdControlTest, JobsAreListedWhileTheyRunAndAKeptJobFailsAfterItsEnd) {
    Variant kept;
    std::int32_t count = -1, indexOfItem = -1, indexOfCurrent = -1;
    HRESULT beyond = S_OK;
    std::string viaQueue;
    // The list is examined in event 8, while the job is running. The item is also copied to kept,
    // so the object outlives the job it stands for.
    onEvent = [&](DISPID id, DISPPARAMS&) {
        if (id != 8) return;
        DispatchClient queue = Object(control->Get("CurrentQueue"));
        DispatchClient jobs = Object(queue.Get("Jobs"));
        count = jobs.Get("Count").ToI4();
        const Variant item = jobs.Get("Items", {Variant(std::int32_t{0})});
        indexOfItem = jobs.Call("IndexOf", {item}).ToI4();
        // The object from CurrentJob has to be found in the list just like the one from Items.
        indexOfCurrent = jobs.Call("IndexOf", {queue.Get("CurrentJob")}).ToI4();
        beyond = CodeOf([&] { jobs.Get("Items", {Variant(std::int32_t{1})}); });
        viaQueue = Object(Object(item).Get("Queue")).Get("Name").Ansi();
        kept = item;
    };
    Activate();
    Rlpr("kept\n");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(indexOfItem, 0);
    EXPECT_EQ(indexOfCurrent, 0);
    EXPECT_EQ(beyond, kNotFound);
    EXPECT_EQ(viaQueue, "*");
    // Stops here if the event never came, since kept would hold no object for the checks below.
    ASSERT_EQ(kept.Type(), VT_DISPATCH);
    for (const char* member : {"HostName", "Status", "IsConnected", "Queue", "DataFileLength"}) {
        EXPECT_EQ(CodeOf([&] { Object(kept).Get(member); }), E_UNEXPECTED) << member;
    }
    EXPECT_EQ(CodeOf([&] { Object(kept).Put("HasBeenPrinted", Variant(true)); }), E_UNEXPECTED);
}

// A client can create these classes by name, but they are bound to no server: a single job fails
// on use, while the collections are simply empty and IndexOf answers -1.
TEST_F(LpdControlTest, ObjectsAClientMakesStandForNothing) {
    DispatchClient job(Create("OrvLib.OrvXLPDJob"));
    EXPECT_EQ(CodeOf([&] { job.Get("HostName"); }), E_UNEXPECTED);
    DispatchClient jobs(Create("OrvLib.OrvXLPDJobs"));
    EXPECT_EQ(jobs.Get("Count").ToI4(), 0);
    EXPECT_EQ(CodeOf([&] { jobs.Get("Items", {Variant(std::int32_t{0})}); }), kNotFound);
    EXPECT_EQ(jobs.Call("IndexOf", {Variant(job.Object().Get())}).ToI4(), -1);
    DispatchClient strings(Create("OrvLib.OrvXLPDStrings"));
    EXPECT_EQ(strings.Get("Count").ToI4(), 0);
    for (const Variant& index : {Variant(std::int32_t{0}), Variant("a")}) {
        EXPECT_EQ(CodeOf([&] { strings.Get("Items", {index}); }), kNotFound);
    }
}

TEST_F(LpdControlTest, EverySettingIsRefusedWhileActiveWithTheEnginesMessageButUseFormFeedChar) {
    // Read before activation, so the put of QueuePrinter in the table offers a valid record and
    // can be refused only for the running server.
    const Variant record = control->Get("QueuePrinter");
    Activate();
    const struct {
        const char* name;
        Variant value;
    } puts[] = {{"Port", Variant(std::int32_t{5151})}, {"Enabled", Variant(false)}, {"Debug", Variant(true)},
                {"DebugDir", Variant(Spool())},     {"PrintDocument", Variant(true)}, {"SpoolDir", Variant(Spool())},
                {"Ebcdic", Variant(true)},         {"ConversionTable", Variant("x.ini")}, {"CodePage", Variant("37")},
                {"QueueName", Variant("lp")},      {"QueueEnabled", Variant(false)}, {"PrintBanner", Variant(true)},
                {"DeleteFileAfterPrint", Variant(std::int32_t{orvlib::ldYes})}, {"QueuePrinter", record}};
    // Put must throw. If it returns, the failure names the setting and the loop goes on, so one
    // run reports each setting that was let through.
    for (const auto& put : puts) {
        try {
            control->Put(put.name, put.value);
            ADD_FAILURE() << put.name << " was changed while active";
        } catch (const OleError& error) {
            EXPECT_STREQ(error.what(), kLpdRunning) << put.name;
        }
    }
    // Still the fixture's 0: the refused 5151 was not stored, and Port gives the setting, not the
    // port in use.
    EXPECT_EQ(control->Get("Port").ToI4(), 0);
    control->Put("UseFormFeedChar", Variant(false));
    EXPECT_FALSE(control->Get("UseFormFeedChar").Bool());
    try {
        control->Call("CreateQueue", {Variant("more")});
        ADD_FAILURE() << "a queue was made while active";
    } catch (const OleError& error) {
        EXPECT_STREQ(error.what(), kLpdRunning);
    }
    // The server is stopped first so that the value 3 meets the range check and its E_INVALIDARG,
    // not the refusal while active.
    control->Put("Active", Variant(false));
    EXPECT_EQ(CodeOf([&] { control->Put("DeleteFileAfterPrint", Variant(std::int32_t{3})); }), E_INVALIDARG);
}

TEST_F(LpdControlTest, AMissingFolderIsMadeWithoutAQuestionInAProgramWithoutWindows) {
    const std::string spool = m_folder.Path("new-spool"), debug = m_folder.Path("new-debug");
    // Taken before the folders are put, so the last check also shows that an existing queue object
    // follows the control's change.
    DispatchClient queue = Object(Object(control->Get("Queues")).Get("Items", {Variant(std::int32_t{0})}));
    control->Put("SpoolDir", Variant(spool));
    control->Put("DebugDir", Variant(debug));
    EXPECT_TRUE(std::filesystem::is_directory(spool));
    EXPECT_TRUE(std::filesystem::is_directory(debug));
    EXPECT_EQ(control->Get("SpoolDir").Ansi(), spool + "/");
    EXPECT_EQ(queue.Get("SpoolDir").Ansi(), spool + "/") << "passed to every queue";
}

TEST_F(LpdControlTest, QueuePrinterIsTheRecordWithLowerBoundOneAndAPutIsAllOrNothing) {
    const Variant record = control->Get("QueuePrinter");
    ASSERT_EQ(record.Type(), VT_ARRAY | VT_UI1);
    EXPECT_EQ(record.Raw().parray->rgsabound[0].lLbound, 1);
    const std::vector<std::uint8_t> bytes = BytesOfArray(*record.Raw().parray);
    // Makes sure that half of the record, used below, is a real cut and not an empty array.
    ASSERT_GT(bytes.size(), 8u);
    control->Put("QueuePrinter", record);
    EXPECT_EQ(BytesOfArray(*control->Get("QueuePrinter").Raw().parray), bytes);

    // Any bounds are taken; a record cut short fails and leaves the printer.
    control->Put("QueuePrinter", Variant(std::span<const std::uint8_t>(bytes), -3));
    EXPECT_EQ(BytesOfArray(*control->Get("QueuePrinter").Raw().parray), bytes);
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    // Half a record must fail as a whole; the read that follows shows that no part of it reached
    // the printer.
    EXPECT_EQ(CodeOf([&] { control->Put("QueuePrinter", Variant(std::span<const std::uint8_t>(cut), 1)); }), E_UNEXPECTED);
    EXPECT_EQ(BytesOfArray(*control->Get("QueuePrinter").Raw().parray), bytes);
    // The queue object's PrinterCfg is the same record.
    DispatchClient queue = Object(Object(control->Get("Queues")).Get("Items", {Variant(std::int32_t{0})}));
    EXPECT_EQ(BytesOfArray(*queue.Get("PrinterCfg").Raw().parray), bytes);
}

// Saves from one control, loads into another and saves again. Equal bytes in both files show that
// each setting written to the file survived, without naming them one by one.
TEST_F(LpdControlTest, SettingsFileMovesEverySettingToASecondControlAndABadFileChangesNothing) {
    control->Put("QueueName", Variant("lp"));
    control->Put("PrintBanner", Variant(true));
    control->Call("CreateQueue", {Variant("laser")});
    const std::string first = m_folder.Path("first.lpd"), second = m_folder.Path("second.lpd");
    control->Call("SaveToFile", {Variant(first)});

    DispatchClient other(Create("OrvLib.OrvXLPD"));
    other.Call("LoadFromFile", {Variant(first)});
    EXPECT_EQ(other.Get("QueueName").Ansi(), "lp");
    EXPECT_TRUE(other.Get("PrintBanner").Bool());
    other.Call("SaveToFile", {Variant(second)});
    EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));

    const std::string bad = m_folder.Path("bad.lpd");
    std::string cut = ReadFileBytes(first);
    // Half the file leaves a believable start with a missing end, so a loader that applied
    // settings as it read would already have changed some.
    cut.resize(cut.size() / 2);
    std::ofstream(bad, std::ios::binary) << cut;
    try {
        other.Call("LoadFromFile", {Variant(bad)});
        ADD_FAILURE() << "a cut settings file was read";
    } catch (const OleError& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
    // Overwrites the second file with the settings as they stand after the failed load, to be
    // compared with the first file again.
    other.Call("SaveToFile", {Variant(second)});
    EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second)) << "the bad file changed a setting";
}

}  // namespace lpdcontrol
