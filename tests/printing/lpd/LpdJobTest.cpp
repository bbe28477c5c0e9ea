#include "printing/lpd/OrvLPDJob.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>

#include "platform/Dispatcher.h"
#include "tests/printing/lpd/LpdTestSupport.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using test::Hex;
using test::LogLines;
using test::LpdRecorder;
using test::SpoolFiles;

// One job's outcome.
struct Outcome {
    std::string acks;
    std::vector<std::string> events;
    std::map<std::string, std::string> files;
    std::vector<std::string> log;
    bool ended = false;

    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& out, std::ostream* os) {
    *os << "acks " << out.acks << (out.ended ? " ended" : "");
    for (const auto& e : out.events) *os << "\n  event " << e;
    for (const auto& [name, text] : out.files) *os << "\n  file " << name << " " << text.size();
    for (const auto& line : out.log) *os << "\n  log " << line;
}

// The log without the lines that tell one receive event each: there is one per block.
Outcome WithoutBlockLines(Outcome out) {
    std::erase_if(out.log, [](const std::string& line) { return line.find("(BufferSize: ") != std::string::npos; });
    return out;
}

std::string ReceiveJob(const std::string& queue) { return "\x02" + queue + "\n"; }
std::string ControlSub(std::size_t count, const std::string& name) { return "\x02" + std::to_string(count) + " " + name + "\n"; }
std::string DataSub(std::size_t count, const std::string& name) { return "\x03" + std::to_string(count) + " " + name + "\n"; }
std::string File(const std::string& bytes) { return bytes + std::string(1, '\0'); }

const std::string kControl = "Hhost\nPjohn doe\nldfA001host\n";
const std::string kFullJob = ReceiveJob("lp") + ControlSub(kControl.size(), "cfA001host") + File(kControl) +
                             DataSub(5, "dfA001host") + File("hello");

class LpdJob : public ::testing::Test {
protected:
    void SetUp() override {
        Dispatcher::ClaimMainThread();
        m_lpd.SetPort(0);
        m_lpd.SetSpoolDir(Dir());
        m_lpd.SetDebugDir(Dir());
        m_lpd.SetDebug(true);
        m_lpd.SetEbcdic(false);
        m_lpd.DefaultQueue();
    }
    std::string Dir() const { return m_folder.Path().string(); }

    // Feeds script in pieces cut at the offsets, then ends the job.
    Outcome Run(const std::string& script, std::vector<std::size_t> cuts = {}) {
        if (!m_lpd.Active()) m_lpd.SetActive(true);
        const std::size_t logBefore = LogLines(m_folder.Path()).size();
        Outcome out;
        LpdRecorder recorder(m_lpd);
        recorder.m_cancelConnect = m_cancelConnect;
        recorder.m_cancelStartData = m_cancelStartData;
        recorder.m_cancelStartControl = m_cancelStartControl;
        {
            std::string acks;
            TOrvLPDJob job(m_lpd, [&](std::uint8_t byte) {
                acks.push_back(static_cast<char>(byte));
                return true;
            });
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(script.data());
            std::size_t from = 0;
            cuts.push_back(script.size());
            for (const auto cut : cuts) {
                job.ProcessDataStream({bytes + from, cut - from});
                from = cut;
            }
            out.ended = job.Ended();
            job.JobTerminate();
            out.acks = Hex(acks);
        }
        out.events = recorder.events;
        out.files = SpoolFiles(m_folder.Path());
        const auto log = LogLines(m_folder.Path());
        for (std::size_t i = logBefore; i < log.size(); ++i) {
            if (log[i].find("SourcePos:") == std::string::npos) out.log.push_back(log[i]);
        }
        for (const auto& [name, content] : out.files) std::filesystem::remove(m_folder.Path() / name);
        return out;
    }

    // Whole, byte by byte, and in two pieces at every offset: the same outcome each time.
    Outcome RunSplit(const std::string& script) {
        const Outcome whole = Run(script);
        const Outcome expected = WithoutBlockLines(whole);
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < script.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(expected, WithoutBlockLines(Run(script, everyByte))) << "byte by byte";
        for (std::size_t cut = 1; cut < script.size() && !::testing::Test::HasFailure(); ++cut) {
            EXPECT_EQ(expected, WithoutBlockLines(Run(script, {cut}))) << "cut at " << cut;
        }
        return whole;
    }

    TestFolder m_folder{"lpdjob"};
    TOrvLPD m_lpd;
    bool m_cancelConnect = false, m_cancelStartData = false, m_cancelStartControl = false;
};

