/*
 * Checks the LPD server component from the inside, with no client connecting: defaults, the lock
 * on settings while it is active, queue choice, code pages, folders and the settings bytes. Tests
 * build their own TOrvLPD, change it through its setters, and read it back through getters or as
 * the hex of SaveToBytes(), which compares the saved settings at once. Raised() turns a refusal
 * into text that can be compared. The host-to-display table and the prompter belong to the process
 * and not to one server, so a test that changes them affects what runs after it unless it puts
 * them back.
 */
#include "printing/lpd/OrvLPD.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/codepage/OrvTables.h"
#include "platform/Dispatcher.h"
#include "platform/Filer.h"
#include "platform/Prompter.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using test::FromHex;
using test::Hex;

// Runs call and gives the text of the std::exception it throws. The fixed text for a normal return
// makes a missing exception fail the comparison readably; a thrown object of another type passes
// through to the test framework.
template <class F>
std::string Raised(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "nothing raised";
}

// The framework builds a new fixture for each test, so files made in m_folder by one test are not
// seen by the next.
class LpdComponent : public ::testing::Test {
protected:
    void SetUp() override { Dispatcher::ClaimMainThread(); }
    std::string Dir() const { return m_folder.Path().string(); }
    TestFolder m_folder{"lpd"};
};

TEST_F(LpdComponent, NewServerHasThePublishedDefaultsAndNoQueueUntilOneIsNeeded) {
    TOrvLPD lpd;
    EXPECT_FALSE(lpd.Active());
    EXPECT_EQ(515, lpd.Port());
    EXPECT_TRUE(lpd.Enabled());
    // The spool folder is kept with a slash at its end and the debug folder without one; the
    // folder tests below rely on the same difference.
    EXPECT_EQ("./", lpd.SpoolDir());
    EXPECT_EQ(".", lpd.DebugDir());
    EXPECT_FALSE(lpd.Debug());
    EXPECT_TRUE(lpd.Ebcdic());
    EXPECT_FALSE(lpd.PrintBanner());
    EXPECT_TRUE(lpd.PrintDocument());
    EXPECT_EQ(ldClient, lpd.DeleteFileAfterPrint());
    EXPECT_TRUE(lpd.UseFormFeedChar());
    EXPECT_EQ("United States [CP037/2]", lpd.CodePage());
    EXPECT_EQ("", lpd.ConversionTable());
    EXPECT_EQ(".LPD", lpd.DataFileExtension());
    EXPECT_EQ(".LPD", lpd.ControlFileExtension());
    EXPECT_EQ(60000, lpd.IdleTimeout());
    EXPECT_EQ(256u << 20, lpd.MaxFileSize());
    EXPECT_EQ(std::vector<std::string>{"127.0.0.0/8"}, lpd.AllowedHosts());
    // The count has to be read before QueueName(): that getter needs a queue and makes the default
    // "*" when there is none, so the count goes from 0 to 1 between these checks.
    EXPECT_EQ(0u, lpd.Queues().Count());
    EXPECT_EQ("*", lpd.QueueName());
    ASSERT_EQ(1u, lpd.Queues().Count());
    EXPECT_TRUE(lpd.QueueEnabled());
    EXPECT_TRUE(lpd.QueuePrinter().OwnPrinter());
}

