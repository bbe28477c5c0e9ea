// Whole transfers between a 3270 session and the demo host: PUT stores the host records the
// test expects, GET brings back the PC bytes the test expects, byte for byte; and the ends
// of transfers the host never takes.
#include "automation/transfer/DftTables.h"
#include "automation/transfer/OrvIndFile.h"
#include "engine/base/OrvExceptions.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/MainThreadTest.h"
#include "tests/support/ChildProcess.h"
#include "tests/automation/transfer/DemoTransferHost.h"
#include "tests/support/FakeHost.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using ByteString = std::string;
using Records = std::vector<ByteString>;

using test::kBoundMs;

// The bytes are read in binary mode, so line ends stay as they are. A file that cannot be opened
// reads as an empty string.
ByteString ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Opening truncates, so put.dat holds only the data of the current case. The temporary stream
// closes at the end of the statement, which puts the data in the file before a transfer reads it.
void WriteFile(const fs::path& path, const ByteString& data) { std::ofstream(path, std::ios::binary) << data; }

ByteString ToEbcdicStd(ByteString text) {
    // The cast keeps bytes such as 0xE9 from becoming a negative index where char is signed.
    for (auto& c : text) c = static_cast<char>(AsciiToEbcdicStd[static_cast<std::uint8_t>(c)]);
    return text;
}

// What the host makes of a PUT: ASCII lines split at CR LF and translated, F records padded
// with EBCDIC blanks; binary data in pieces of lrecl.
Records HostRecords(const ByteString& data, bool ascii, bool crlf, char recfm, std::size_t lrecl) {
    std::vector<ByteString> lines;
    if (crlf) {
        for (std::size_t at = 0; at < data.size();) {
            // A line without a final CR LF still counts as a record, while a CR LF at the very end
            // starts no further one. "a\r\n\r\nb\r\n" gives "a", an empty record and "b"; empty
            // data gives none.
            const auto end = data.find("\r\n", at);
            lines.push_back(data.substr(at, end == ByteString::npos ? ByteString::npos : end - at));
            at = end == ByteString::npos ? data.size() : end + 2;
        }
    } else {
        // The last piece keeps its own length and is not filled up.
        for (std::size_t at = 0; at < data.size(); at += lrecl) lines.push_back(data.substr(at, lrecl));
    }
    Records records;
    for (auto line : lines) {
        // Translation comes before padding because the fill byte 0x40 is already EBCDIC; the other
        // way round the padding would be translated as if it were ASCII.
        if (ascii) line = ToEbcdicStd(line);
        // The resize would also cut a line longer than lrecl. The RECFM F case uses 40 while its
        // longest line has 34 characters, so there it only pads.
        if (recfm == 'F' && ascii) line.resize(lrecl, '\x40');
        records.push_back(line);
    }
    return records;
}

struct TransferCase {
    const char* name;
    THostKind host;
    ByteString data;  // the PC file, which the GET must bring back unchanged
    std::function<void(TOrvIndFile&)> set;
    // A function and not a value, because one case reads the component's translation table, and
    // the expectation is built only after the Send.
    std::function<Records()> records;
};

// Binary, no CR LF, RECFM U with the largest record: the bytes pass unchanged either way.
void BinaryUndefined(TOrvIndFile& file) {
    file.SetBinary(true);
    file.SetCrLf(false);
    file.SetRecfm(rfUndefined);
    file.SetLRecl(32760);
}

ByteString RandomBytes(std::size_t size) {
    // The seed is fixed, so repeated calls give the same bytes. The 1 MB case relies on it: one
    // call makes the file, another the expected records.
    std::mt19937 random(30);
    ByteString data(size, '\0');
    for (auto& c : data) c = static_cast<char>(random() & 0xFF);
    return data;
}