TEST_F(LpdJob, ACompleteJobGetsFivePositiveAnswersTheEventsInOrderAndBothSpoolFiles) {
    const Outcome out = RunSplit(kFullJob);
    EXPECT_EQ("00 00 00 00 00", out.acks);
    const std::vector<std::string> events = {
        "Connect @*",
        "StartControlFile @*",
        "ControlFile @* " + kControl + " last",
        "EndControlFile @*",
        "StartDataFile @*",
        "DataFile @* hello last",
        "EndDataFile @*",
        "Disconnect @*",
    };
    EXPECT_EQ(events, out.events);
    const std::map<std::string, std::string> files = {{"cfA001host.LPD", kControl}, {"dfA001host.LPD", "hello"}};
    EXPECT_EQ(files, out.files);
    const std::string path = Dir() + "/";
    const std::vector<std::string> log = {
        "CmdReceivePrinterJob: Queue[lp]",
        "Event Raised: OnConnect (Cancel: False)",
        "SendResponse - Response Status: Positive",
        "CmdRecvJobSubCmdReceiveControlFile: Count[28] Name[cfA001host]",
        "Before ControlFile Assign, Line: 2387, FileName: " + path + "cfA001host.LPD",
        "Succesfully ControlFile Assign, Line: 2387, FileName: " + path + "cfA001host.LPD",
        "SendResponse - Response Status: Positive",
        "Event Raised: OnStartControlFile (Cancel: False)",
        "CmdControlFileSubCmdHostName: Host[host]",
        "CmdControlFileSubCmdUserIdentification: Name[johndoe]",
        "CmdControlFileSubCmdPrintFileLeavingControlCharacters: Long[11]",
        "Event Raised: OnReceiveControlFile (BufferSize: 28, IsLastPacket: True)",
        "Event Raised: OnEndControlFile",
        "Before ControlFile Save, Line: 2802, FileName: " + path + "cfA001host.LPD",
        "Succesfully ControlFile Save, Line: 2802, FileName: " + path + "cfA001host.LPD",
        "ProcessDataStream - Successful End of Control File, Size: 28",
        "SendResponse - Response Status: Positive",
        "CmdRecvJobSubCmdReceiveDataFile: Data file Count[5] Name[dfA001host]",
        "Before DataFile Assign, Line: 2476, FileName: " + path + "dfA001host.LPD",
        "Succesfully DataFile Assign, Line: 2476, FileName: " + path + "dfA001host.LPD",
        "SendResponse - Response Status: Positive",
        "Event Raised: OnStartDataFile (Cancel: False)",
        "Event Raised: OnReceiveDataFile (BufferSize: 5, IsLastPacket: True)",
        "Event Raised: OnEndDataFile()",
        "Before DataFile Save, Line: 2401, FileName: " + path + "dfA001host.LPD",
        "Succesfully DataFile Save, Line: 2401, FileName: " + path + "dfA001host.LPD",
        "ProcessDataStream - Successful End of Data File, Size: 5",
        "SendResponse - Response Status: Positive",
        "JobTerminate - ClientDisconnect",
        "Event Raised: OnDisconnect()",
    };
    EXPECT_EQ(log, Run(kFullJob).log);
}

TEST_F(LpdJob, TheJobCarriesWhatTheControlFileSaid) {
    m_lpd.SetActive(true);
    TOrvLPDJob job(m_lpd, [](std::uint8_t) { return true; });
    const std::string control = "Cclass\nHhost\nJmy job\nLuser\nNsource.txt\nPjohn doe\nodfA1h\n";
    const std::string script = ReceiveJob("lp") + ControlSub(control.size(), "cfA1h") + File(control);
    job.ProcessDataStream({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()});
    EXPECT_EQ("class", job.BannerClass());
    EXPECT_EQ("host", job.HostName());
    EXPECT_EQ("myjob", job.BannerName());
    EXPECT_TRUE(job.CmdPrintBanner());
    EXPECT_EQ("source.txt", job.SourceFileName());
    EXPECT_EQ("johndoe", job.UserName());
    EXPECT_EQ(1, job.PrintMode());
    EXPECT_EQ("lp", job.QueueName());
    EXPECT_EQ(lsWaitSubCommand, job.Status());
    EXPECT_EQ(control.size(), job.ControlFileReceived());
    EXPECT_EQ(Dir() + "/cfA1h.LPD", job.ControlFileName());
    ASSERT_NE(nullptr, job.Queue());
    EXPECT_EQ(0, job.Queue()->Jobs().IndexOf(&job));
    job.JobTerminate();
    EXPECT_EQ(-1, job.Queue()->Jobs().IndexOf(&job));
    EXPECT_FALSE(job.IsConnected());
}