TEST_F(LpdComponent, EverySettingIsRefusedWhileActiveAndKeepsItsValue) {
    TOrvLPD lpd;
    lpd.SetPort(0);
    // The queues come before SetActive(true), as CreateQueue() is itself among the calls refused
    // later. The second one gives the queue setters below an object to work on.
    lpd.CreateQueue("*");
    lpd.CreateQueue("LASER");
    const auto before = lpd.SaveToBytes();
    lpd.SetActive(true);
    ASSERT_TRUE(lpd.Active());
    auto& queue = lpd.Queues().Items(1);
    const std::string folder = Dir();
    // Each change asks for a value other than the current one where it sets a value, so a setter
    // that ignored the lock would not go unnoticed merely because nothing differed.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"Port", [&] { lpd.SetPort(516); }},
        {"Enabled", [&] { lpd.SetEnabled(false); }},
        {"Debug", [&] { lpd.SetDebug(true); }},
        {"Ebcdic", [&] { lpd.SetEbcdic(false); }},
        {"PrintBanner", [&] { lpd.SetPrintBanner(true); }},
        {"PrintDocument", [&] { lpd.SetPrintDocument(false); }},
        {"DeleteFileAfterPrint", [&] { lpd.SetDeleteFileAfterPrint(ldYes); }},
        {"SpoolDir", [&] { lpd.SetSpoolDir(folder); }},
        {"DebugDir", [&] { lpd.SetDebugDir(folder); }},
        {"CodePage", [&] { lpd.SetCodePage("500"); }},
        {"ConversionTable", [&] { lpd.SetConversionTable("x.ini"); }},
        {"CreateQueue", [&] { lpd.CreateQueue("NEW"); }},
        {"DeleteQueue", [&] { lpd.DeleteQueue(1, true); }},
        {"QueueName", [&] { lpd.SetQueueName("OTHER"); }},
        {"QueueEnabled", [&] { lpd.SetQueueEnabled(false); }},
        {"LoadFromBytes", [&] { lpd.LoadFromBytes(before); }},
        {"BindAddress", [&] { lpd.SetBindAddress("127.0.0.1"); }},
        {"AllowedHosts", [&] { lpd.SetAllowedHosts({"10.0.0.0/8"}); }},
        {"IdleTimeout", [&] { lpd.SetIdleTimeout(5); }},
        {"MaxFileSize", [&] { lpd.SetMaxFileSize(5); }},
        {"queue Name", [&] { queue.SetName("PRN"); }},
        {"queue Enabled", [&] { queue.SetEnabled(false); }},
        {"queue SpoolDir", [&] { queue.SetSpoolDir(folder); }},
        {"queue Ebcdic", [&] { queue.SetEbcdic(false); }},
        {"queue PrintDocument", [&] { queue.SetPrintDocument(false); }},
        {"queue PrintBanner", [&] { queue.SetPrintBanner(true); }},
        {"queue DeleteFileAfterPrint", [&] { queue.SetDeleteFileAfterPrint(ldNo); }},
    };
    for (const auto& [name, change] : cases) EXPECT_EQ(kLpdRunning, Raised(change)) << name;
    // The bytes cover the saved settings in one comparison. Code page, allowed hosts and idle
    // timeout do not appear in the golden bytes further down, so they are read through their
    // getters.
    EXPECT_EQ(Hex(before), Hex(lpd.SaveToBytes()));
    EXPECT_EQ("United States [CP037/2]", lpd.CodePage());
    EXPECT_EQ(std::vector<std::string>{"127.0.0.0/8"}, lpd.AllowedHosts());
    EXPECT_EQ(60000, lpd.IdleTimeout());

    lpd.SetUseFormFeedChar(false);  // the one setting a running server takes
    EXPECT_FALSE(lpd.UseFormFeedChar());
    lpd.SetActive(false);
    // The same value that was refused above is accepted once the server has stopped.
    lpd.SetPort(516);
    EXPECT_EQ(516, lpd.Port());
}

TEST_F(LpdComponent, ABindFailureRaisesNamingThePortAndLeavesTheServerInactive) {
    TOrvLPD first;
    first.SetPort(0);
    first.SetActive(true);
    const int port = first.BoundPort();
    ASSERT_GT(port, 0);
    TOrvLPD second;
    // The first server still listens on this port, so the second one's bind must fail.
    second.SetPort(port);
    const std::string text = Raised([&] { second.SetActive(true); });
    // Position 0 means the text starts this way; what follows the colon is left open, since it may
    // differ between systems.
    EXPECT_EQ(0u, text.find("Can't listen on port " + std::to_string(port) + ": ")) << text;
    EXPECT_FALSE(second.Active());
    EXPECT_EQ(0, second.BoundPort());
    // The failed start must not leave the object locked: the setter works again, and a start on a
    // free port succeeds.
    second.SetPort(0);
    second.SetActive(true);
    EXPECT_TRUE(second.Active());
}

