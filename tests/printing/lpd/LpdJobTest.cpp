/*
 * Feeds print jobs of the LPD protocol straight into a job object, without a network connection,
 * and compares answers, events, spool files, log lines and printed output. Small builders put the
 * scripts together, Run sends one to a fresh job and collects an Outcome, and RunSplit repeats it
 * with the bytes cut at each offset. Run removes the spool files and reads the log from where it
 * stood before, so one test can run many jobs on one server. The last part runs jobs in threads of
 * their own and checks that documents of one queue never overlap.
 */
#include "printing/lpd/OrvLPDJob.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <optional>

#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "printing/PrinterObjects.h"
#include "tests/printing/lpd/LpdTestSupport.h"
#include "tests/support/RecordingPrintDevice.h"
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
    // The answer bytes as hex with blanks between: 00 accepts and FF refuses, so "00 FF" is one
    // step accepted and the next refused.
    std::string acks;
    std::vector<std::string> events;
    // Spool file names with their contents, taken after the job ended and before Run deletes them.
    std::map<std::string, std::string> files;
    std::vector<std::string> log;
    // Read before Run terminates the job, so it tells whether the job ended by itself.
    bool ended = false;

    // Compares every member, so a field added here is at once part of the split comparison.
    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it in failure messages. Files show
// their size only, which keeps large jobs readable.
void PrintTo(const Outcome& out, std::ostream* os) {
    *os << "acks " << out.acks << (out.ended ? " ended" : "");
    for (const auto& e : out.events) *os << "\n  event " << e;
    for (const auto& [name, text] : out.files) *os << "\n  file " << name << " " << text.size();
    for (const auto& line : out.log) *os << "\n  log " << line;
}

// The log without the lines that tell one receive event each: there is one per block.
Outcome WithoutBlockLines(Outcome out) {
    // A file of 5 bytes sent byte by byte raises more receive events than one sent whole, so these
    // lines differ between runs that are otherwise equal.
    std::erase_if(out.log, [](const std::string& line) { return line.find("(BufferSize: ") != std::string::npos; });
    return out;
}

std::string ReceiveJob(const std::string& queue) { return "\x02" + queue + "\n"; }
// The count covers the file's bytes alone; the zero byte that File puts behind them is not
// counted.
std::string ControlSub(std::size_t count, const std::string& name) { return "\x02" + std::to_string(count) + " " + name + "\n"; }
std::string DataSub(std::size_t count, const std::string& name) { return "\x03" + std::to_string(count) + " " + name + "\n"; }
// A literal "\0" would add nothing, since the string ends at its first zero, so the end mark is
// made as a string of one character.
std::string File(const std::string& bytes) { return bytes + std::string(1, '\0'); }

// 6 + 10 + 12 = 28 bytes, the count that the expected log lines show.
const std::string kControl = "Hhost\nPjohn doe\nldfA001host\n";
// Built from kControl at start-up, which works because kControl is defined above it in the same
// source. Five steps want an answer: the job, two subcommands and two files.
const std::string kFullJob = ReceiveJob("lp") + ControlSub(kControl.size(), "cfA001host") + File(kControl) +
                             DataSub(5, "dfA001host") + File("hello");

class LpdJob : public ::testing::Test {
protected:
    void SetUp() override {
        Dispatcher::ClaimMainThread();
        // Every queue made from here on prints on a recording printer of its own.
        SetPrintDeviceFactory([] { return std::make_shared<test::RecordingPrintDevice>(); });
        // Port 0 lets the system pick a free port, so tests running at the same time do not
        // collide.
        m_lpd.SetPort(0);
        // Spool files and logs share one folder; SpoolFiles and LogLines pick out their own from
        // it.
        m_lpd.SetSpoolDir(Dir());
        m_lpd.SetDebugDir(Dir());
        m_lpd.SetDebug(true);
        m_lpd.SetEbcdic(false);
        // The default queue "*" takes names that no other queue has, such as the "lp" of most jobs
        // here. Without it such a job is refused.
        m_lpd.DefaultQueue();
    }
    void TearDown() override { SetPrintDeviceFactory({}); }
    std::string Dir() const { return m_folder.Path().string(); }
    static test::RecordingPrintDevice& Device(TOrvLPDQueue& queue) {
        // The cast to a reference throws if the queue prints on another kind of device, so a queue
        // made before the factory was set fails loudly.
        return dynamic_cast<test::RecordingPrintDevice&>(queue.Printer().PrinterObject());
    }