TEST_F(LpdJob, ADataFileBeforeTheControlFileAndUnservedLettersAreKept) {
    const std::string control = "Hhost\nTtitle\nMuser\nPme\n";
    const Outcome out = RunSplit(ReceiveJob("lp") + DataSub(3, "dfA7h") + File("abc") +
                                 ControlSub(control.size(), "cfA7h") + File(control));
    EXPECT_EQ("00 00 00 00 00", out.acks);
    EXPECT_EQ(control, out.files.at("cfA7h.LPD"));
    EXPECT_EQ("abc", out.files.at("dfA7h.LPD"));
    EXPECT_NE(std::find(out.log.begin(), out.log.end(), "ERROR ProcessControlFileLines - Unknown command: 84"), out.log.end());
    EXPECT_NE(std::find(out.log.begin(), out.log.end(), "ERROR ProcessControlFileLines - Unknown command: 77"), out.log.end());
}

TEST_F(LpdJob, ALineSplitAcrossBlocksIsOneLineAndTheLastLineMayLackItsLineEnd) {
    const std::string control = "Hhost\nPjohn";
    const Outcome out = RunSplit(ReceiveJob("lp") + ControlSub(control.size(), "cfA1h") + File(control));
    EXPECT_EQ("00 00 00", out.acks);
    EXPECT_NE(std::find(out.log.begin(), out.log.end(), "CmdControlFileSubCmdUserIdentification: Name[john]"), out.log.end());
}

TEST_F(LpdJob, CommandsOneThreeFourAndFiveAreAnsweredAndLogged) {
    const std::pair<const char*, const char*> cases[] = {
        {"\x01lp\n", "ERROR CmdPrintAnyWaitingJobs: Not implemented yet"},
        {"\x03lp\n", "ERROR CmdSendQueueStateShort: Not implemented yet"},
        {"\x04lp\n", "ERROR CmdSendQueueStateLong: Not implemented yet"},
        {"\x05lp root\n", "ERROR CmdRemoveJobs: Not implemented yet"},
    };
    for (const auto& [script, line] : cases) {
        const Outcome out = Run(script);
        EXPECT_EQ("00", out.acks) << line;
        ASSERT_FALSE(out.log.empty());
        EXPECT_EQ(line, out.log.front());
        EXPECT_TRUE(out.events.empty()) << line;
    }
}

TEST_F(LpdJob, SubcommandZeroBytesAreSkippedAndAnUnknownSubcommandGetsNoAnswer) {
    const Outcome out = RunSplit(ReceiveJob("lp") + std::string(3, '\0') + "\x09what\n" + DataSub(1, "dfA1h") + File("x"));
    EXPECT_EQ("00 00 00", out.acks);
    EXPECT_NE(std::find(out.log.begin(), out.log.end(), "ERROR ProcessSubCommands - Unknown verb: 9"), out.log.end());
    EXPECT_EQ("x", out.files.at("dfA1h.LPD"));
}

struct Refusal {
    const char* name;
    std::string script;
    const char* acks;
    const char* logLine;  // must be among the log lines
    bool ends = true;
};