TEST(LpdMaskParser, ScoresMasksAgainstRequestedNames) {
    struct Case {
        const char* mask;
        const char* name;
        int score;
    };
    // In these cases the score counts the plain characters that match, while "?" and "*" add
    // nothing: "P?R" with "PXR" gives 2. A name shorter than the mask still matches, so "PRN1"
    // with "PRN" gives 3, but a longer one gives -1 unless "*" takes the rest. Case matters, and
    // an empty mask gives -1 even for an empty name.
    const Case cases[] = {
        {"*", "ANY", 0},       {"*", "", 0},         {"P?R", "PXR", 2},   {"P?R", "PXRT", -1}, {"P?R", "Q", -1},
        {"P?R", "PX", 1},      {"PRN1", "PRN", 3},   {"PRN", "PRN1", -1}, {"P*", "PXYZ", 1},   {"PR*", "PRN", 2},
        {"LASER", "LASER", 5}, {"LASER", "laser", -1}, {"", "X", -1},     {"", "", -1},        {"LASER", "", 0},
        {"??", "AB", 0},
    };
    TMaskParser parser;
    for (const auto& c : cases) EXPECT_EQ(c.score, parser.Score(c.mask, c.name)) << c.mask << " / " << c.name;
}

TEST_F(LpdComponent, TheBestScoringQueueTakesTheRequestAndTheLowerIndexWinsATie) {
    TOrvLPD lpd;
    lpd.CreateQueue("*");
    lpd.CreateQueue("P?R");
    lpd.CreateQueue("LASER");
    lpd.CreateQueue("");
    // "LAS" scores 3 on LASER against 0 on "*", so the fuller match wins wherever it stands in the
    // list. "PXRT" is too long for "P?R" and falls to "*". For the empty request "*" and LASER
    // both score 0, and "*" wins with index 0. The queue with the empty name is never chosen here.
    const std::pair<const char*, const char*> cases[] = {
        {"PXR", "P?R"}, {"PXRT", "*"}, {"Q", "*"}, {"PX", "P?R"}, {"LASER", "LASER"}, {"LAS", "LASER"}, {"", "*"},
    };
    for (const auto& [request, queue] : cases) {
        auto chosen = lpd.ChooseQueue(request);
        ASSERT_TRUE(chosen) << request;
        EXPECT_EQ(queue, chosen->Name()) << request;
    }
    TOrvLPD none;
    // With no "*" to fall back on, a name that matches nothing gets no queue at all.
    none.CreateQueue("LASER");
    EXPECT_FALSE(none.ChooseQueue("INK"));
}