// Each test runs against a host that moves files with structured fields (DFT) and against
// one that paints them on the screen (CUT).
class IndFileDemoHostTest : public MainThreadTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        // A fatal failure inside a helper ends the helper alone; this macro ends SetUp as well,
        // before a component is built on a session that did not sign on.
        ASSERT_NO_FATAL_FAILURE(SignOnToDemoHost(m_folder.Path(), GetParam(), m_host, m_session, kBoundMs));
        m_file = std::make_unique<TOrvIndFile>();
        m_file->SetShowEditor(false);
        m_file->SetShowDialog(false);
        m_file->SetOrvCom(m_session.get());
    }

    void TearDown() override {
        // The component holds a plain pointer to the session, so it has to go first.
        m_file.reset();
        // TearDown also runs after a failed SetUp, when there may be no session yet.
        if (m_session) {
            m_session->Disconnect();
            m_session->WaitForDisconnect(kBoundMs);
            m_session.reset();
        }
        MainThreadTest::TearDown();
    }

    fs::path Local(const std::string& name) const { return m_folder.Path() / name; }
    fs::path HostFile(const std::string& name) const { return m_folder.Path() / "host" / name; }
    // Counts the direct entries of the folder, the host folder as one, so a temporary file left
    // beside the local files changes the number.
    long LocalEntries() const { return std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator()); }

    // Declared first and so destroyed last, after the host and the session that work inside it.
    TestFolder m_folder{"indfile"};
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<TOrv3270E> m_session;
    std::unique_ptr<TOrvIndFile> m_file;
};

