// The printer session controls by name, as a script client drives them: the demo hosts' job
// with its events in each control's order, the waits, the text and SendToPrinter off, and
// the printer settings record moved between controls as bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "platform/ComponentHandles.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "printing/tn3287/Orv3287.h"
#include "printing/tn3812/Orv3812.h"
#include "tests/com/DescText.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;
using orv::com::test::CodeOf;
using orv::test::kBoundMs;

struct PrinterControlCase {
    const char* name;
    const char* progId;
    const char* demo;
    const IID& (*events)();
    // The job's events as the sinks hear them, repeats of one event folded.
    std::vector<DISPID> order;
};

const IID& Events3287() { return orvlib::IOrv3287XEventsDesc().iid; }
const IID& Events3812() { return orvlib::IOrv3812XEventsDesc().iid; }

// Connect, StartDocument, DataAvailable, EndDocument, Disconnect: the demo host closes after
// its one job.
const PrinterControlCase kPrinterControls[] = {
    {"Orv3287X", "OrvLib.Orv3287X", "3287", &Events3287, {4, 1, 3, 2, 6}},
    {"Orv3812X", "OrvLib.Orv3812X", "3812", &Events3812, {1, 4, 6, 5, 2}},
};

// Each test gets one control, made by its ProgID from a registered library, with a single sink
// that logs every event it hears. The same test bodies run for both controls, so whatever differs
// between them has to come from the PrinterControlCase.
class PrinterControlTest : public LibraryTest, public ::testing::WithParamInterface<PrinterControlCase> {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        made = Create(GetParam().progId);
        ASSERT_TRUE(made);
        control = std::make_unique<DispatchClient>(made);
        // The event is logged before the hook runs, so a hook that calls Heard already finds the
        // event it was called for. The lambda holds this, which is why TearDown clears the sinks
        // while the fixture is still whole.
        ASSERT_TRUE(advised.Add(made, GetParam().events(), [this](DISPID id, DISPPARAMS&) {
            events.push_back(id);
            if (onEvent) onEvent(id);
            return S_OK;
        }));
    }
    void TearDown() override {
        // The order counts. A test's hook may capture its locals by reference, and those are gone
        // by now, so the hook is dropped before anything that could still raise an event. The
        // sinks go next, then the client and the control, and the base class tears down last.
        onEvent = nullptr;
        advised.Clear();
        control.reset();
        made.Reset();
        LibraryTest::TearDown();
    }

    bool Heard(DISPID id) const { return std::find(events.begin(), events.end(), id) != events.end(); }
    // Drops only neighbouring repeats: 1, 4, 6, 6, 5, 2 becomes 1, 4, 6, 5, 2, while 6, 5, 6 stays
    // as it is. An event that comes back later therefore still breaks the comparison with the
    // expected order.
    std::vector<DISPID> Folded() const {
        std::vector<DISPID> folded;
        for (DISPID id : events) {
            if (folded.empty() || folded.back() != id) folded.push_back(id);
        }
        return folded;
    }

    ComPtr<IDispatch> made;
    std::unique_ptr<DispatchClient> control;
    AdvisedSinks advised;
    std::vector<DISPID> events;
    // Optional hook of the running test; while it is empty, events are only logged.
    std::function<void(DISPID)> onEvent;
};

INSTANTIATE_TEST_SUITE_P(Controls, PrinterControlTest, ::testing::ValuesIn(kPrinterControls),
                         [](const auto& info) { return std::string(info.param.name); });

// The job's text as a printer daemon collects it: the session's text at every DataAvailable.
template <class Session>
std::string EngineText(const char* demo) {
    // Plays the demo job through the engine's session class with no control in between, which
    // gives the text that the control is measured against. The checks are EXPECT because ASSERT
    // returns without a value and cannot stand in a function that returns a string; a failed run
    // shows up as a failure plus whatever text had arrived.
    FakeHost host(FakeHostScript::Demo(demo));
    EXPECT_TRUE(host.Started()) << host.Report();
    auto session = TOrvComApi::Make<Session>();
    std::string text;
    bool ended = false;
    session->SetSendToPrinter(false);
    // The handler gets the base type, and the cast down holds because this session was made as a
    // Session three lines up.
    session->SetOnDataAvailable([&text](TOrvComApi& s) { text += static_cast<Session&>(s).Text(); });
    session->OnDisconnect = [&ended](TOrvComApi&) { ended = true; };
    session->SetHost("127.0.0.1");
    session->SetPort(host.Port());
    session->Connect();
    EXPECT_TRUE(PumpUntil([&] { return ended; })) << host.Report();
    return text;
}

