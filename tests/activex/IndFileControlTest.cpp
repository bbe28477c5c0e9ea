// The IND$FILE control by name, as a script client uses it: the defaults and edge cases of
// its members; transfers to and from the demo host's files in both modes, from memory and
// from files, with the events in order on the test's thread; and the ways a transfer ends
// early (Abort before and after the host took it, a foreign AID, a host gone quiet).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "automation/transfer/DftTables.h"
#include "automation/transfer/OrvIndFile.h"
#include "engine/session/OrvComApi.h"
#include "platform/ComponentHandles.h"
#include "platform/ThreadId.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "platform/com/MemoryStream.h"
#include "tests/automation/transfer/DemoTransferHost.h"
#include "tests/support/FakeHost.h"
#include "tests/support/Tn3270eScripts.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

namespace indfile_control_test {

namespace fs = std::filesystem;
using orv::com::Variant;
using orv::test::kBoundMs;
using Records = std::vector<std::string>;

std::string AllByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

std::string FileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class IndFileControlTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        fileObject = Create("OrvLib.OrvXIndFile");
        file = std::make_unique<DispatchClient>(fileObject);
    }
    void TearDown() override {
        advised.Clear();
        if (session) {
            session->Call("Disconnect");
            session.reset();
        }
        file.reset();
        fileObject.Reset();
        sessionObject.Reset();
        host.reset();
        LibraryTest::TearDown();
    }

    // A 3270 control signed on to the demo host's menu, linked to the transfer control, with
    // both dialogs off.
    void SignOn(const char* ftMode) {
        fs::create_directories(HostFolder());
        FakeHostOptions options;
        options.filesPath = HostFolder().string();
        options.ftMode = ftMode;
        ASSERT_NO_FATAL_FAILURE(ConnectTo(std::make_unique<FakeHost>(FakeHostScript::Demo("3270"), options), "Sign On"));
        ASSERT_TRUE(session->Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
        session->Call("SendKeys", {Variant("guest@Tdemo@E")});
        ASSERT_TRUE(session->Call("WaitFor", {Variant("Main Menu"), Variant(kBoundMs)}).Bool());
        ASSERT_TRUE(session->Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
        Link();
    }
    // A 3270 control connected to `started`, showing `first`.
    void ConnectTo(std::unique_ptr<FakeHost> started, const char* first) {
        host = std::move(started);
        ASSERT_TRUE(host->Started()) << host->Report();
        sessionObject = Create("OrvLib.ORV3270X");
        session = std::make_unique<DispatchClient>(sessionObject);
        session->Put("Host", Variant("127.0.0.1"));
        session->Put("Port", Variant(std::int32_t{host->Port()}));
        session->Call("Connect");
        ASSERT_TRUE(session->Call("WaitFor", {Variant(first), Variant(kBoundMs)}).Bool());
    }
    void Link() {
        file->Put("ShowEditor", Variant(false));
        file->Put("ShowDialog", Variant(false));
        file->Put("TelnetControl", Variant(sessionObject.Get()));
    }

    // A sink that notes each event by name, and FtMode when the transfer starts running.
    void Listen() {
        static const char* const kNames[] = {"", "length", "running", "complete", "aborting"};
        advised.Add(fileObject, orvlib::IOrvXIndFileEventsDesc().iid, [this](DISPID id, DISPPARAMS&) {
            if (ThreadId::Current() != mainThread) offMain = true;
            const std::string name = id >= 1 && id <= 4 ? kNames[id] : "?";
            if (name == "length" && !heard.empty() && heard.back() == "length") return S_OK;  // one for a run of them
            heard.push_back(name);
            if (name == "running") modeWhenRunning = file->Get("FtMode").ToI4();
            if (onEvent) onEvent(name);
            return S_OK;
        });
    }

    TOrvIndFile& Engine() { return *ComponentHandles::ResolveAs<TOrvIndFile>(file->Call("GetControlHandle").ToI4()); }
    fs::path HostFolder() const { return fs::path(m_folder.Path("host")); }
    Records HostRecords(const std::string& name) const { return ReadDemoHostRecords(HostFolder() / name); }

    // Binary with no record breaks: the host keeps the bytes as they are.
    void BinaryUndefined() {
        file->Put("Binary", Variant(true));
        file->Put("CrLf", Variant(false));
        file->Put("Recfm", Variant(std::int32_t{orvlib::rfUndefined}));
        file->Put("LRecl", Variant(std::int32_t{32760}));
    }

    ComPtr<IDispatch> fileObject;
    std::unique_ptr<DispatchClient> file;
    std::unique_ptr<FakeHost> host;
    ComPtr<IDispatch> sessionObject;
    std::unique_ptr<DispatchClient> session;
    AdvisedSinks advised;
    std::vector<std::string> heard;
    std::function<void(const std::string&)> onEvent;
    std::int32_t modeWhenRunning = -1;
    bool offMain = false;
    const std::uint32_t mainThread = ThreadId::Current();
};

TEST_F(IndFileControlTest, AFreshControlHasTheEnginesDefaults) {
    struct Default {
        const char* member;
        Variant value;
    };
    const Default defaults[] = {
        {"FtName", Variant("")},          {"Bytes", Variant(std::int32_t{0})},     {"AbortString", Variant("")},
        {"SubKey", Variant("OrvIndFile")}, {"ShowEditor", Variant(true)},          {"ShowDialog", Variant(true)},
        {"HostKind", Variant(std::int32_t{orvlib::hVM})}, {"Recfm", Variant(std::int32_t{orvlib::rfFixed})},
        {"Ascii", Variant(true)},         {"Binary", Variant(false)},              {"BufSize", Variant(std::int32_t{16384})},
        {"CrLf", Variant(true)},          {"Append", Variant(false)},              {"LRecl", Variant(std::int32_t{80})},
        {"BlkSize", Variant(std::int32_t{0})}, {"Units", Variant(std::int32_t{orvlib::uDefault})},
        {"PrimSpace", Variant(std::int32_t{0})}, {"SecSpace", Variant(std::int32_t{0})},
        {"Direction", Variant(std::int32_t{orvlib::ftSend})}, {"FtCommand", Variant("IND$FILE")},
        {"HostFileName", Variant("")},    {"LocalFilename", Variant("")},          {"TimeOut", Variant(std::int32_t{30})},
        {"FtMode", Variant(std::int32_t{orvlib::ftCut})}, {"UseStream", Variant(false)}, {"Text", Variant("")},
    };
    for (const Default& d : defaults) EXPECT_EQ(file->Get(d.member).ToAnsi(), d.value.ToAnsi()) << d.member;
}

TEST_F(IndFileControlTest, TheEdgeCasesOfTheMembers) {
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Text put while UseStream is off is ignored", [&] { file->Put("Text", Variant("lost")); },
         [&] {
             EXPECT_EQ(file->Get("Text").ToAnsi(), "");
             file->Put("UseStream", Variant(true));
             EXPECT_EQ(file->Get("Text").ToAnsi(), "") << "nothing was kept for later";
         }},
        {"switching UseStream off and on empties the memory",
         [&] {
             file->Put("UseStream", Variant(true));
             file->Put("Text", Variant("kept?"));
             file->Put("UseStream", Variant(false));
             file->Put("UseStream", Variant(true));
         },
         [&] { EXPECT_EQ(file->Get("Text").ToAnsi(), ""); }},
        {"Ascii and Binary stay exclusive",
         [&] { file->Put("Binary", Variant(true)); },
         [&] {
             EXPECT_FALSE(file->Get("Ascii").ToBool());
             file->Put("Ascii", Variant(true));
             EXPECT_FALSE(file->Get("Binary").ToBool());
             file->Put("Ascii", Variant(false));
             EXPECT_FALSE(file->Get("Binary").ToBool()) << "False clears nothing";
         }},
        {"Stream put changes nothing",
         [&] {
             file->Put("UseStream", Variant(true));
             file->Put("Text", Variant("mine"));
             auto other = NewMemoryStream(std::make_shared<MemoryBuffer>());
             file->Put("Stream", Variant(static_cast<IUnknown*>(other.Get())));
         },
         [&] {
             auto stream = file->Get("Stream").Unknown().As<IStream>();
             ASSERT_TRUE(stream);
             char into[8] = {};
             std::uint32_t read = 0;
             ASSERT_EQ(stream->Read(into, sizeof into, &read), S_OK);
             EXPECT_EQ(std::string(into, read), "mine");
         }},
        {"BufSize takes 1024 to 16384 only",
         [] {},
         [&] {
             for (std::int32_t bad : {1023, 16385}) {
                 try {
                     file->Put("BufSize", Variant(bad));
                     ADD_FAILURE() << bad << " was taken";
                 } catch (const DispatchError& error) {
                     EXPECT_NE(std::string(error.what()).find("Value out of range"), std::string::npos) << error.what();
                 }
             }
             for (std::int32_t good : {1024, 16384}) {
                 file->Put("BufSize", Variant(good));
                 EXPECT_EQ(file->Get("BufSize").ToI4(), good);
             }
         }},
        {"an enumeration value past the last is refused",
         [] {},
         [&] {
             EXPECT_THROW(file->Put("Recfm", Variant(std::int32_t{4})), DispatchError);
             EXPECT_THROW(file->Put("HostKind", Variant(std::int32_t{-1})), DispatchError);
             EXPECT_EQ(file->Get("Recfm").ToI4(), orvlib::rfFixed);
         }},
        {"Bytes put overwrites the counter", [&] { file->Put("Bytes", Variant(std::int32_t{77})); },
         [&] { EXPECT_EQ(file->Get("Bytes").ToI4(), 77); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fileObject = Create("OrvLib.OrvXIndFile");
        file = std::make_unique<DispatchClient>(fileObject);
        c.act();
        c.check();
    }
}

TEST_F(IndFileControlTest, AnIStreamKeptAfterTheControlStillHoldsTheBytes) {
    file->Put("UseStream", Variant(true));
    file->Put("Text", Variant("after"));
    ComPtr<IStream> stream = file->Get("Stream").Unknown().As<IStream>();
    ASSERT_TRUE(stream);
    file.reset();
    fileObject.Reset();
    char into[8] = {};
    std::uint32_t read = 0;
    ASSERT_EQ(stream->Read(into, sizeof into, &read), S_OK);
    EXPECT_EQ(std::string(into, read), "after");
    EXPECT_EQ(stream->Write("!", 1, nullptr), S_OK);
}

class IndFileControlHostTest : public IndFileControlTest, public ::testing::WithParamInterface<const char*> {
protected:
    bool Cut() const { return std::string(GetParam()) == "cut"; }
};

TEST_P(IndFileControlHostTest, AllByteValuesGoAndComeBackThroughMemory) {
    ASSERT_NO_FATAL_FAILURE(SignOn(GetParam()));
    const std::string bytes = AllByteValues();
    BinaryUndefined();
    file->Put("UseStream", Variant(true));
    file->Put("Text", Variant(std::string_view(bytes)));
    file->Put("HostFileName", Variant("ALL"));
    Listen();

    file->Call("Send");
    EXPECT_EQ(file->Get("AbortString").ToAnsi(), "");
    EXPECT_EQ(file->Get("Bytes").ToI4(), 256);
    // The count goes to 0 just before the host's start is told, then grows.
    EXPECT_EQ(heard, (Records{"length", "running", "length", "complete"}));
    EXPECT_EQ(modeWhenRunning, Cut() ? orvlib::ftCut : orvlib::ftDft);
    EXPECT_FALSE(offMain) << "events reach sinks on the test's thread";

    // The same bytes sent by the engine itself from a file.
    {
        std::ofstream(m_folder.Path("all.bin"), std::ios::binary) << bytes;
        TOrvIndFile own;
        own.SetShowEditor(false);
        own.SetShowDialog(false);
        own.SetBinary(true);
        own.SetCrLf(false);
        own.SetRecfm(rfUndefined);
        own.SetLRecl(32760);
        own.SetOrvCom(Engine().OrvCom());
        own.SetHostFileName("SELF");
        own.SetLocalFilename(m_folder.Path("all.bin"));
        own.Send();
    }
    EXPECT_EQ(HostRecords("ALL"), HostRecords("SELF"));
    ASSERT_EQ(HostRecords("ALL").size(), 1u);

    file->Put("Text", Variant("a longer stale text than nothing, to be overwritten"));
    heard.clear();
    file->Call("Receive");
    EXPECT_EQ(file->Get("AbortString").ToAnsi(), "");
    EXPECT_TRUE(file->Get("Text").ToAnsi() == bytes) << "every byte value comes back, and nothing stale after them";
    EXPECT_EQ(heard, (Records{"length", "running", "length", "complete"}));

    ComPtr<IStream> stream = file->Get("Stream").Unknown().As<IStream>();
    ASSERT_TRUE(stream);
    std::string read(300, '\0');
    std::uint32_t count = 0;
    ASSERT_EQ(stream->Read(read.data(), 300, &count), S_OK);
    read.resize(count);
    EXPECT_TRUE(read == bytes) << "the IStream reads the same bytes";
}

TEST_P(IndFileControlHostTest, TextWithCrLfGoesUnderRecfmVAndF) {
    ASSERT_NO_FATAL_FAILURE(SignOn(GetParam()));
    const std::string text = "First line\r\nSecond, longer line\r\n\r\nLast\r\n";
    struct Case {
        const char* recfm;
        std::int32_t format;
        std::int32_t lrecl;
    };
    file->Put("UseStream", Variant(true));
    for (const Case c : {Case{"V", orvlib::rfVariable, 80}, Case{"F", orvlib::rfFixed, 30}}) {
        SCOPED_TRACE(c.recfm);
        const std::string name = std::string("TEXT") + c.recfm;
        file->Put("Recfm", Variant(c.format));
        file->Put("LRecl", Variant(c.lrecl));
        file->Put("HostFileName", Variant(name));
        file->Put("Text", Variant(text));
        file->Call("Send");
        ASSERT_EQ(file->Get("AbortString").ToAnsi(), "");
        Records expected;
        for (std::string line : {"First line", "Second, longer line", "", "Last"}) {
            for (auto& ch : line) ch = static_cast<char>(AsciiToEbcdicStd[static_cast<std::uint8_t>(ch)]);
            if (c.format == orvlib::rfFixed) line.resize(c.lrecl, '\x40');
            expected.push_back(line);
        }
        EXPECT_EQ(HostRecords(name), expected);
        file->Call("Receive");
        ASSERT_EQ(file->Get("AbortString").ToAnsi(), "");
        if (c.format == orvlib::rfVariable) {
            EXPECT_EQ(file->Get("Text").ToAnsi(), text);
        }
    }
}

TEST_P(IndFileControlHostTest, WithoutUseStreamTheLocalFileGoesAndAFailedReceiveKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(SignOn(GetParam()));
    const std::string local = m_folder.Path("local.txt");
    std::ofstream(local, std::ios::binary) << "from a file\r\n";
    file->Put("LocalFilename", Variant(local));
    file->Put("HostFileName", Variant("FROMFILE"));
    file->Call("Send");
    ASSERT_EQ(file->Get("AbortString").ToAnsi(), "");
    EXPECT_EQ(HostRecords("FROMFILE").size(), 1u);

    Listen();
    file->Put("HostFileName", Variant("MISSING"));
    file->Call("Receive");  // no call failure
    EXPECT_EQ(file->Get("AbortString").ToAnsi(), "TRANS14 Host file MISSING not found");
    EXPECT_EQ(heard.back(), "aborting");
    EXPECT_EQ(FileText(local), "from a file\r\n") << "the old file stays";

    file->Put("LocalFilename", Variant(m_folder.Path("no/such/folder/x")));
    file->Put("Direction", Variant(std::int32_t{orvlib::ftSend}));
    EXPECT_THROW(file->Call("Run"), DispatchError) << "a file that cannot be opened fails the call";
}

// Abort in the control's own thread while Run waits: queued from a worker that sees the
// command typed and the host's answer on the screen.
TEST_P(IndFileControlHostTest, AbortBeforeTheHostTookTheCommandCannotStart) {
    ASSERT_NO_FATAL_FAILURE(SignOn(GetParam()));
    file->Put("FtCommand", Variant("NOTIND"));
    file->Put("UseStream", Variant(true));
    file->Put("HostFileName", Variant("X"));
    file->Put("TimeOut", Variant(std::int32_t{2}));
    Listen();
    TOrvIndFile& engine = Engine();
    std::atomic<bool> queued = false;
    std::thread user([&] {
        while (engine.FtState() != stAwaitAck) std::this_thread::yield();
        Dispatcher::Post([&] { file->Call("Abort"); });
        queued = true;
    });
    file->Call("Receive");
    while (!queued) Dispatcher::ProcessPending();
    user.join();
    EXPECT_EQ(file->Get("AbortString").ToAnsi(), "can't start.");
    EXPECT_EQ(heard, (Records{"aborting"}));
}

TEST_P(IndFileControlHostTest, AbortDuringATransferEndsItAtTheNextExchange) {
    ASSERT_NO_FATAL_FAILURE(SignOn(GetParam()));
    BinaryUndefined();
    file->Put("UseStream", Variant(true));
    file->Put("Text", Variant(std::string(200000, 'x')));
    file->Put("HostFileName", Variant("BIG"));
    Listen();
    onEvent = [&](const std::string& name) {
        if (name == "length") file->Call("Abort");
    };
    file->Call("Send");
    EXPECT_NE(file->Get("AbortString").ToAnsi(), "");
    EXPECT_EQ(heard.back(), "aborting");
    EXPECT_LT(file->Get("Bytes").ToI4(), 200000);
}

TEST_P(IndFileControlHostTest, AForeignAidCancels) {
    ASSERT_NO_FATAL_FAILURE(SignOn(GetParam()));
    file->Put("FtCommand", Variant("NOTIND"));
    file->Put("HostFileName", Variant("X"));
    file->Put("UseStream", Variant(true));
    TOrvIndFile& engine = Engine();
    TOrvComApi* bound = engine.OrvCom();
    const int screens = bound->ScreenCounter();
    std::atomic<bool> queued = false;
    std::thread user([&] {
        while (engine.FtState() != stAwaitAck || bound->ScreenCounter() == screens) std::this_thread::yield();
        bound->WaitForUnlock(kBoundMs);
        Dispatcher::Post([&] { session->Call("SendAid", {Variant("PF1")}); });
        queued = true;
    });
    file->Put("TimeOut", Variant(std::int32_t{60}));
    file->Call("Send");
    while (!queued) Dispatcher::ProcessPending();
    user.join();
    EXPECT_EQ(file->Get("AbortString").ToAnsi(), "cancelled by user.");
}

INSTANTIATE_TEST_SUITE_P(Modes, IndFileControlHostTest, ::testing::Values("dft", "cut"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A host that takes the transfer and then says nothing more.
TEST_F(IndFileControlTest, AHostQuietMidTransferTimesOut) {
    const std::string script = orv::test::kPlainCommandTyped + R"(
    send F3 00 23 D0 00 12 01 06 01 01 04 03 0A 0A 00 00 00 00 11 01 01 00 50 05 52 03 F0 03 09 "FT:DATA" IAC EOR
    expect-record 88 00 05 D0 00 09
    sleep 2500
    send F3 00 08 D0 45 11 01 00 00 IAC EOR
    expect-record 88 00 09 D0 00 08 69 04 01 00
)";
    ASSERT_NO_FATAL_FAILURE(ConnectTo(std::make_unique<FakeHost>(FakeHostScript::Text(script)), "CMD"));
    Link();
    Listen();
    file->Put("TimeOut", Variant(std::int32_t{1}));
    file->Put("UseStream", Variant(true));
    file->Put("HostFileName", Variant("X"));
    file->Call("Receive");
    EXPECT_EQ(file->Get("AbortString").ToAnsi(), "Timeout.");
    EXPECT_EQ(heard.back(), "aborting");
    std::atomic<bool> finished = false;
    bool done = false;
    std::thread finisher([&] {
        done = host->Finish();
        finished = true;
    });
    while (!finished) Dispatcher::ProcessPending();
    finisher.join();
    EXPECT_TRUE(done) << host->Report();
}

}  // namespace indfile_control_test