TEST_P(IndFileDemoHostTest, PutAndGetByteForByte) {
    // The empty third line has to arrive as a record of its own and come back as an empty line.
    const ByteString text = "First line\r\nSecond line, longer than the first\r\n\r\nLast\r\n";
    const ByteString accented = "Caf\xE9 cr\xE8me\r\nna\xEFve\r\n";
    const TransferCase cases[] = {
        {"text, VM, RECFM V", hVM, text,
         [](TOrvIndFile& f) { f.SetRecfm(rfVariable); },
         [&] { return HostRecords(text, true, true, 'V', 80); }},
        {"text, TSO, RECFM F", hTSO, text,
         [](TOrvIndFile& f) { f.SetLRecl(40); },
         [&] { return HostRecords(text, true, true, 'F', 40); }},
        {"binary with 0xFF and a final 0x1A, CICS", hCics, ByteString("\x00\xFF\xFF\x01\r\n\x1A", 7),
         [](TOrvIndFile& f) {
             f.SetBinary(true);
             // CR LF stays on after SetBinary. The CR LF within these seven bytes is data, and the
             // host must store one record, not split it there.
             f.SetCrLf(false);
         },
         [] { return Records{ByteString("\x00\xFF\xFF\x01\r\n\x1A", 7)}; }},
        {"accented text, remapped", hVM, accented,
         [](TOrvIndFile& f) {
             f.SetRemapCharset(true);
             f.SetRecfm(rfVariable);
         },
         // The host holds the characters of the session's code page; screen frames carry the
         // bytes as they are, so there is nothing to re-map.
         [&] {
             if (std::string(GetParam()) == "cut") return HostRecords(accented, true, true, 'V', 80);
             Records records = {"Caf\xE9 cr\xE8me", "na\xEFve"};
             for (auto& record : records) {
                 for (auto& c : record) c = static_cast<char>(m_file->DisplayToEbcdic()[static_cast<std::uint8_t>(c)]);
             }
             return records;
         }},
        {"accented text, not remapped", hVM, accented,
         [](TOrvIndFile& f) { f.SetRecfm(rfVariable); },
         [&] { return HostRecords(accented, true, true, 'V', 80); }},
        {"empty file", hTSO, ByteString(), [](TOrvIndFile&) {}, [] { return Records{}; }},
        {"1 MB binary", hTSO, RandomBytes(1 << 20), BinaryUndefined,
         [] {
             // 32 full records take 1,048,320 of the 1,048,576 bytes, so a 33rd record holds the
             // last 256.
             const ByteString data = RandomBytes(1 << 20);
             Records records;
             for (std::size_t at = 0; at < data.size(); at += 32760) records.push_back(data.substr(at, 32760));
             return records;
         }},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A host name of its own keeps a case from passing on records that an earlier one stored.
        const std::string hostName = "CASE" + std::to_string(++number);
        WriteFile(Local("put.dat"), c.data);
        TOrvIndFile& file = *m_file;
        file.SetHostKind(c.host);
        // One component serves all the cases, so the settings they change are put back first.
        // Setting ASCII also clears the Binary flag a case before may have left on.
        file.SetAscii(true);
        file.SetCrLf(true);
        file.SetRemapCharset(false);
        file.SetRecfm(rfFixed);
        file.SetLRecl(80);
        // Comes after the common settings, which would otherwise overwrite what the case asks for.
        c.set(file);
        file.SetHostFileName(hostName);
        file.SetLocalFilename(Local("put.dat").string());
        ASSERT_NO_THROW(file.Send());
        EXPECT_EQ(stCompleted, file.FtState());
        // The count is of PC bytes, not of what the host stores: the text with RECFM F is 56 bytes
        // here but four records of 40, or 160 bytes, over there.
        EXPECT_EQ(static_cast<std::int64_t>(c.data.size()), file.Bytes());
        // Mode 0 is the transfer by screen frames, 1 the one by structured fields; this proves
        // that the session used the way the host was started for.
        EXPECT_EQ(std::string(GetParam()) == "cut" ? 0 : 1, file.FtMode());
        const Records expected = c.records();
        const Records stored = ReadDemoHostRecords(HostFile(hostName));
        // Fatal on purpose, because the loop below indexes stored by the size of expected.
        ASSERT_EQ(expected.size(), stored.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(test::Hex(expected[i]), test::Hex(stored[i])) << i;

        file.SetLocalFilename(Local("get.dat").string());
        // The host name and options are those of the Send; only the local name changes, so put.dat
        // cannot be mistaken for the result.
        ASSERT_NO_THROW(file.Receive());
        EXPECT_EQ(stCompleted, file.FtState());
        // For RECFM F the host's records carry padding, yet the PC file must come back without it.
        EXPECT_TRUE(ReadFile(Local("get.dat")) == c.data) << test::Hex(ReadFile(Local("get.dat")).substr(0, 64));
        // Waiting for the host's closing message makes the next case begin only after this
        // transfer is over on the screen too.
        EXPECT_TRUE(m_session->WaitFor("File transfer complete.", kBoundMs, false, 0));
    }
    EXPECT_EQ(3, LocalEntries()) << "put.dat, get.dat and the host folder; no temporary file stays";
}

TEST_P(IndFileDemoHostTest, AFailedReceiveLeavesTheLocalFileAsItWas) {
    WriteFile(Local("keep.txt"), "old content");
    m_file->SetHostFileName("MISSING");
    m_file->SetLocalFilename(Local("keep.txt").string());
    try {
        m_file->Receive();
        FAIL() << "no exception";
    } catch (const EOrvException& e) {
        // The exception carries the host's own message, so a caller learns why the host refused.
        EXPECT_STREQ("TRANS14 Host file MISSING not found", e.what());
    }
    EXPECT_EQ("old content", ReadFile(Local("keep.txt")));
    EXPECT_EQ(2, LocalEntries()) << "keep.txt and the host folder; no temporary file stays";
}

TEST_P(IndFileDemoHostTest, ParamsNameTheLocalFileAndTheCommand) {
    WriteFile(Local("p.txt"), "abc\r\n");
    // The first word is the local file and the rest goes behind PUT as it stands, in place of the
    // built options.
    m_file->Send(Local("p.txt").string() + " PARAMS.TXT (ASCII CRLF RECFM V");
    // The local file named in the text stays in the component's property after the transfer.
    EXPECT_EQ(Local("p.txt").string(), m_file->LocalFilename());
    EXPECT_EQ(Records{ToEbcdicStd("abc")}, ReadDemoHostRecords(HostFile("PARAMS.TXT")));
}

TEST_P(IndFileDemoHostTest, AnAtSignInTheHostNameIsTypedAsIs) {
    WriteFile(Local("at.txt"), "x\r\n");
    // In a key string "@" starts a key code, as "@3" for PF3 below, so the sign has to be doubled
    // when the command is typed. Otherwise the host would receive another file name.
    m_file->SetHostFileName("USER@.DATA");
    m_file->SetLocalFilename(Local("at.txt").string());
    m_file->Send();
    EXPECT_TRUE(fs::exists(HostFile("USER@.DATA")));
}

TEST_P(IndFileDemoHostTest, AHostThatNeverStartsGivesCantStartOrUnknownError) {
    struct Case {
        const char* name;
        ByteString data;
        TFtDirection direction;
        // The text depends on whether there was data to send: the receive and the empty file say
        // that the transfer can't start, the file with data gives the unknown error.
        const char* message;
    };
    const Case cases[] = {
        {"receive", "", ftReceive, "can't start."},
        {"send of an empty file", "", ftSend, "can't start."},
        {"send of a file with data", "data", ftSend, "Unknown IND$FILE error."},
    };
    // A command name the host does not know, so no transfer begins and the timeout has to end each
    // run.
    m_file->SetFtCommand("NOTIND");
    m_file->SetTimeOut(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Local("never.dat"), c.data);
        m_file->SetDirection(c.direction);
        m_file->SetHostFileName("X");
        m_file->SetLocalFilename(Local("never.dat").string());
        try {
            // Run takes the direction from the property set above, which lets one loop cover
            // sending and receiving.
            m_file->Run();
            FAIL() << "no exception";
        } catch (const EOrvException& e) {
            EXPECT_STREQ(c.message, e.what());
        }
        // Holds for the receive too: the empty file that was there before must still be there and
        // empty.
        EXPECT_EQ(c.data, ReadFile(Local("never.dat")));
        // The next case types its command into the same session, which needs an unlocked keyboard.
        ASSERT_TRUE(m_session->WaitForUnlock(kBoundMs));
    }
}

