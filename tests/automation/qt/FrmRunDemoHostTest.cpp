// The progress box during real transfers between a 3270 session and the demo host, with the
// Qt forms installed behind TOrvIndFile::Run: what it says while the host moves the file,
// its end, and "&Abort" before the host has started.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "automation/qt/FrmRun.h"
#include "automation/qt/IndFileQtForms.h"
#include "automation/transfer/IndFileForms.h"
#include "automation/transfer/OrvIndFile.h"
#include "platform/qt/DispatcherWaker.h"
#include "engine/base/OrvExceptions.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/Dispatcher.h"
#include "tests/automation/transfer/DemoTransferHost.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

using test::kBoundMs;

// Binary mode keeps CR LF as it is, so the comparison is byte for byte. A file that can't be
// opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The box sets these four handlers while it shows. They must be empty afterwards, or the component
// could call into a box that is gone.
bool EventsEmpty(const TOrvIndFile& file) {
    return !file.OnRunning && !file.OnUpdateLength && !file.OnComplete && !file.OnAborting;
}

// The share of the label's pixels that differ from its top-left pixel: the drawn text.
double InkOf(QLabel& label) {
    const QImage image = label.grab().toImage();
    // Takes the corner as background, so the text must not reach it. The label needs a size above
    // zero, since its area is also the divisor below.
    const QRgb background = image.pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != background ? 1 : 0;
    }
    return static_cast<double>(ink) / (image.width() * image.height());
}

// Each test sets up the component, then calls Send or Receive, which shows the watched box and
// returns or raises once it has closed. What the box said and how it ended is left in the members
// for the test to check. The parameter is the transfer mode the demo host is started with.
class FrmRunDemoHostTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        Dispatcher::Reset();
        Dispatcher::SetMainThread();
        m_waker = std::make_unique<DispatcherWaker>();
        // An ASSERT inside the helper leaves only the helper; this wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(SignOnToDemoHost(m_folder.Path(), GetParam(), m_host, m_session, kBoundMs));
        m_file = std::make_unique<TOrvIndFile>();
        m_file->SetShowEditor(false);
        m_file->SetOrvCom(m_session.get());
        InstallIndFileForms();
        // The installed box, watched: every text it shows, and the box itself while it lives.
        const IndFileForms installed = InstalledIndFileForms();
        // Keeps the installed settings form and replaces only the progress box. Watch has to
        // follow SetIndFile, because it wraps the handlers that call puts in place, and the timer
        // has to be set before Execute, which returns only when the box closes. The timer is tied
        // to the box, so it can't fire after the box has gone.
        SetIndFileForms({installed.EditSettings, [this](TOrvIndFile& component) {
                             TfrmRun box;
                             m_box = &box;
                             box.SetIndFile(&component);
                             Watch(component);
                             if (m_whileShown) QTimer::singleShot(300, &box, [this] { m_whileShown(*m_box); });
                             m_result = box.Execute();
                             m_finalText = box.Message().toStdString();
                             m_box = nullptr;
                         }});
    }

    void TearDown() override {
        RemoveIndFileForms();
        // The component holds a plain pointer to the session, so it goes first.
        m_file.reset();
        // The session is null when signing on failed in SetUp.
        if (m_session) {
            m_session->Disconnect();
            m_session->WaitForDisconnect(kBoundMs);
            m_session.reset();
        }
        m_waker.reset();
        Dispatcher::Reset();
    }

    // Wraps the box's handlers so that the text each event left is recorded.
    void Watch(TOrvIndFile& component) {
        for (auto* event : {&component.OnRunning, &component.OnUpdateLength, &component.OnComplete, &component.OnAborting}) {
            *event = [this, inner = *event](TOrvIndFile& sender) {
                // The box's handler runs first, so the recorded text is the one this event
                // produced.
                inner(sender);
                if (m_box) m_texts.push_back(m_box->Message().toStdString());
            };
        }
    }

    fs::path Local(const std::string& name) const { return m_folder.Path() / name; }

    TestFolder m_folder{"frmrun"};
    std::unique_ptr<DispatcherWaker> m_waker;
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<TOrv3270E> m_session;
    std::unique_ptr<TOrvIndFile> m_file;
    TfrmRun* m_box = nullptr;
    std::function<void(TfrmRun&)> m_whileShown;
    std::vector<std::string> m_texts;
    std::string m_finalText;
    // Neither Accepted (1) nor Rejected (0), so a box that never ran can't pass for either.
    int m_result = -1;
};