TEST_F(LpdJob, EveryRefusalGetsOneNegativeAnswerEndsTheJobAndLeavesNoPartialFile) {
    m_lpd.SetMaxFileSize(10);
    const std::string start = ReceiveJob("lp");
    const std::string huge(TOrvLPDJob::kMaxLine + 1, 'x');
    const Refusal cases[] = {
        {"unknown command", "\x07lp\n", "FF", "ERROR ProcessCommands - Unknown verb: 7", false},
        {"abort subcommand", start + "\x01\n", "00 FF", "CmdRecvJobSubCmdAbortJob - Connection Closed by Client"},
        {"no space", start + "\x03" "5dfA1h\n", "00 FF", "ERROR CmdRecvJobSubCmdReceiveDataFile"},
        {"negative count", start + "\x03-5 dfA1h\n", "00 FF", "ERROR CmdRecvJobSubCmdReceiveDataFile"},
        {"count not a number", start + "\x02" "5x cfA1h\n", "00 FF", "ERROR CmdRecvJobSubCmdReceiveControlFile"},
        {"empty count", start + "\x02 cfA1h\n", "00 FF", "ERROR CmdRecvJobSubCmdReceiveControlFile"},
        {"wrong prefix", start + DataSub(1, "cfA1h"), "00 FF", "ERROR CmdRecvJobSubCmdReceiveDataFile - Name not allowed"},
        {"traversal", start + DataSub(1, "dfA/../../x"), "00 FF", "ERROR CmdRecvJobSubCmdReceiveDataFile - Name not allowed"},
        {"dots up", start + ControlSub(1, "cfA..\\..\\x"), "00 FF", "ERROR CmdRecvJobSubCmdReceiveControlFile - Name not allowed"},
        {"name too long", start + DataSub(1, "dfA" + std::string(253, 'a')), "00 FF",
         "ERROR CmdRecvJobSubCmdReceiveDataFile - Name not allowed"},
        {"file before the job", "\x04lp\n" + DataSub(1, "dfA1h"), "00 FF",
         "ERROR CmdRecvJobSubCmdReceiveDataFile - No queue: the job was not started"},
        {"data over the limit", start + DataSub(11, "dfA1h"), "00 FF",
         "ERROR CmdRecvJobSubCmdReceiveDataFile - Count[11] over the limit of 10 bytes"},
        {"control over 1 MiB", start + ControlSub((1u << 20) + 1, "cfA1h"), "00 FF",
         "ERROR CmdRecvJobSubCmdReceiveControlFile - Count[1048577] over the limit of 1048576 bytes"},
        {"count beyond 64 bits", start + DataSub(1, "dfA1h").replace(1, 1, "99999999999999999999"), "00 FF",
         "ERROR CmdRecvJobSubCmdReceiveDataFile"},
        {"command line too long", huge, "FF", "ERROR ProcessDataStream - Line longer than 8192 bytes"},
        {"control line too long", start + ControlSub(huge.size(), "cfA1h") + huge, "00 00 FF",
         "ERROR ProcessControlFileLines - Line longer than 8192 bytes"},
    };
    for (const auto& c : cases) {
        const Outcome out = Run(c.script);
        EXPECT_EQ(c.acks, out.acks) << c.name;
        EXPECT_TRUE(out.files.empty()) << c.name;
        if (*c.logLine) {
            EXPECT_NE(std::find(out.log.begin(), out.log.end(), c.logLine), out.log.end()) << c.name;
        }
        EXPECT_EQ(c.ends, out.ended) << c.name;
    }
    const Outcome unknown = Run("\x07lp\n" + DataSub(1, "dfA1h"));
    EXPECT_EQ("FF FF", unknown.acks) << "a file without a queue is refused after an unknown command";
}

TEST_F(LpdJob, HandlersAndQueuesRefuseJobs) {
    m_lpd.CreateQueue("OFF");
    m_lpd.Queues().Items(1).SetEnabled(false);
    Outcome out = Run(ReceiveJob("OFF"));
    EXPECT_EQ("FF", out.acks);
    EXPECT_EQ(std::vector<std::string>{}, out.events);
    EXPECT_NE(std::find(out.log.begin(), out.log.end(), "CmdReceivePrinterJob - Queue is not enabled"), out.log.end());

    m_cancelConnect = true;
    out = Run(kFullJob);
    EXPECT_EQ("FF", out.acks);
    EXPECT_EQ((std::vector<std::string>{"Connect @*", "Disconnect @*"}), out.events);
    EXPECT_NE(std::find(out.log.begin(), out.log.end(), "CmdReceivePrinterJob - Job Rejected by User"), out.log.end());
    m_cancelConnect = false;

    m_cancelStartControl = true;
    out = Run(kFullJob);
    EXPECT_EQ("00 00 FF", out.acks);
    EXPECT_TRUE(out.files.empty());
    m_cancelStartControl = false;

    m_cancelStartData = true;
    out = Run(kFullJob);
    EXPECT_EQ("00 00 00 00 FF", out.acks);
    EXPECT_EQ((std::map<std::string, std::string>{{"cfA001host.LPD", kControl}}), out.files);
    EXPECT_NE(std::find(out.log.begin(), out.log.end(), "ProcessDataFile - Connection Closed by User"), out.log.end());
}

TEST_F(LpdJob, ANameNoQueueTakesIsRefused) {
    TOrvLPD lpd;
    lpd.CreateQueue("LASER");
    std::string acks;
    TOrvLPDJob job(lpd, [&](std::uint8_t byte) {
        acks += static_cast<char>(byte);
        return true;
    });
    const std::string script = ReceiveJob("INK") + DataSub(1, "dfA1h");
    job.ProcessDataStream({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()});
    EXPECT_EQ("FF", Hex(acks));
    EXPECT_TRUE(job.Ended());
    EXPECT_EQ(nullptr, job.Queue());
}