TEST_P(IndFileDemoHostTest, EventsRunOnTheMainThreadInOrder) {
    // Asks for the handlers to run on the main thread, which the handlers below check for
    // themselves.
    m_session->SetSynchronizeEvents(true);
    std::string events;
    bool allOnMain = true;
    const auto record = [&](const char* name) {
        // The name is captured by value because it is a parameter of record and gone once record
        // returns; the text and the flag live as long as the test.
        return [&, name](TOrvIndFile&) {
            events += name;
            allOnMain = allOnMain && Dispatcher::IsMainThread();
        };
    };
    m_file->OnBeforeRun = record("before ");
    m_file->OnRunning = record("running ");
    m_file->OnComplete = record("complete ");
    m_file->OnAfterRun = record("after ");
    m_file->OnAborting = record("aborting ");
    bool secondRunReturned = false;
    m_file->OnUpdateLength = [&](TOrvIndFile& sender) {
        // A second Run while one runs returns at once.
        if (secondRunReturned) return;
        // Called from a handler, so a transfer is certain to be under way. The flag is set only
        // after the call returns, and the check before it allows no second nested call once that
        // has happened.
        sender.Run();
        secondRunReturned = true;
    };
    WriteFile(Local("e.txt"), "events\r\n");
    m_file->SetHostFileName("EVENTS");
    m_file->SetLocalFilename(Local("e.txt").string());
    m_file->Send();
    // The nested Run left no trace here: it raised none of these events a second time.
    EXPECT_EQ("before running complete after ", events);
    EXPECT_TRUE(allOnMain);
    EXPECT_TRUE(secondRunReturned);
}

TEST_P(IndFileDemoHostTest, OnBeforeRunCallingAbortTypesNothing) {
    // Aborting at this point ends the run before the command is typed, and Send returns without an
    // exception.
    m_file->OnBeforeRun = [](TOrvIndFile& sender) { sender.Abort(); };
    WriteFile(Local("b.txt"), "x");
    m_file->SetHostFileName("BEFORE");
    m_file->SetLocalFilename(Local("b.txt").string());
    const int screens = m_session->ScreenCounter();
    EXPECT_NO_THROW(m_file->Send());
    EXPECT_EQ(stAbortWait, m_file->FtState());
    // An unchanged counter shows that no new screen came from the host, so it was sent nothing to
    // answer.
    EXPECT_EQ(screens, m_session->ScreenCounter());
    EXPECT_FALSE(fs::exists(HostFile("BEFORE")));
    m_file->OnBeforeRun = nullptr;
    // The abort belongs to the run it stopped: with the handler gone, the same component transfers
    // normally.
    EXPECT_NO_THROW(m_file->Send());
    EXPECT_TRUE(fs::exists(HostFile("BEFORE")));
}