TEST_P(PrinterControlTest, TheDemoJobRaisesTheEventsInTheControlsOrderAndGivesTheSessionsText) {
    const PrinterControlCase& param = GetParam();
    const std::string expected =
        std::string(param.demo) == "3287" ? EngineText<TOrv3287>(param.demo) : EngineText<TOrv3812>(param.demo);
    // Without this check, a demo that yields no text would let a control that yields none pass the
    // comparison at the end.
    ASSERT_FALSE(expected.empty());

    // A second host with the same script, since the first one was used up by the engine's run.
    FakeHost host(FakeHostScript::Demo(param.demo));
    ASSERT_TRUE(host.Started()) << host.Report();
    std::string text;
    // Third place in both orders: 3 for the 3287 control and 6 for the 3812 one. A new case must
    // keep DataAvailable there.
    const DISPID dataAvailable = param.order[2];
    // Text is collected inside the event, just as EngineText does it, so both strings are built
    // from the same moments of the job.
    onEvent = [&](DISPID id) {
        if (id == dataAvailable) text += control->Get("Text").ToAnsi();
    };
    control->Put("SendToPrinter", Variant(false));
    EXPECT_FALSE(control->Get("SendToPrinter").Bool());
    control->Put("Host", Variant("127.0.0.1"));
    control->Put("Port", Variant(std::int32_t{host.Port()}));
    control->Call("Connect");
    // The last event in the order is the disconnect, 6 or 2 by control. Stopping here with ASSERT
    // also guarantees that events is not empty when front() is read below.
    ASSERT_TRUE(PumpUntil([&] { return Heard(param.order.back()); })) << host.Report();
    EXPECT_TRUE(host.Finish()) << host.Report();
    EXPECT_EQ(host.Errors(), "") << "every record was answered";
    // Folded, because the number of DataAvailable events in a row is not part of what is promised;
    // only their place in the order is.
    EXPECT_EQ(Folded(), param.order);
    EXPECT_EQ(events.front(), param.order.front()) << "OnConnect comes under the control's own DISPID";
    EXPECT_EQ(text, expected);
    EXPECT_FALSE(control->Get("IsConnected").Bool());
}

TEST_P(PrinterControlTest, APrinterRecordMovesBetweenControlsWithAnyBoundsAndABrokenOneChangesNothing) {
    // The handle leads from the control to the engine object behind it, so the font can be changed
    // there and the change then looked for in the bytes the control hands out.
    TOrvComApi* first = ComponentHandles::ResolveAs<TOrvComApi>(control->Call("GetControlHandle").ToI4());
    ASSERT_NE(first, nullptr);
    TOrvPrinter& printer = static_cast<PrinterSession*>(first)->Printer();
    // Font is taken as a copy, changed and set back. The new name makes this record differ from
    // that of a fresh control, and the whole test depends on that difference.
    PrintFont font = printer.Font();
    font.Name = "Scratch Mono";
    printer.SetFont(font);
    const std::vector<std::uint8_t> record = control->Get("PrinterCfg").Bytes();
    ASSERT_FALSE(record.empty());
    // Read again as a raw Variant, because Bytes() gives a plain vector and loses the array's
    // lower bound, which is 1 here.
    const Variant got = control->Get("PrinterCfg");
    std::int32_t lower = 0;
    ASSERT_EQ(SafeArrayGetLBound(got.Raw().parray, 1, &lower), S_OK);
    EXPECT_EQ(lower, 1);

    // A fresh control of the same kind. Its untouched record is the baseline for the failed puts
    // and the starting point of each pass in the loop.
    DispatchClient second(Create(GetParam().progId));
    const std::vector<std::uint8_t> before = second.Get("PrinterCfg").Bytes();
    ASSERT_NE(before, record) << "the font set above is in the record";

    // A record cut short fails with the reader's text and leaves the old settings.
    const std::vector<std::uint8_t> cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(record.size() / 2));
    try {
        // The second argument is the lower bound of the array, 1 as in the record the control
        // gives out, so only the missing half can be the reason for the refusal.
        second.Put("PrinterCfg", Variant(cut, 1));
        ADD_FAILURE() << "a truncated record was taken";
    } catch (const OleError& error) {
        EXPECT_EQ(error.Code(), E_UNEXPECTED);
        EXPECT_STRNE(error.what(), "");
    }
    // Equal bytes show that the reader did not apply the half it could read before it failed.
    EXPECT_EQ(second.Get("PrinterCfg").Bytes(), before);
    // A string in place of a byte array ends in the same error code and also leaves the settings
    // alone.
    EXPECT_EQ(CodeOf([&] { second.Put("PrinterCfg", Variant("not a record")); }), E_UNEXPECTED);
    EXPECT_EQ(second.Get("PrinterCfg").Bytes(), before);

    for (const std::int32_t bound : {0, 1, -5}) {
        // Puts the baseline back first. Otherwise the passes for 1 and -5 would find the record
        // already in place from the pass for 0 and would succeed even if the put did nothing.
        second.Put("PrinterCfg", Variant(before, 1));
        second.Put("PrinterCfg", Variant(record, bound));
        EXPECT_EQ(second.Get("PrinterCfg").Bytes(), record) << "lower bound " << bound;
    }
}