TEST_F(LpdJob, TheDeleteRuleCoversEverySpooledFile) {
    struct Case {
        TOrvLPDDelete rule;
        bool unlinkLine;
        std::size_t filesLeft;
    };
    const Case cases[] = {{ldYes, false, 0}, {ldNo, true, 3}, {ldClient, false, 3}, {ldClient, true, 0}};
    for (const auto& c : cases) {
        if (m_lpd.Active()) m_lpd.SetActive(false);
        m_lpd.SetDeleteFileAfterPrint(c.rule);
        const std::string control = std::string("Hh\n") + (c.unlinkLine ? "UdfA1h\n" : "");
        const std::string script = ReceiveJob("lp") + DataSub(1, "dfA1h") + File("a") + DataSub(1, "dfA2h") + File("b") +
                                   ControlSub(control.size(), "cfA1h") + File(control);
        EXPECT_EQ(c.filesLeft, Run(script).files.size()) << c.rule << " " << c.unlinkLine;
    }
}

TEST_F(LpdJob, EbcdicDataIsSpooledAsTextThroughTheServersCodePage) {
    m_lpd.DefaultQueue().SetEbcdic(true);
    m_lpd.SetCodePage("37");
    // "HELLO", new line, "AB" in CP037.
    const std::string data = "\xC8\xC5\xD3\xD3\xD6\x15\xC1\xC2";
    const Outcome out = RunSplit(ReceiveJob("lp") + DataSub(data.size(), "dfA1h") + File(data));
    EXPECT_EQ("00 00 00", out.acks);
    EXPECT_EQ("HELLO\r\nAB", out.files.at("dfA1h.LPD"));
    EXPECT_EQ("DataFile @* " + data + " last", out.events.at(2)) << "handlers see the bytes as received";
}

TEST_F(LpdJob, AFailingSpoolWriteIsRefusedAndLeavesNoPartialFile) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    m_lpd.SetActive(true);  // the log files are open before the limit bites
    const Outcome out = Run(ReceiveJob("lp") + DataSub(8, "dfA1h") + File("12345678"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ("00 00 FF", out.acks);
    EXPECT_TRUE(out.files.empty());
}

TEST_F(LpdJob, ASpoolFolderThatIsGoneRefusesTheFile) {
    const std::string gone = Dir() + "/gone";
    std::filesystem::create_directory(gone);
    m_lpd.SetSpoolDir(gone);
    std::filesystem::remove(gone);
    const Outcome out = Run(ReceiveJob("lp") + DataSub(1, "dfA1h") + File("x"));
    EXPECT_EQ("00 FF", out.acks);
    EXPECT_NE(std::find_if(out.log.begin(), out.log.end(),
                           [](const std::string& line) { return line.rfind("Fail DataFile Assign, Line: 2476", 0) == 0; }),
              out.log.end());
}

TEST_F(LpdJob, AnEndControlFileHandlerErrorIsLoggedAndTheJobGoesOn) {
    m_lpd.SetActive(true);
    std::string acks;
    TOrvLPDJob job(m_lpd, [&](std::uint8_t byte) {
        acks += static_cast<char>(byte);
        return true;
    });
    m_lpd.OnEndControlFile = [](TOrvLPD&) { throw std::runtime_error("handler broke"); };
    m_lpd.OnStartDataFile = [](TOrvLPD&, bool&) { throw std::runtime_error("start broke"); };
    const std::string script = ReceiveJob("lp") + ControlSub(3, "cfA1h") + File("Hh\n") + DataSub(1, "dfA1h") + File("x");
    job.ProcessDataStream({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()});
    EXPECT_EQ(Hex(std::string(4, '\0')), Hex(acks));
    EXPECT_TRUE(job.Ended()) << "any other handler's error ends the job";
    job.JobTerminate();
    const auto log = LogLines(m_folder.Path());
    EXPECT_NE(std::find(log.begin(), log.end(), "Event Raised With Error: OnEndControlFile. Description: handler broke"), log.end());
    EXPECT_FALSE(std::filesystem::exists(Dir() + "/dfA1h.LPD"));
}

TEST_F(LpdJob, WithDebugOffNothingIsLogged) {
    m_lpd.SetDebug(false);
    const Outcome out = Run(kFullJob);
    EXPECT_EQ("00 00 00 00 00", out.acks);
    EXPECT_TRUE(out.log.empty());
}

}  // namespace
}  // namespace orv