TEST_P(IndFileDemoHostTest, AForeignAidBeforeTheHostStartsCancels) {
    m_file->SetFtCommand("NOTIND");
    // Long enough that the key always comes first, even under the thread sanitizer; the key
    // ends the wait, so the test takes no longer for it.
    m_file->SetTimeOut(60);
    WriteFile(Local("f.txt"), "x");
    m_file->SetHostFileName("FOREIGN");
    m_file->SetLocalFilename(Local("f.txt").string());
    std::atomic<bool> pressed = false;
    // Taken before the Send, so the other thread can tell the host's answer from the screen that
    // was already there.
    const int screens = m_session->ScreenCounter();
    // Send keeps this thread busy until the transfer ends, so the key has to come from another
    // one.
    std::thread user([&] {
        // The host's answer to the command, not just the state: a key pressed before the
        // command's own Enter goes out would meet a keyboard about to lock.
        while (m_file->FtState() != stAwaitAck || m_session->ScreenCounter() == screens) std::this_thread::yield();
        // The answer may arrive with the keyboard still locked, and a locked keyboard would not
        // take the key.
        m_session->WaitForUnlock(kBoundMs);
        // A key the component did not send itself, while it waits for the host to start, counts as
        // the user's wish to cancel.
        m_session->SendAid("PF1");
        // Set last, so the loop below goes on serving notifications until SendAid has returned.
        pressed = true;
    });
    try {
        m_file->Send();
        FAIL() << "no exception";
    } catch (const EOrvException& e) {
        EXPECT_STREQ("cancelled by user.", e.what());
    }
    // The key's notifications run on this thread.
    while (!pressed) Dispatcher::ProcessPending();
    // The join has to follow the loop: by now the key is through, so blocking here cannot hold up
    // a notification that needs this thread.
    user.join();
}

TEST_P(IndFileDemoHostTest, FindsTheTsoCommandFieldOnTheMenuOnly) {
    ASSERT_TRUE(m_file->FindTsoCommandField());
    // Positions count from 1 and run row by row: 21 full rows of 80 and 7 more make 1687.
    EXPECT_EQ((22 - 1) * 80 + 7, m_session->GetEditFields()->CursorPos());  // row 22, column 7
    m_session->SendKeys("@3");  // PF3 signs off: the sign-on screen has no "==>"
    // Without waiting for the new screen the search could still find the command field of the
    // menu.
    ASSERT_TRUE(m_session->WaitFor("Sign On", kBoundMs, false, 0));
    ASSERT_TRUE(m_session->WaitForUnlock(kBoundMs));
    EXPECT_FALSE(m_file->FindTsoCommandField());
}

// s3270 beside us, against the same host: what its PUT stores equals what ours stores, and
// what its GET writes equals what ours writes (its text files end lines with LF alone).
struct PeerCase {
    const char* name;
    ByteString data;
    bool binary;
    const char* options;  // of s3270's Transfer(), after its direction and files
    // Has to ask for the same transfer as options does, or the two programs would store different
    // records for reasons of their own.
    std::function<void(TOrvIndFile&)> set;
};