TEST_P(PrinterControlTest, SettingsReadBackAndTheAboutLineNamesTheControl) {
    EXPECT_EQ(control->Get("CodePage").ToI4(), 0) << "the default code page has no number of its own";
    control->Put("CodePage", Variant(std::int32_t{orvlib::cpGermany}));
    EXPECT_EQ(control->Get("CodePage").ToI4(), orvlib::cpGermany);
    control->Put("DeviceName", Variant("PRT7"));
    EXPECT_EQ(control->Get("DeviceName").ToAnsi(), "PRT7");
    control->Put("Debug", Variant(true));
    EXPECT_TRUE(control->Get("Debug").Bool());
    EXPECT_FALSE(control->Get("IsConnected").Bool());
}

// ---- the 3287 control's own members ---------------------------------------------------------

class Printer3287Test : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        control = std::make_unique<DispatchClient>(Create("OrvLib.Orv3287X"));
    }
    void TearDown() override {
        advised.Clear();
        control.reset();
        LibraryTest::TearDown();
    }
    // One sink on the control's events; each is logged, then handed to onEvent.
    void Listen(std::function<void(DISPID)> onEvent) {
        // The hook is moved into the sink and lives as long as the sink does. A null hook is
        // allowed and leaves just the log.
        advised.Add(control->Object(), orvlib::IOrv3287XEventsDesc().iid,
                    [this, onEvent = std::move(onEvent)](DISPID id, DISPPARAMS&) {
                        heard.push_back(id);
                        if (onEvent) onEvent(id);
                        return S_OK;
                    });
    }
    // All settings go in before Connect. Callers pump messages afterwards to see the session's
    // events.
    void ConnectTo(const FakeHost& host) {
        control->Put("SendToPrinter", Variant(false));
        control->Put("Host", Variant("127.0.0.1"));
        control->Put("Port", Variant(std::int32_t{host.Port()}));
        control->Call("Connect");
    }
    bool Heard(DISPID id) const { return std::find(heard.begin(), heard.end(), id) != heard.end(); }

    std::unique_ptr<DispatchClient> control;
    AdvisedSinks advised;
    // Kept unfolded, so a test can compare the exact sequence.
    std::vector<DISPID> heard;
};

// A printer LU whose one job comes in steps, with pauses long enough for a client's wait to
// begin before each step: the document's start, its end, then the close.
constexpr const char* kSlowJob = R"(
    send IAC DO TN3270E
    expect IAC WILL TN3270E
    send IAC SB TN3270E 08 02 IAC SE
    expect-until IAC SE
    send IAC SB TN3270E 02 04 "IBM-3287-1" 01 "PRT1" IAC SE
    expect-until IAC SE
    send IAC SB TN3270E 03 04 00 01 02 03 IAC SE
    sleep 400
    send 01 00 00 00 01 C1 C2 15 IAC EOR
    sleep 400
    send 08 00 00 00 02 IAC EOR
    sleep 400
)";