TEST_F(LpdComponent, QueueNamesFollowTheCreateRenameAndDeleteRules) {
    TOrvLPD lpd;
    lpd.CreateQueue("A");
    lpd.CreateQueue("A");  // no duplicate check here
    lpd.CreateQueue("B");
    ASSERT_EQ(3u, lpd.Queues().Count());
    EXPECT_EQ("A", lpd.Queues().Items(1).Name());
    // Renaming checks for duplicates although creating does not, and a refused rename leaves the
    // old name in place.
    EXPECT_EQ(kLpdQueueExists, Raised([&] { lpd.Queues().Items(2).SetName("A"); }));
    EXPECT_EQ("B", lpd.Queues().Items(2).Name());
    lpd.Queues().Items(1).SetName("a");  // the same ignoring case: nothing changes
    EXPECT_EQ("A", lpd.Queues().Items(1).Name());
    lpd.Queues().Items(2).SetName("C");
    EXPECT_EQ("C", lpd.Queues().Items(2).Name());

    // A queue without a server refuses a rename, and its display name is that of its class.
    TOrvLPDQueue loose(nullptr);
    EXPECT_EQ(kLpdNoServer, Raised([&] { loose.SetName("X"); }));
    EXPECT_EQ("TOrvLPDQueue", loose.DisplayName());

    // Index 0 is the default queue, and deleting it raises. An index outside the list is ignored
    // without an exception, so the count stays 3 after 5 and -1.
    EXPECT_EQ(kLpdDefaultQueue, Raised([&] { lpd.DeleteQueue(0, true); }));
    lpd.DeleteQueue(5, true);
    lpd.DeleteQueue(-1, true);
    EXPECT_EQ(3u, lpd.Queues().Count());
    // Removing index 1 moves the later queues down: C goes from index 2 to 1, so an index kept
    // from before the call may name another queue.
    lpd.DeleteQueue(1, false);
    ASSERT_EQ(2u, lpd.Queues().Count());
    EXPECT_EQ("C", lpd.Queues().Items(1).Name());
}

TEST_F(LpdComponent, NewQueuesTakeTheServerDefaultsAndTheDeleteRuleReachesEveryQueue) {
    TOrvLPD lpd;
    lpd.SetSpoolDir(Dir());
    lpd.SetEbcdic(false);
    lpd.SetPrintBanner(true);
    lpd.SetPrintDocument(false);
    // A queue takes its starting values when it is created, so the server's settings have to be
    // made before this call.
    lpd.CreateQueue("Q");
    auto& queue = lpd.Queues().Items(0);
    EXPECT_EQ(Dir() + "/", queue.SpoolDir());
    EXPECT_FALSE(queue.Ebcdic());
    EXPECT_TRUE(queue.PrintBanner());
    EXPECT_FALSE(queue.PrintDocument());
    // Unlike the values above, this one is set after the queue exists and still has to reach it.
    lpd.SetDeleteFileAfterPrint(ldYes);
    EXPECT_EQ(ldYes, queue.DeleteFileAfterPrint());
    lpd.SetSpoolDir(Dir() + "\\");
    EXPECT_EQ(Dir() + "/", queue.SpoolDir());
}

TEST_F(LpdComponent, CodePagesLoadByNumberOrByListText) {
    TOrvLPD lpd;
    TranslationTable outbound{}, inbound{};
    // Gives the property a value, so that the check below can see SetCodePage() clear it.
    lpd.SetConversionTable("none.ini");
    lpd.SetCodePage("500");
    // A bare number becomes "CP" and three digits, so "37" further down reads back as "CP037"; a
    // list text such as "Germany [CP273]" is kept as given.
    EXPECT_EQ("CP500", lpd.CodePage());
    EXPECT_EQ("", lpd.ConversionTable());
    // Loads the page separately from the server, to have a table to compare the process-wide one
    // with. Only the inbound half, host to display, is compared.
    ASSERT_TRUE(LoadCodePage("CP500", outbound, inbound));
    EXPECT_EQ(inbound, ProcessHostToDisplay());
    lpd.SetCodePage("37");
    EXPECT_EQ("CP037", lpd.CodePage());
    lpd.SetCodePage("Germany [CP273]");
    EXPECT_EQ("Germany [CP273]", lpd.CodePage());
    ASSERT_TRUE(LoadCodePage("CP273", outbound, inbound));
    EXPECT_EQ(inbound, ProcessHostToDisplay());
    const std::uint8_t germanAt = 0xB5;  // CP273 puts "@" where CP037 has the paragraph sign
    // Job settings carry a table as well. This byte differs between the two pages, so it tells a
    // table that followed the change from one left at the default.
    EXPECT_EQ(inbound[germanAt], lpd.JobSettings(lpd.DefaultQueue()).hostToDisplay[germanAt]);
}