TEST_P(IndFileDemoHostTest, S3270StoresAndFetchesWhatWeDo) {
    // s3270 takes the host's first screen frame for an ordinary screen: its Transfer() ends
    // at that keyboard unlock, successful and with nothing moved.
    if (std::string(GetParam()) == "cut") GTEST_SKIP() << "s3270 does not answer screen frames";
    const ByteString text = "First line\r\nSecond line\r\n\r\nLast\r\n";
    const PeerCase cases[] = {
        {"text, RECFM V", text, false, "Host=tso,Mode=ascii,Cr=remove,Remap=no,Recfm=variable,Lrecl=80",
         [](TOrvIndFile& f) {
             f.SetHostKind(hTSO);
             f.SetRecfm(rfVariable);
         }},
        {"text, RECFM F", text, false, "Host=vm,Mode=ascii,Cr=remove,Remap=no,Recfm=fixed,Lrecl=30",
         [](TOrvIndFile& f) { f.SetLRecl(30); }},
        {"accented text, not remapped", "Caf\xE9 cr\xE8me\r\n", false, "Host=cics,Mode=ascii,Cr=remove,Remap=no",
         [](TOrvIndFile& f) { f.SetHostKind(hCics); }},
        {"binary with 0xFF and a final 0x1A", ByteString("\x00\xFF\xFF\x01\r\n\x1A", 7), true,
         "Host=tso,Mode=binary,Recfm=undefined,Lrecl=32760",
         BinaryUndefined},
        {"empty file", ByteString(), false, "Host=tso,Mode=ascii,Cr=remove,Remap=no,Recfm=variable,Lrecl=80",
         [](TOrvIndFile& f) {
             f.SetHostKind(hTSO);
             f.SetRecfm(rfVariable);
         }},
        {"1 MB binary", RandomBytes(1 << 20), true, "Host=tso,Mode=binary,Recfm=undefined,Lrecl=32760",
         BinaryUndefined},
    };
    // The script grows while our own transfers run and is played afterwards in a single s3270
    // session, which signs on first, as SetUp did for ours.
    std::string script = "Connect(127.0.0.1:" + std::to_string(m_host->Port()) +
                         ")\nWait(10,InputField)\nString(\"joe\")\nTab\nString(\"demo\")\nEnter\nWait(10,InputField)\n";
    int number = 0;
    for (const auto& c : cases) {
        const std::string n = std::to_string(++number);
        WriteFile(Local("in" + n), c.data);
        // A new component for each case, so no settings have to be put back between them.
        TOrvIndFile file;
        file.SetShowEditor(false);
        file.SetShowDialog(false);
        c.set(file);
        file.SetOrvCom(m_session.get());
        // OURS and PEER keep the two sets of host files apart while both programs read the same
        // input file.
        file.SetHostFileName("OURS" + n);
        file.SetLocalFilename(Local("in" + n).string());
        ASSERT_NO_THROW(file.Send()) << c.name;
        file.SetLocalFilename(Local("ours" + n).string());
        ASSERT_NO_THROW(file.Receive()) << c.name;
        script += "Transfer(Direction=send,LocalFile=" + Local("in" + n).string() + ",HostFile=PEER" + n + "," +
                  c.options + ")\n";
        // Record format and length are options of a send only.
        std::string receiveOptions;
        // The pieces keep a leading comma, so they can follow the host file directly: the options
        // of the 1 MB case become ",Host=tso,Mode=binary".
        std::istringstream options(c.options);
        for (std::string option; std::getline(options, option, ',');) {
            // rfind with position 0 tests only the start of the text, so it works as a check for
            // the prefix.
            if (option.rfind("Recfm=", 0) != 0 && option.rfind("Lrecl=", 0) != 0) receiveOptions += "," + option;
        }
        // Fetches the file that s3270 itself stored, so a difference in the PC bytes can be traced
        // to its own pair of transfers.
        script += "Transfer(Direction=receive,LocalFile=" + Local("peer" + n).string() + ",HostFile=PEER" + n +
                  receiveOptions + ")\n";
    }
    script += "Disconnect()\nQuit()\n";
    // The script becomes the standard input of s3270, which carries out its lines one after the
    // other.
    const int input = ChildProcess::TemporaryFileWith(script);
    ChildProcess s3270({"s3270", "-model", "3278-2"}, input);
    ::close(input);
    ASSERT_TRUE(s3270.Started()) << "s3270 is needed (tools/deps installs it): " << s3270.Errors();
    // One bound covers the whole script, the 1 MB transfer in both directions included.
    ASSERT_TRUE(s3270.Wait(std::chrono::seconds(120))) << s3270.Describe();
    // Counting starts again at 1 so that the numbers lead to the files written in the first loop.
    number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(++number);
        EXPECT_TRUE(ReadDemoHostRecords(HostFile("PEER" + n)) == ReadDemoHostRecords(HostFile("OURS" + n)))
            << s3270.Output().substr(0, 2000);
        ByteString peer = ReadFile(Local("peer" + n));
        // Only text is converted: in a binary file 0x0A is data, and putting a CR before it would
        // spoil the comparison.
        if (!c.binary) {
            ByteString lines;
            for (const char ch : peer) lines += ch == '\n' ? ByteString("\r\n") : ByteString(1, ch);
            peer = lines;
        }
        EXPECT_TRUE(peer == ReadFile(Local("ours" + n))) << test::Hex(peer.substr(0, 64)) << "\n" << s3270.Output().substr(0, 3000);
    }
}

// The value picks the host's way of moving files in SetUp and also becomes the suffix of the test
// name, so it may hold only characters that GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Modes, IndFileDemoHostTest, ::testing::Values("dft", "cut"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace orv