TEST_P(FrmRunDemoHostTest, ShowsTheBytesMovedAndTheEndOfASendAndAReceive) {
    std::string text;
    // Gives 4090 bytes: 120 lines of 32 fixed characters, CR LF included, plus 250 digits for the
    // numbers 0 to 119. The last count shown must therefore be "4090 bytes sent."
    for (int i = 0; i < 120; ++i) text += "Line " + std::to_string(i) + " of the progress box test\r\n";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // Send reads it.
    std::ofstream(Local("up.txt"), std::ios::binary) << text;
    m_file->SetHostFileName("PROGRESS");
    m_file->SetLocalFilename(Local("up.txt").string());
    m_file->Send();
    EXPECT_EQ(QDialog::Accepted, m_result);
    // At least a first count, a last count and the end, which also keeps the index size() - 2
    // below valid.
    ASSERT_GE(m_texts.size(), 3u);
    // The first count is left open; only the last one is fixed, by the file's size.
    const std::regex sent("File transfer started: [0-9]+ bytes sent\\.");
    EXPECT_TRUE(std::regex_match(m_texts.front(), sent)) << m_texts.front();
    EXPECT_EQ("File Transfer Complete.", m_texts.back());
    EXPECT_EQ("File Transfer Complete.", m_finalText);
    EXPECT_EQ("File transfer started: " + std::to_string(text.size()) + " bytes sent.", m_texts[m_texts.size() - 2]);
    EXPECT_TRUE(EventsEmpty(*m_file));

    m_texts.clear();
    ASSERT_TRUE(m_session->WaitForUnlock(kBoundMs));
    // The host file name stays "PROGRESS", so this fetches what was just sent. A new local name
    // makes sure the comparison reads the received copy.
    m_file->SetLocalFilename(Local("down.txt").string());
    m_file->Receive();
    EXPECT_EQ(QDialog::Accepted, m_result);
    ASSERT_GE(m_texts.size(), 3u);
    EXPECT_TRUE(std::regex_match(m_texts.front(), std::regex("File transfer started: [0-9]+ bytes received\\.")))
        << m_texts.front();
    EXPECT_EQ("File Transfer Complete.", m_texts.back());
    EXPECT_EQ(text, ReadFile(Local("down.txt")));
    EXPECT_TRUE(EventsEmpty(*m_file));
}

TEST_P(FrmRunDemoHostTest, AbortBeforeTheHostStartsEndsWithCantStart) {
    std::ofstream(Local("never.txt"), std::ios::binary) << "";
    m_file->SetFtCommand("NOTIND");  // the host never takes it
    m_file->SetHostFileName("NEVER");
    m_file->SetLocalFilename(Local("never.txt").string());
    // The application's own handlers give way to the box's while it shows.
    m_file->OnComplete = [](TOrvIndFile&) {};
    std::string shownFirst;
    double ink = 0;
    int abortCalls = 0;
    // Runs on the timer inside the box's own event loop, while Send is still waiting. The text and
    // the picture are taken before the click, which changes the message.
    m_whileShown = [&](TfrmRun& box) {
        shownFirst = box.Message().toStdString();
        ink = InkOf(*box.findChild<QLabel*>(QStringLiteral("lblMsg")));
        EXPECT_TRUE(box.grab().toImage().save(QStringLiteral(ORV_PICTURE_DIR "/indfile-progress.png"), "PNG"));
        box.AbortButton().click();
        ++abortCalls;
        // A second click does nothing: the button is off and the box already closing.
        EXPECT_FALSE(box.AbortButton().isEnabled());
        // Qt ignores click() on a disabled button, so the handler is called directly to reach its
        // own check for a repeated abort.
        box.bAbortClick();
        ++abortCalls;
    };
    try {
        m_file->Send();
        FAIL() << "no exception";
    } catch (const EOrvException& e) {
        EXPECT_STREQ("can't start.", e.what());
    }
    // Shows that the timer fired and both aborts returned; otherwise the checks inside the lambda
    // might never have run.
    EXPECT_EQ(2, abortCalls);
    EXPECT_EQ("Starting file transfer...", shownFirst);
    EXPECT_GT(ink, 0.01) << "the progress text is drawn";
    EXPECT_EQ(QDialog::Rejected, m_result);
    // One aborted event only, whatever the second click.
    EXPECT_EQ(std::vector<std::string>{"File transfer aborted. can't start.."}, m_texts);
    // The two stops at the end are expected: the error text "can't start." brings one and the
    // message adds its own.
    EXPECT_EQ("File transfer aborted. can't start..", m_finalText);
    // The OnComplete set before Send is not put back: the box leaves all four handlers empty.
    EXPECT_TRUE(EventsEmpty(*m_file));
}

TEST_P(FrmRunDemoHostTest, ALostSessionClosesTheBox) {
    std::ofstream(Local("lost.txt"), std::ios::binary) << "data";
    m_file->SetFtCommand("NOTIND");
    m_file->SetHostFileName("LOST");
    m_file->SetLocalFilename(Local("lost.txt").string());
    // Drops the session from inside the box's event loop. The box must then close by itself, and
    // Send raises the reason only after that.
    m_whileShown = [this](TfrmRun&) { m_session->Disconnect(); };
    try {
        m_file->Send();
        FAIL() << "no exception";
    } catch (const EOrvException& e) {
        EXPECT_STREQ("Session disconnected", e.what());
    }
    EXPECT_EQ(QDialog::Rejected, m_result);
    EXPECT_TRUE(EventsEmpty(*m_file));
}

// Runs each test once per mode.
INSTANTIATE_TEST_SUITE_P(Modes, FrmRunDemoHostTest, ::testing::Values("dft", "cut"));

}  // namespace
}  // namespace orv