TEST_F(LpdComponent, ConversionTableLoadsOnlyAnExistingFile) {
    TOrvLPD lpd;
    const auto before = ProcessHostToDisplay();
    // The name is stored even though the file does not exist, but the table in use stays as it
    // was.
    lpd.SetConversionTable(m_folder.Path("missing.ini"));
    EXPECT_EQ(m_folder.Path("missing.ini"), lpd.ConversionTable());
    EXPECT_EQ(before, ProcessHostToDisplay());
    {
        // The inner block closes the file before the server reads it.
        std::ofstream ini(m_folder.Path("table.ini"));
        ini << "[Ebcdic-To-Ascii]\r\nC1=5A\r\n";
    }
    lpd.SetConversionTable(m_folder.Path("table.ini"));
    // C1 is "A" in the usual EBCDIC pages, so a "Z" here can only come from the file's line C1=5A.
    EXPECT_EQ('Z', ProcessHostToDisplay()[0xC1]);
    EXPECT_EQ('Z', lpd.JobSettings(lpd.DefaultQueue()).hostToDisplay[0xC1]);
    // The table belongs to the process, so without this later tests would go on reading C1 as "Z".
    lpd.SetCodePage("37");
}

TEST_F(LpdComponent, MissingFoldersAreMadeAfterTheQuestionOrKeptOut) {
    TOrvLPD lpd;
    std::vector<std::string> asked;
    bool answer = false;
    // The prompt captures answer by reference, so changing the variable later turns its reply from
    // no to yes without setting a new prompt.
    lpd.SetFolderPrompt([&](const std::string& question) {
        asked.push_back(question);
        return answer;
    });
    const std::string spool = m_folder.Path("spool");
    lpd.SetSpoolDir(spool);
    // After a no, the old folder stays in force and nothing is made on disk.
    EXPECT_EQ("./", lpd.SpoolDir());
    EXPECT_FALSE(std::filesystem::exists(spool));
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(kLpdFolderQuestion, asked[0]);
    answer = true;
    lpd.SetSpoolDir(spool);
    EXPECT_EQ(spool + "/", lpd.SpoolDir());
    EXPECT_TRUE(std::filesystem::is_directory(spool));
    // The slash at the end is dropped here, whereas SetSpoolDir() above added one.
    lpd.SetDebugDir(m_folder.Path("logs") + "/");
    EXPECT_EQ(m_folder.Path("logs"), lpd.DebugDir());
    // The parents a and a/b are missing too, and the folder is not made in one go, so this raises
    // even though the prompt says yes. The former debug folder stays in force.
    EXPECT_EQ(kLpdCantCreateFolder, Raised([&] { lpd.SetDebugDir(m_folder.Path("a/b/c")); }));
    EXPECT_EQ(m_folder.Path("logs"), lpd.DebugDir());

    TOrvLPD headless;  // no prompt: the answer is yes
    headless.SetSpoolDir(m_folder.Path("headless"));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.Path("headless")));
}

// ---- The settings file ----

std::string Name(const char* name) {
    // One length byte and then the characters, as hex: Name("Name") gives 04 4E 61 6D 65. The
    // single byte limits names to 255 characters.
    return Hex(std::string_view(std::string(1, static_cast<char>(std::strlen(name))) + name));
}