    // Feeds script in pieces cut at the offsets, then ends the job.
    Outcome Run(const std::string& script, std::vector<std::size_t> cuts = {}) {
        // Switched on here and not in SetUp, so a test can change settings first, or switch the
        // server off between runs and leave the restart to Run.
        if (!m_lpd.Active()) m_lpd.SetActive(true);
        // The log keeps growing over the runs of one test; lines from this index on belong to this
        // run.
        const std::size_t logBefore = LogLines(m_folder.Path()).size();
        Outcome out;
        LpdRecorder recorder(m_lpd);
        recorder.m_cancelConnect = m_cancelConnect;
        recorder.m_cancelStartData = m_cancelStartData;
        recorder.m_cancelStartControl = m_cancelStartControl;
        // Comes after the recorder has set its handlers, so a test's own handler replaces the
        // recorder's for that event and the rest go on recording.
        if (m_handlers) m_handlers();
        {
            std::string acks;
            // Stands in for the connection: it collects each answer byte, and true reports the
            // byte as sent.
            TOrvLPDJob job(m_lpd, [&](std::uint8_t byte) {
                acks.push_back(static_cast<char>(byte));
                return true;
            });
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(script.data());
            std::size_t from = 0;
            // The end of the script is the last cut. With 12 bytes and a cut at 5 the pieces are 0
            // to 5 and 5 to 12. Cuts must ascend, because cut - from is unsigned and would wrap.
            cuts.push_back(script.size());
            for (const auto cut : cuts) {
                job.ProcessDataStream({bytes + from, cut - from});
                from = cut;
            }
            out.ended = job.Ended();
            // Termination raises OnDisconnect and writes the last log lines, so it comes before
            // events and log are collected.
            job.JobTerminate();
            out.acks = Hex(acks);
        }
        out.events = recorder.events;
        out.files = SpoolFiles(m_folder.Path());
        const auto log = LogLines(m_folder.Path());
        for (std::size_t i = logBefore; i < log.size(); ++i) {
            if (log[i].find("SourcePos:") == std::string::npos) out.log.push_back(log[i]);
        }
        // The next run must start without spool files, or it would report those of this one. The
        // logs stay.
        for (const auto& [name, content] : out.files) std::filesystem::remove(m_folder.Path() / name);
        return out;
    }

    // Whole, byte by byte, and in two pieces at every offset: the same outcome each time.
    Outcome RunSplit(const std::string& script) {
        const Outcome whole = Run(script);
        const Outcome expected = WithoutBlockLines(whole);
        std::vector<std::size_t> everyByte;
        // Cuts at 1 to size - 1; Run adds the end itself, so each piece is exactly one byte.
        for (std::size_t i = 1; i < script.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(expected, WithoutBlockLines(Run(script, everyByte))) << "byte by byte";
        // Stops at the first failure, since a fault in the parser would otherwise be reported
        // again at nearly every offset.
        for (std::size_t cut = 1; cut < script.size() && !::testing::Test::HasFailure(); ++cut) {
            EXPECT_EQ(expected, WithoutBlockLines(Run(script, {cut}))) << "cut at " << cut;
        }
        return whole;
    }

    // Declared before the server and so destroyed after it: the folder is still there while the
    // server closes its files.
    TestFolder m_folder{"lpdjob"};
    TOrvLPD m_lpd;
    // Run copies these into each new recorder, so a change takes effect with the next run.
    bool m_cancelConnect = false, m_cancelStartData = false, m_cancelStartControl = false;
    std::function<void()> m_handlers;  // sets handlers of its own over the recorder's
};

TEST_F(LpdJob, ACompleteJobGetsFivePositiveAnswersTheEventsInOrderAndBothSpoolFiles) {
    const Outcome out = RunSplit(kFullJob);
    EXPECT_EQ("00 00 00 00 00", out.acks);
    // "@*" names the queue that serves the job, not the "lp" the client asked for. "last" marks
    // the block that completes a file.
    const std::vector<std::string> events = {
        "Connect @*",
        "StartControlFile @*",
        "ControlFile @* " + kControl + " last",
        "EndControlFile @*",
        "StartDataFile @*",
        "DataFile @* hello last",
        "EndDataFile @*",
        "PrintDocument @*",
        "Disconnect @*",
    };
    EXPECT_EQ(events, out.events);
    const std::map<std::string, std::string> files = {{"cfA001host.LPD", kControl}, {"dfA001host.LPD", "hello"}};
    EXPECT_EQ(files, out.files);
    const std::string path = Dir() + "/";
    // The user name loses its blank, from john doe to johndoe. The data file's positive answer
    // comes after the attempt to print, not when its last byte arrives. The numbers after "Line:"
    // are part of the message text.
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
        "Event Raised: OnPrintDocument (Cancel: False)",
        "Before DataFile Open for print, Line: 1496, FileName: " + path + "dfA001host.LPD",
        "Succesfully DataFile Open for Print, Line: 1496, FileName: " + path + "dfA001host.LPD",
        "ProcessDataStream - Successful End of Data File, Size: 5",
        "SendResponse - Response Status: Positive",
        "JobTerminate - ClientDisconnect",
        "Event Raised: OnDisconnect()",
    };
    // The script goes in as one block, so each file gives exactly one receive line, with its full
    // size.
    EXPECT_EQ(log, Run(kFullJob).log);
}

TEST_F(LpdJob, TheJobCarriesWhatTheControlFileSaid) {
    m_lpd.SetActive(true);
    TOrvLPDJob job(m_lpd, [](std::uint8_t) { return true; });
    // No data file follows, so the job is still waiting after the control file and its fields can
    // be read. The job is built here, because Run does not give access to it.
    const std::string control = "Cclass\nHhost\nJmy job\nLuser\nNsource.txt\nPjohn doe\nodfA1h\n";
    const std::string script = ReceiveJob("lp") + ControlSub(control.size(), "cfA1h") + File(control);
    job.ProcessDataStream({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()});
    EXPECT_EQ("class", job.BannerClass());
    EXPECT_EQ("host", job.HostName());
    // Banner and user names lose their blanks: "my job" becomes "myjob" and "john doe" becomes
    // "johndoe".
    EXPECT_EQ("myjob", job.BannerName());
    EXPECT_TRUE(job.CmdPrintBanner());
    EXPECT_EQ("source.txt", job.SourceFileName());
    EXPECT_EQ("johndoe", job.UserName());
    EXPECT_EQ(1, job.PrintMode());
    EXPECT_EQ("lp", job.QueueName());
    // A completed control file brings the job back to waiting for a subcommand, so a data file may
    // still come.
    EXPECT_EQ(lsWaitSubCommand, job.Status());
    EXPECT_EQ(control.size(), job.ControlFileReceived());
    EXPECT_EQ(Dir() + "/cfA1h.LPD", job.ControlFileName());
    ASSERT_NE(nullptr, job.Queue());
    EXPECT_EQ(0, job.Queue()->Jobs().IndexOf(&job));
    job.JobTerminate();
    // Termination takes the job off its queue's list, but the job still knows the queue.
    EXPECT_EQ(-1, job.Queue()->Jobs().IndexOf(&job));
    EXPECT_FALSE(job.IsConnected());
}