TEST_F(Printer3287Test, TheDocumentWaitsAnswerTrueForTheJobAndFalseWithoutOne) {
    // With no session there is no document to wait for, so each wait has to answer False and not
    // raise an error.
    for (const char* wait : {"WaitForStartDoc", "WaitForEndDoc", "WaitForData"}) {
        EXPECT_FALSE(control->Call(wait, {Variant(std::int32_t{50})}).Bool()) << wait << " without a session";
    }
    FakeHost host(FakeHostScript::Text(kSlowJob));
    ASSERT_TRUE(host.Started()) << host.Report();
    Listen(nullptr);
    ConnectTo(host);
    // Waits for the connect event and nothing more. The script then pauses before the document, so
    // the first wait below starts ahead of the thing it waits for.
    ASSERT_TRUE(PumpUntil([&] { return Heard(4); })) << host.Report();
    // The three waits follow the script's own order: start, data, end.
    EXPECT_TRUE(control->Call("WaitForStartDoc", {Variant(kBoundMs)}).Bool());
    EXPECT_TRUE(control->Call("WaitForData", {Variant(kBoundMs)}).Bool());
    // The script's C1 C2 arrive as AB. Only two characters are compared, which leaves out whatever
    // the 15 after them turns into.
    EXPECT_EQ(control->Get("Text").ToAnsi().substr(0, 2), "AB");
    EXPECT_TRUE(control->Call("WaitForEndDoc", {Variant(kBoundMs)}).Bool());
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// The session's thread goes on while a sink runs, so a sink may wait inside the document's
// start for its end; the events that come meanwhile reach it inside that wait, in order.
TEST_F(Printer3287Test, ASinkWaitsInsideTheDocumentsStartForItsEnd) {
    FakeHost host(FakeHostScript::Text(kSlowJob));
    ASSERT_TRUE(host.Started()) << host.Report();
    int waits = 0;
    bool ended = false;
    std::string textInData;
    Listen([&](DISPID id) {
        // The count lets only the first start event wait. While this call waits, the same lambda
        // is entered again for events 3 and 2, so textInData is filled before ended is set.
        if (id == 1 && waits++ == 0) ended = control->Call("WaitForEndDoc", {Variant(kBoundMs)}).Bool();
        if (id == 3) textInData = control->Get("Text").ToAnsi();
    });
    ConnectTo(host);
    ASSERT_TRUE(PumpUntil([&] { return Heard(6); })) << host.Report();
    EXPECT_TRUE(ended);
    // Compared with the unfolded log: each event comes exactly once, and the nested wait neither
    // loses nor reorders any.
    EXPECT_EQ((std::vector<DISPID>{4, 1, 3, 2, 6}), heard);
    EXPECT_EQ(textInData.substr(0, 2), "AB");
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Printer3287Test, TheDisplayControlsPrinterIsA3287ControlThatPrintsTheDemoJob) {
    DispatchClient display(Create("OrvLib.ORV3270X"));
    // The display control hands out its printer as an object of its own, driven with the same
    // member names as a 3287 control made directly.
    DispatchClient printer(display.Get("Printer").Dispatch());
    FakeHost host(FakeHostScript::Demo("3287"));
    ASSERT_TRUE(host.Started()) << host.Report();
    printer.Put("SendToPrinter", Variant(false));
    printer.Put("Host", Variant("127.0.0.1"));
    printer.Put("Port", Variant(std::int32_t{host.Port()}));
    printer.Call("Connect");
    // No sink is attached here, so the arrival of the job is seen by polling Text while messages
    // are pumped.
    EXPECT_TRUE(PumpUntil([&] { return printer.Get("Text").ToAnsi() != ""; })) << host.Report();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Printer3287Test, AttachModeTakesOnlyItsTwoValues) {
    EXPECT_EQ(control->Get("AttachMode").ToI4(), orvlib::amDirect);
    control->Put("AttachMode", Variant(std::int32_t{orvlib::amAssociate}));
    EXPECT_EQ(control->Get("AttachMode").ToI4(), orvlib::amAssociate);
    for (const std::int32_t bad : {-1, 2}) {
        EXPECT_EQ(CodeOf([&] { control->Put("AttachMode", Variant(bad)); }), E_INVALIDARG) << bad;
    }
    // The refused values -1 and 2 left the last good value standing.
    EXPECT_EQ(control->Get("AttachMode").ToI4(), orvlib::amAssociate);
}

TEST_F(Printer3287Test, TheMessageQueueOfThe3812ControlStartsAtTheSessionsDefaults) {
    // The fixture's own 3287 control plays no part here; the test needs the fixture for its
    // registration and teardown.
    DispatchClient printer(Create("OrvLib.Orv3812X"));
    EXPECT_EQ(printer.Get("MsgQueueName").ToAnsi(), "QSYSOPR");
    EXPECT_EQ(printer.Get("MsgQueueLib").ToAnsi(), "*LIBL");
    printer.Put("MsgQueueName", Variant("PRTQ"));
    printer.Put("MsgQueueLib", Variant("QGPL"));
    // Reads the values back from the engine session, which shows that the puts reached it and were
    // not merely kept in the control.
    TOrv3812* session = ComponentHandles::ResolveAs<TOrv3812>(printer.Call("GetControlHandle").ToI4());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->MsgQueueName(), "PRTQ");
    EXPECT_EQ(session->MsgQueueLib(), "QGPL");
}

}  // namespace