TEST_F(LpdComponent, ANewServerSavesTheGoldenSettingsBytes) {
    TOrvLPD lpd;
    // Pins the file format byte by byte. A difference here means that settings files already saved
    // no longer match what the code writes.
    EXPECT_EQ("02 01 03 03 02 09 06 04 2E 4C 50 44 06 04 2E 4C 50 44 06 02 2E 2F 09 08 09 02 02 08 06 01 2E 0E 00",
              Hex(lpd.SaveToBytes()));

    lpd.CreateQueue("*");
    std::vector<std::uint8_t> record;
    // The printer's record comes from the queue itself, so this test pins its place and length in
    // the file but not its contents.
    lpd.QueuePrinter().SaveToStream(record);
    // The length takes four bytes, lowest first: 300 would give 2C 01 00 00. The upper two are
    // fixed at 0 here, so this holds for records below 65536 bytes.
    const std::string length = Hex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(record.size()),
                                                              static_cast<std::uint8_t>(record.size() >> 8), 0, 0});
    // DeleteFileAfterPrint is written by the name of its value, ldClient, and not as a number;
    // renaming that value would change the format.
    const std::string expected =
        "02 01 03 03 02 09 06 04 2E 4C 50 44 06 04 2E 4C 50 44 06 02 2E 2F 09 08 09 02 02 08 06 01 2E "
        "0E 01 " + Name("Name") + " 06 01 2A " + Name("Enabled") + " 09 " + Name("SpoolDir") + " 06 02 2E 2F " +
        Name("Ebcdic") + " 09 " + Name("PrintDocument") + " 09 " + Name("PrintBanner") + " 08 " +
        Name("DeleteFileAfterPrint") + " 07 08 " + Hex(std::string_view("ldClient")) + " " + Name("ORVPrinter") +
        " 0A " + length + " " + Hex(record) + " 00 00 "
        "02 01 06 01 2A 09 06 02 2E 2F 08 09 02 02 09";
    EXPECT_EQ(expected, Hex(lpd.SaveToBytes()));
}

TEST_F(LpdComponent, SettingsRoundTripThroughAFile) {
    TOrvLPD lpd;
    lpd.SetPort(9100);
    lpd.SetEnabled(false);
    lpd.SetSpoolDir(Dir());
    lpd.SetDebug(true);
    lpd.SetDebugDir(Dir());
    lpd.SetEbcdic(false);
    lpd.SetPrintBanner(true);
    lpd.SetDeleteFileAfterPrint(ldNo);
    lpd.CreateQueue("*");
    lpd.CreateQueue("LASER");
    lpd.CreateQueue("");
    auto& laser = lpd.Queues().Items(1);
    // Enabled, Ebcdic and the delete rule now differ from what the queue took from the server, so
    // a loader that filled queues from the server's values would be caught. The line spacing does
    // the same for the nested printer record.
    laser.SetEnabled(false);
    laser.SetEbcdic(true);
    laser.SetDeleteFileAfterPrint(ldYes);
    laser.Printer().SetLineSpacing(4);
    const std::string file = m_folder.Path("lpd.cfg");
    lpd.SaveToFile(file);

    TOrvLPD copy;
    // Loading has to replace the queues and not add to them: OLD must be gone, and the count is 3,
    // not 4.
    copy.CreateQueue("OLD");
    copy.LoadFromFile(file);
    EXPECT_EQ(Hex(lpd.SaveToBytes()), Hex(copy.SaveToBytes()));
    EXPECT_EQ(9100, copy.Port());
    ASSERT_EQ(3u, copy.Queues().Count());
    EXPECT_EQ("LASER", copy.Queues().Items(1).Name());
    EXPECT_FALSE(copy.Queues().Items(1).Enabled());
    EXPECT_EQ(ldYes, copy.Queues().Items(1).DeleteFileAfterPrint());
    EXPECT_EQ(4, copy.Queues().Items(1).Printer().LineSpacing());
    // An empty name is a value like any other and must not come back as "*".
    EXPECT_EQ("", copy.Queues().Items(2).Name());

    copy.LoadFromFile(m_folder.Path("missing.cfg"));  // nothing happens
    EXPECT_EQ(9100, copy.Port());
}