TEST_F(LpdJob, ADataFileBeforeTheControlFileAndUnservedLettersAreKept) {
    // T (84) and M (77) are letters the job does not serve. Each is logged by its character code,
    // and the control file is still accepted and stored unchanged.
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
    // Pjohn has no line end, so the line must be completed by the end of the file at 11 bytes. The
    // cuts of RunSplit also fall inside both names.
    const std::string control = "Hhost\nPjohn";
    const Outcome out = RunSplit(ReceiveJob("lp") + ControlSub(control.size(), "cfA1h") + File(control));
    EXPECT_EQ("00 00 00", out.acks);
    EXPECT_NE(std::find(out.log.begin(), out.log.end(), "CmdControlFileSubCmdUserIdentification: Name[john]"), out.log.end());
}

TEST_F(LpdJob, CommandsOneThreeFourAndFiveAreAnsweredAndLogged) {
    // Each of these commands gets one positive answer, puts its ERROR line first in the log and
    // raises no event.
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
    // The three answers are for the job, the data subcommand and its file. Neither the zero bytes
    // nor verb 9 adds one, and the job goes on after both.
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
    // An unknown first command is the one case that leaves the job open; the other refusals end
    // it.
    bool ends = true;
};

TEST_F(LpdJob, EveryRefusalGetsOneNegativeAnswerEndsTheJobAndLeavesNoPartialFile) {
    // The limit is for data files. The control file of 8193 bytes in the last case gets its
    // subcommand accepted all the same.
    m_lpd.SetMaxFileSize(10);
    const std::string start = ReceiveJob("lp");
    // One byte over the longest line and without a line end, so the refusal has to come from the
    // length and not from a finished line.
    const std::string huge(TOrvLPDJob::kMaxLine + 1, 'x');
    // Counts are refused at the subcommand, before a byte of the file is sent: 11 against the
    // limit of 10, and 1048577 against the 1048576 of control files. Literals such as "\x03"
    // "5dfA1h" are split because a hex escape takes in all the hex digits that follow it.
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
        // Holds for the refusals in the middle of a file too, where the spool file was already
        // begun.
        EXPECT_TRUE(out.files.empty()) << c.name;
        if (*c.logLine) {
            EXPECT_NE(std::find(out.log.begin(), out.log.end(), c.logLine), out.log.end()) << c.name;
        }
        EXPECT_EQ(c.ends, out.ended) << c.name;
    }
    // The job stays open after the unknown command, so the next line is read as well and gets a
    // refusal of its own.
    const Outcome unknown = Run("\x07lp\n" + DataSub(1, "dfA1h"));
    EXPECT_EQ("FF FF", unknown.acks) << "a file without a queue is refused after an unknown command";
}

TEST_F(LpdJob, HandlersAndQueuesRefuseJobs) {
    m_lpd.CreateQueue("OFF");
    // Index 0 is the default queue from SetUp, and OFF was added after it.
    m_lpd.Queues().Items(1).SetEnabled(false);
    Outcome out = Run(ReceiveJob("OFF"));
    EXPECT_EQ("FF", out.acks);
    // A disabled queue refuses before OnConnect, so no handler hears of the job. Cancelling in
    // OnConnect, below, still brings both Connect and Disconnect.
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
    // The job and the subcommand were accepted before the handler was asked; its cancel shows as
    // the third answer, and no control file remains.
    EXPECT_EQ("00 00 FF", out.acks);
    EXPECT_TRUE(out.files.empty());
    m_cancelStartControl = false;

    m_cancelStartData = true;
    out = Run(kFullJob);
    EXPECT_EQ("00 00 00 00 FF", out.acks);
    // The control file was complete and answered before the data file was cancelled, so it stays
    // in the spool folder.
    EXPECT_EQ((std::map<std::string, std::string>{{"cfA001host.LPD", kControl}}), out.files);
    EXPECT_NE(std::find(out.log.begin(), out.log.end(), "ProcessDataFile - Connection Closed by User"), out.log.end());
}

TEST_F(LpdJob, ANameNoQueueTakesIsRefused) {
    TOrvLPD lpd;
    // Without a default queue a name has to match, and INK is not LASER.
    lpd.CreateQueue("LASER");
    std::string acks;
    TOrvLPDJob job(lpd, [&](std::uint8_t byte) {
        acks += static_cast<char>(byte);
        return true;
    });
    const std::string script = ReceiveJob("INK") + DataSub(1, "dfA1h");
    job.ProcessDataStream({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()});
    // One answer for two lines: the refused job has ended, so the data subcommand after it is not
    // answered.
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
    // Each script stores three files, two data and one control. The U line names only dfA1h, yet
    // under ldClient it clears all three; ldNo keeps them in spite of it.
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
    // The queue has an EBCDIC setting of its own, set here although the server's was turned off in
    // SetUp. The code page comes from the server.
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
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process. The old limits are kept so they can be put back.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, which a process may raise again by itself. The 8 bytes of
    // the file do not fit into 4.
    small.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    m_lpd.SetActive(true);  // the log files are open before the limit bites
    const Outcome out = Run(ReceiveJob("lp") + DataSub(8, "dfA1h") + File("12345678"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The subcommand is accepted, as creating the file still works; the refusal comes with the
    // file's contents.
    EXPECT_EQ("00 00 FF", out.acks);
    EXPECT_TRUE(out.files.empty());
}

TEST_F(LpdJob, ASpoolFolderThatIsGoneRefusesTheFile) {
    const std::string gone = Dir() + "/gone";
    std::filesystem::create_directory(gone);
    m_lpd.SetSpoolDir(gone);
    // The folder goes after it was set, so the failure comes when the job creates its file. The
    // client is refused at the subcommand and not after sending the data.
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
    // The two handlers fail on purpose. The first error is logged and the control file still gets
    // its answer; the second ends the job.
    m_lpd.OnEndControlFile = [](TOrvLPD&) { throw std::runtime_error("handler broke"); };
    m_lpd.OnStartDataFile = [](TOrvLPD&, bool&) { throw std::runtime_error("start broke"); };
    const std::string script = ReceiveJob("lp") + ControlSub(3, "cfA1h") + File("Hh\n") + DataSub(1, "dfA1h") + File("x");
    job.ProcessDataStream({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()});
    // Job, control subcommand, control file and data subcommand make four answers. There is no
    // fifth, because OnStartDataFile raised before the data file was stored.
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


// ---- Printing ----

// One page's text without the y of each line.
std::vector<std::string> Text(const test::RecordingPrintDevice& device, int page = 1) {
    std::vector<std::string> lines;
    // A recorded line is its y, a colon and its text. The cut is at the first colon, so colons in
    // the text survive.
    for (const auto& line : device.PageLines(page)) lines.push_back(line.substr(line.find(':') + 1));
    return lines;
}

bool Logged(const Outcome& out, const std::string& line) {
    return std::find(out.log.begin(), out.log.end(), line) != out.log.end();
}

TEST_F(LpdJob, ACompleteJobToTheStarQueuePrintsTheFiveBytesInTextModeBeforeTheLastAnswer) {
    auto& device = Device(m_lpd.DefaultQueue());
    const Outcome out = Run(kFullJob);
    EXPECT_EQ("00 00 00 00 00", out.acks);
    // The title carries the name the client asked for, "lp", although the "*" queue prints the
    // job. raw=0 is text mode.
    EXPECT_EQ((std::vector<std::string>{"begin LPD Document for Queue lp raw=0 file=", "end"}), device.Events());
    EXPECT_EQ((std::vector<std::string>{"hello"}), Text(device));
    const auto printed = std::find(out.log.begin(), out.log.end(), "Event Raised: OnPrintDocument (Cancel: False)");
    const auto lastAnswer = std::find(out.log.rbegin(), out.log.rend(), "SendResponse - Response Status: Positive");
    ASSERT_NE(out.log.end(), printed);
    // The left side is an index from the front; rend() minus a reverse iterator is the index plus
    // one. In the log of this job the print event is at 26 and the last answer at 30, so 26 < 31.
    EXPECT_LT(printed - out.log.begin(), out.log.rend() - lastAnswer) << "printed before the data file's answer";
}

TEST_F(LpdJob, TheBannerFollowsTheQueueAndTheHandlersCancel) {
    struct Case {
        const char* name;
        bool lLine;
        bool queueBanner;
        std::optional<bool> handlerSets;  // none: the handler leaves Cancel as it came
        bool cancelSeen;
        bool banner;
    };
    // Cancel arrives as the opposite of the queue's setting, and the handler has the last word in
    // both directions. Without an L line there is no banner to ask about.
    const Case cases[] = {
        {"queue refuses", true, false, std::nullopt, true, false},
        {"handler clears Cancel", true, false, false, true, true},
        {"queue allows", true, true, std::nullopt, false, true},
        {"handler sets Cancel", true, true, true, false, false},
        {"no L line", false, true, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        if (m_lpd.Active()) m_lpd.SetActive(false);
        m_lpd.DefaultQueue().SetPrintBanner(c.queueBanner);
        std::vector<bool> seen;
        // The assignment is wrapped in a function because Run makes a new recorder each time,
        // which would replace a handler set here directly.
        m_handlers = [&] {
            m_lpd.OnPrintBanner = [&](TOrvLPD&, bool& cancel) {
                seen.push_back(cancel);
                if (c.handlerSets) cancel = *c.handlerSets;
            };
        };
        auto& device = Device(m_lpd.DefaultQueue());
        // The device lives as long as the queue and keeps the events of earlier cases, so this
        // case's events start at this index.
        const std::size_t before = device.Events().size();
        const std::string control = std::string("Hhost\nPjohn\n") + (c.lLine ? "Ljohn\n" : "") + "ldfA1h\n";
        const Outcome out = Run(ReceiveJob("lp") + ControlSub(control.size(), "cfA1h") + File(control) +
                                DataSub(5, "dfA1h") + File("hello"));
        EXPECT_EQ("00 00 00 00 00", out.acks) << c.name;
        // An empty list means the handler was not called at all, which is what a control file
        // without an L line must give.
        EXPECT_EQ(c.lLine ? std::vector<bool>{c.cancelSeen} : std::vector<bool>{}, seen) << c.name;
        std::vector<std::string> jobs;
        for (std::size_t i = before; i < device.Events().size(); ++i) jobs.push_back(device.Events()[i]);
        std::vector<std::string> expected;
        if (c.banner) expected = {"begin LPD Banner raw=0 file=", "end"};
        expected.insert(expected.end(), {"begin LPD Document for Queue lp raw=0 file=", "end"});
        EXPECT_EQ(expected, jobs) << c.name;
        EXPECT_EQ(c.lLine && !c.banner, Logged(out, "DefaultPrintBanner - Print Banner canceled by user")) << c.name;
    }
}

TEST_F(LpdJob, TheBannerPageIsLargerAndBoldAndTheFontComesBack) {
    m_lpd.DefaultQueue().SetPrintBanner(true);
    auto& printer = m_lpd.DefaultQueue().Printer();
    // A copy, taken before the job, since the banner changes the font of this same printer.
    const PrintFont font = printer.Font();
    auto& device = Device(m_lpd.DefaultQueue());
    const std::string control = "Hhost\nPjohn\nLjohn\nldfA1h\n";
    Run(ReceiveJob("lp") + ControlSub(control.size(), "cfA1h") + File(control) + DataSub(5, "dfA1h") + File("hello"));
    // Blanks are not drawn: each line is its characters in the order drawn, and each run of
    // one font is the font it was drawn in.
    std::map<int, std::string> bannerLines;
    // Takes the characters that are not bold. The bold ones go into bannerLines by their y, and
    // the map's order gives the lines from top to bottom.
    std::string document;
    std::vector<std::pair<int, bool>> fonts;
    for (const auto& d : device.Draws()) {
        (d.bold ? bannerLines[d.y] : document) += d.ch;
        // Adds an entry only when size or weight changes, so a banner in two sizes and the
        // document give three entries however many characters they have.
        if (fonts.empty() || fonts.back() != std::pair{d.size, d.bold}) fonts.emplace_back(d.size, d.bold);
    }
    std::vector<std::string> banner;
    for (const auto& [y, line] : bannerLines) banner.push_back(line);
    const std::vector<std::string> expected = {"Queue:lp", "File:" + Dir() + "/dfA1h.LPD", "Size:5bytes.", "Host:host",
                                               "Foruser:john"};
    EXPECT_EQ(expected, banner);
    EXPECT_EQ("hello", document);
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{font.Size + 2, true}, {font.Size + 4, true}, {font.Size, false}}), fonts)
        << "the document has the first font again";
    EXPECT_EQ(font.Size, printer.Font().Size);
    EXPECT_FALSE(printer.Font().Bold);
    EXPECT_EQ((std::vector<std::string>{"begin LPD Banner raw=0 file=", "end", "begin LPD Document for Queue lp raw=0 file=", "end"}),
              device.Events());
}

TEST_F(LpdJob, TheBannerFontComesBackWhenWritingFails) {
    m_lpd.DefaultQueue().SetPrintBanner(true);
    auto& printer = m_lpd.DefaultQueue().Printer();
    const PrintFont font = printer.Font();
    // The banner fails at its very end, when the larger bold font is already set, so restoring the
    // font cannot depend on success.
    Device(m_lpd.DefaultQueue()).SetFailEndJob(true);
    const std::string control = "Hhost\nLjohn\nldfA1h\n";
    const Outcome out = Run(ReceiveJob("lp") + ControlSub(control.size(), "cfA1h") + File(control) + DataSub(2, "dfA1h") + File("hi"));
    // Answers tell the client whether its files arrived. A failed print goes to the log and not
    // into an answer.
    EXPECT_EQ("00 00 00 00 00", out.acks) << "the files were stored whole";
    EXPECT_EQ(font.Size, printer.Font().Size);
    EXPECT_FALSE(printer.Font().Bold);
    EXPECT_TRUE(Logged(out, "DefaultPrintBanner - Print failed, FileName: " + Dir() + "/dfA1h.LPD - Er: " + kPrinterWriteError));
}

TEST_F(LpdJob, CancelInOnPrintDocumentPrintsNothingAndTheJobGoesOn) {
    struct Case {
        const char* name;
        bool queuePrints;
        std::optional<bool> handlerSets;
        bool cancelSeen;
        bool printed;
    };
    const Case cases[] = {
        {"handler cancels", true, true, false, false},
        {"queue does not print", false, std::nullopt, true, false},
        {"handler prints anyway", false, false, true, true},
    };
    for (const auto& c : cases) {
        if (m_lpd.Active()) m_lpd.SetActive(false);
        m_lpd.DefaultQueue().SetPrintDocument(c.queuePrints);
        std::vector<bool> seen;
        m_handlers = [&] {
            m_lpd.OnPrintDocument = [&](TOrvLPD& sender, bool& cancel) {
                seen.push_back(cancel);
                // The flag is already set when the handler is called, whatever the handler then
                // decides.
                EXPECT_TRUE(sender.CurrentQueue()->CurrentJob()->HasBeenPrinted());
                if (c.handlerSets) cancel = *c.handlerSets;
            };
        };
        auto& device = Device(m_lpd.DefaultQueue());
        const std::size_t before = device.Events().size();
        const Outcome out = Run(kFullJob);
        EXPECT_EQ("00 00 00 00 00", out.acks) << c.name;
        EXPECT_EQ(std::vector<bool>{c.cancelSeen}, seen) << c.name;
        // A printed document adds two events, its begin and its end; a cancelled one adds none.
        EXPECT_EQ(c.printed ? before + 2 : before, device.Events().size()) << c.name;
        EXPECT_EQ(!c.printed, Logged(out, "DefaultPrintDataFile - Default Print Method canceled by user")) << c.name;
    }
}

TEST_F(LpdJob, HasBeenPrintedSetByAHandlerSuppressesPrinting) {
    m_handlers = [&] {
        // OnEndDataFile comes before the print step, so a handler that has dealt with the file
        // itself can mark it as printed and no document is begun.
        m_lpd.OnEndDataFile = [](TOrvLPD& sender) { sender.CurrentQueue()->CurrentJob()->SetHasBeenPrinted(true); };
    };
    const Outcome out = Run(kFullJob);
    EXPECT_EQ("00 00 00 00 00", out.acks);
    EXPECT_TRUE(Device(m_lpd.DefaultQueue()).Events().empty());
}

TEST_F(LpdJob, TheDeleteRuleMeetsPrinting) {
    struct Case {
        const char* name;
        TOrvLPDDelete rule;
        bool unlinkLine;
        bool cancelPrint;
        bool failPrint;
        std::size_t filesLeft;
    };
    // A cancelled print still lets the rule delete, but a failed one keeps both the control and
    // the data file, even under ldYes or with a U line.
    const Case cases[] = {
        {"ldYes after a cancelled print", ldYes, false, true, false, 0},
        {"ldClient with U", ldClient, true, false, false, 0},
        {"ldClient without U", ldClient, false, false, false, 2},
        {"ldYes and a failed print", ldYes, false, false, true, 2},
        {"ldClient with U and a failed print", ldClient, true, false, true, 2},
    };
    for (const auto& c : cases) {
        if (m_lpd.Active()) m_lpd.SetActive(false);
        m_lpd.SetDeleteFileAfterPrint(c.rule);
        // Set in every case, also to false, because the same device serves all of them.
        Device(m_lpd.DefaultQueue()).SetFailEndJob(c.failPrint);
        m_handlers = [&] { m_lpd.OnPrintDocument = [&](TOrvLPD&, bool& cancel) { cancel = c.cancelPrint; }; };
        const std::string control = std::string("Hh\nldfA1h\n") + (c.unlinkLine ? "UdfA1h\n" : "");
        const Outcome out = Run(ReceiveJob("lp") + ControlSub(control.size(), "cfA1h") + File(control) +
                                DataSub(1, "dfA1h") + File("a"));
        EXPECT_EQ("00 00 00 00 00", out.acks) << c.name;
        EXPECT_EQ(c.filesLeft, out.files.size()) << c.name;
        EXPECT_EQ(c.failPrint, Logged(out, "DefaultPrintDataFile - Print failed, FileName: " + Dir() +
                                               "/dfA1h.LPD - Er: " + kPrinterWriteError))
            << c.name;
    }
}

TEST_F(LpdJob, ADataFileThatCannotBeOpenedPrintsNothing) {
    m_lpd.SetDeleteFileAfterPrint(ldYes);
    m_handlers = [&] {
        m_lpd.OnEndControlFile = [](TOrvLPD& sender) {
            // The data file is already stored here and printing comes after this event, so the
            // file disappears just before it is opened.
            std::filesystem::remove(sender.CurrentQueue()->CurrentJob()->DataFileName());
        };
    };
    const std::string control = "Hh\nldfA1h\n";
    const Outcome out = Run(ReceiveJob("lp") + DataSub(1, "dfA1h") + File("a") + ControlSub(control.size(), "cfA1h") +
                            File(control));
    EXPECT_EQ("00 00 00 00 00", out.acks);
    EXPECT_TRUE(Device(m_lpd.DefaultQueue()).Events().empty()) << "no empty document";
    EXPECT_TRUE(Logged(out, "Fail DataFile Open For Print, Line: 1496, FileName: " + Dir() +
                                "/dfA1h.LPD - Er: No such file or directory"));
    EXPECT_EQ(1u, out.files.size()) << "the control file stays: the job did not print";
}

TEST_F(LpdJob, DataBeforeControlPrintsWhenTheControlFileCompletesAndASecondDataFileIsOnlyStored) {
    m_lpd.SetDeleteFileAfterPrint(ldNo);
    auto& device = Device(m_lpd.DefaultQueue());
    const std::string control = "Hh\nldfA1h\n";
    const Outcome out = Run(ReceiveJob("lp") + DataSub(5, "dfA1h") + File("first") + ControlSub(control.size(), "cfA1h") +
                            File(control) + DataSub(6, "dfA2h") + File("second"));
    // One answer for the job and two for each of the three files.
    EXPECT_EQ("00 00 00 00 00 00 00", out.acks);
    EXPECT_EQ((std::vector<std::string>{"begin LPD Document for Queue lp raw=0 file=", "end"}), device.Events());
    EXPECT_EQ((std::vector<std::string>{"first"}), Text(device));
    EXPECT_EQ("second", out.files.at("dfA2h.LPD"));
    const auto print = std::find(out.events.begin(), out.events.end(), "PrintDocument @*");
    ASSERT_NE(out.events.end(), print);
    // OnPrintDocument directly follows OnEndControlFile: the data file that came first had to wait
    // for the control file that says how to print it.
    EXPECT_EQ("EndControlFile @*", *(print - 1)) << "printed once the control file completed";
}

TEST_F(LpdJob, APostScriptJobGoesToThePrinterByteForByte) {
    auto& device = Device(m_lpd.DefaultQueue());
    device.SetPostScript(true);
    // 5 + 20000 + 5 + 9 = 20019 bytes, which makes two pieces of 8192 and one of 3635. The length
    // 5 is given because the middle part begins with a zero byte.
    std::string data = "%!PS\n" + std::string(20000, 'x') + std::string("\0\x01\xFF\r\n", 5) + "showpage\n";
    // The o line asks for PostScript printing, and the device was told above that it supports it;
    // the job is then sent raw.
    const std::string control = "Hh\nodfA1h\n";
    const Outcome out = Run(ReceiveJob("lp") + ControlSub(control.size(), "cfA1h") + File(control) +
                            DataSub(data.size(), "dfA1h") + File(data));
    EXPECT_EQ("00 00 00 00 00", out.acks);
    ASSERT_EQ(5u, device.Events().size()) << "begin, three pieces of at most 8192 bytes, end";
    EXPECT_EQ("begin LPD Document for Queue lp raw=1 file=", device.Events()[0]);
    std::string raw;
    // Leaves out the first and last event, begin and end, and cuts the four characters that stand
    // before the bytes of each piece.
    for (std::size_t i = 1; i + 1 < device.Events().size(); ++i) raw += device.Events()[i].substr(4);
    // Compared with == inside EXPECT_TRUE, so a failure prints the size and not 20000 bytes twice.
    EXPECT_TRUE(data == raw) << raw.size() << " bytes printed";
}


// ---- The queue lock ----

// Begin and end of every document of every queue, in one sequence ("begin a", "end a", with
// the requested queue name); the document of the gated name waits at its beginning until the
// gate opens.
struct PrintSequence {
    // Guards steps, which several job threads add to. The gated name is set before the threads
    // start and only read afterwards.
    std::mutex lock;
    std::vector<std::string> steps;
    std::string gated;
    // Manual events stay set, so a thread that begins to wait after Set goes straight through.
    Event reached{ResetMode::Manual};
    Event gate{ResetMode::Manual};

    void Add(const std::string& step) {
        std::scoped_lock guard(lock);
        steps.push_back(step);
    }
    std::vector<std::string> Steps() {
        // The copy is made while the lock is held, so the caller can compare it while jobs go on
        // printing.
        std::scoped_lock guard(lock);
        return steps;
    }
};

// A recording device that also reports to the shared sequence. Each queue's printer has a device
// of its own, so their order can be seen only in the sequence; calls other than BeginJob and
// EndJob are passed on unchanged.
class GatedPrintDevice final : public PrintDevice {
public:
    explicit GatedPrintDevice(PrintSequence& sequence) : m_sequence(sequence) {}
    std::vector<std::string> Printers() override { return m_inner.Printers(); }
    std::string SelectedPrinter() override { return m_inner.SelectedPrinter(); }
    bool SelectPrinter(const std::string& name) override { return m_inner.SelectPrinter(name); }
    std::vector<std::uint8_t> DeviceMode() override { return m_inner.DeviceMode(); }
    void SetDeviceMode(std::span<const std::uint8_t> block) override { m_inner.SetDeviceMode(block); }
    int Orientation() override { return m_inner.Orientation(); }
    void SetOrientation(int orientation) override { m_inner.SetOrientation(orientation); }
    int PageWidth() override { return m_inner.PageWidth(); }
    int PageHeight() override { return m_inner.PageHeight(); }
    int DpiX() override { return m_inner.DpiX(); }
    int DpiY() override { return m_inner.DpiY(); }
    void SetFont(const PrintFont& font) override { m_inner.SetFont(font); }
    TextExtent MeasureText(std::string_view text) override { return m_inner.MeasureText(text); }
    TextExtent Metrics() override { return m_inner.Metrics(); }
    void BeginJob(const PrintJob& job) override {
        // The last word of the title: "LPD Document for Queue a" gives "a". For a title without a
        // blank, npos + 1 is 0 and the whole title is taken.
        const std::string name = job.Title.substr(job.Title.rfind(' ') + 1);
        // Added before the wait, so the test sees a document that has begun and is held at the
        // gate.
        m_sequence.Add("begin " + name);
        if (name == m_sequence.gated) {
            m_sequence.reached.Set();
            // The wait is limited, so a test that never opens the gate fails instead of hanging.
            m_sequence.gate.Wait(10000);
        }
        m_inner.BeginJob(job);
    }
    void NewPage() override { m_inner.NewPage(); }
    void EndJob() override {
        // The inner device ends first, so "end" appears only once the document is really closed.
        // EndJob gets no job, so the title is read from the last one.
        m_inner.EndJob();
        const std::string& title = m_inner.LastJob().Title;
        m_sequence.Add("end " + title.substr(title.rfind(' ') + 1));
    }
    void AbortJob() override { m_inner.AbortJob(); }
    bool Printing() override { return m_inner.Printing(); }
    void DrawChar(int x, int y, std::uint8_t ch) override { m_inner.DrawChar(x, y, ch); }
    bool SupportsPostScript() override { return m_inner.SupportsPostScript(); }
    bool WriteRaw(std::span<const std::uint8_t> bytes) override { return m_inner.WriteRaw(bytes); }

private:
    PrintSequence& m_sequence;
    test::RecordingPrintDevice m_inner;
};

// Jobs fed from threads of their own, as the listener runs them; the test thread serves
// their events.
class LpdQueueLock : public ::testing::Test {
protected:
    void SetUp() override {
        // This thread takes the part of the main thread: ServeUntil handles the events here that
        // the job threads raise.
        Dispatcher::ClaimMainThread();
        SetPrintDeviceFactory([this] { return std::make_shared<GatedPrintDevice>(m_sequence); });
        m_lpd.SetSpoolDir(m_folder.Path().string());
        m_lpd.SetEbcdic(false);
        m_lpd.SetDeleteFileAfterPrint(ldYes);
        m_lpd.DefaultQueue();
        // Both handlers note the name the client asked for, which tells two jobs apart even when
        // the same queue serves them.
        m_lpd.OnEndDataFile = [this](TOrvLPD& sender) {
            m_endedData.push_back(sender.CurrentQueue()->CurrentJob()->QueueName());
        };
        m_lpd.OnPrintDocument = [this](TOrvLPD& sender, bool&) {
            m_printing.push_back(sender.CurrentQueue()->CurrentJob()->QueueName());
        };
    }
    void TearDown() override {
        // Opens the gate first, for a test that stopped early may have left a thread waiting there
        // and join would wait along with it. The threads must be done before the server and the
        // sequence they use are destroyed.
        m_sequence.gate.Set();
        for (auto& thread : m_threads) thread.join();
        SetPrintDeviceFactory({});
    }

    // Runs one whole job for queue name in a thread of its own once start is set.
    void StartJob(const std::string& name, Event* start = nullptr) {
        // The name is copied into the thread, which outlives this call. The start event is used by
        // pointer and must live as long as the thread; the tests pass one of the fixture.
        m_threads.emplace_back([this, name, start] {
            if (start) start->Wait(10000);
            const std::string control = "Hh\nldfA" + name + "\n";
            const std::string script = ReceiveJob(name) + ControlSub(control.size(), "cfA" + name) + File(control) +
                                       DataSub(4, "dfA" + name) + File("text");
            TOrvLPDJob job(m_lpd, [](std::uint8_t) { return true; });
            job.ProcessDataStream({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()});
            job.JobTerminate();
            // Counted after JobTerminate, so m_done == 2 means both jobs have printed and left
            // their queues.
            ++m_done;
        });
    }
    // Serves events until done says so or limit passes.
    bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The job threads need this thread to serve their events, so a test has to wait through
        // this loop; a plain sleep would leave them standing.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Dispatcher::ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so a condition that came true in the last round still counts after the
        // time is up.
        return done();
    }
    bool Has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    TestFolder m_folder{"lpdlock"};
    PrintSequence m_sequence;
    TOrvLPD m_lpd;
    std::vector<std::thread> m_threads;
    // Written by the job threads and read by the test thread, hence atomic.
    std::atomic<int> m_done{0};
    std::vector<std::string> m_endedData, m_printing;  // main thread only
};