TEST_F(LpdComponent, AFileWithNoQueueLeavesNoneUntilTheDefaultIsNeeded) {
    TOrvLPD empty;
    // Bytes of a server whose queues were never asked for, so they hold none; loading them must
    // remove the two queues below.
    const auto bytes = empty.SaveToBytes();
    TOrvLPD lpd;
    lpd.CreateQueue("*");
    lpd.CreateQueue("LASER");
    lpd.LoadFromBytes(bytes);
    EXPECT_EQ(0u, lpd.Queues().Count());
    EXPECT_EQ(515, lpd.Port());
    EXPECT_EQ(".LPD", lpd.DataFileExtension());
    // This getter makes the default queue again, so it comes after the count has been checked.
    EXPECT_EQ("*", lpd.QueueName());
}

TEST_F(LpdComponent, ATruncatedOrForeignFileRaisesAndChangesNothing) {
    TOrvLPD source;
    source.SetPort(7000);
    source.CreateQueue("*");
    source.CreateQueue("LASER");
    const auto bytes = source.SaveToBytes();
    TOrvLPD lpd;
    lpd.CreateQueue("KEEP");
    const auto before = lpd.SaveToBytes();
    // Tries every shorter length from 0 up to one byte less than the whole, so the cut falls once
    // at each place in the format. The full length is left out because it would load.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_THROW(lpd.LoadFromBytes(std::span(bytes).first(size)), EReadError) << size;
    }
    // A loader that applied values while reading would have set port 7000 or dropped KEEP before
    // it hit the end; equal bytes show that nothing was applied.
    EXPECT_EQ(Hex(before), Hex(lpd.SaveToBytes()));
    const auto foreign = FromHex("3C 3F 78 6D 6C 20 76 65 72 73 69 6F 6E 3D");
    EXPECT_THROW(lpd.LoadFromBytes(foreign), EReadError);
    EXPECT_EQ(Hex(before), Hex(lpd.SaveToBytes()));
}

TEST_F(LpdComponent, SaveToFileReplacesTheFileWholeAndReportsAFolderItCannotWriteIn) {
    TOrvLPD lpd;
    const std::string file = m_folder.Path("lpd.cfg");
    {
        // The old text is longer than the 33 bytes a server without queues saves, so writing over
        // it without cutting it off would leave a tail.
        std::ofstream old(file);
        old << "old content that is longer than the settings file, which must not survive in any part";
    }
    lpd.SaveToFile(file);
    std::ifstream in(file, std::ios::binary);
    // The buffer iterators hand over each byte as it is; reading with >> would skip bytes that
    // count as white space, such as the 09 in these settings.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(Hex(lpd.SaveToBytes()), Hex(text));
    // Saving does not create missing parent folders; the failure comes out as a std::system_error.
    EXPECT_THROW(lpd.SaveToFile(m_folder.Path("no/such/folder/lpd.cfg")), std::system_error);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Plugs itself in as the process's prompter for as long as it lives and records the lines it is
// asked to show. The destructor puts the former prompter back, so no pointer to a dead recorder
// stays behind. Copying is ruled out because a copy's destructor would put the former one back a
// second time. Recorders that overlap have to end in reverse order.
class AboutRecorder final : public Prompter {
public:
    AboutRecorder() : m_previous(SetPrompter(this)) {}
    ~AboutRecorder() override { SetPrompter(m_previous); }
    AboutRecorder(const AboutRecorder&) = delete;
    AboutRecorder& operator=(const AboutRecorder&) = delete;
    void ShowAbout(const std::string& productLine) override { shown.push_back(productLine); }
    std::vector<std::string> shown;

private:
    // What SetPrompter() gave back, possibly null; it is held for the destructor and not owned.
    Prompter* m_previous;
};

TEST_F(LpdComponent, AboutOpensTheAboutBoxOfThePluggedPrompterWithTheServersLine) {
    TOrvLPD lpd;
    lpd.About();  // no prompter: nothing to open, and nothing fails
    AboutRecorder prompter;
    lpd.About();
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"Orvane LPD Control"});
}

}  // namespace
}  // namespace orv