TEST_F(LpdQueueLock, TwoJobsOfOneQueuePrintOneAfterTheOther) {
    m_sequence.gated = "a";
    StartJob("a");
    // Job b starts once a is inside BeginJob and holds the queue, so the order of the two is
    // certain.
    StartJob("b", &m_sequence.reached);
    ASSERT_TRUE(ServeUntil([&] { return Has(m_endedData, "b"); }));
    // b is stored whole; its document waits for the queue while a's is open.
    ServeUntil([] { return false; }, std::chrono::milliseconds(300));
    // Even OnPrintDocument is not raised for b yet: the queue is waited for before the handler is
    // asked.
    EXPECT_FALSE(Has(m_printing, "b"));
    EXPECT_EQ(std::vector<std::string>{"begin a"}, m_sequence.Steps());
    m_sequence.gate.Set();
    ASSERT_TRUE(ServeUntil([&] { return m_done == 2; }));
    EXPECT_EQ((std::vector<std::string>{"begin a", "end a", "begin b", "end b"}), m_sequence.Steps());
}

TEST_F(LpdQueueLock, JobsOfTwoQueuesPrintAtOnce) {
    // With a queue of its own b has its own printer and lock, while a has no queue of that name
    // and goes to "*".
    m_lpd.CreateQueue("b");
    m_sequence.gated = "a";  // goes to "*"
    StartJob("a");
    StartJob("b", &m_sequence.reached);
    // While a is held at the gate only b can finish, so a count of one has to be b. With one lock
    // for all queues it would stay at zero until the limit.
    ASSERT_TRUE(ServeUntil([&] { return m_done == 1; })) << "b prints while a's document is open";
    EXPECT_EQ((std::vector<std::string>{"begin a", "begin b", "end b"}), m_sequence.Steps());
    m_sequence.gate.Set();
    ASSERT_TRUE(ServeUntil([&] { return m_done == 2; }));
    EXPECT_EQ("end a", m_sequence.Steps().back());
}

}  // namespace
}  // namespace orv
