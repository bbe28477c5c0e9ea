// The IND$FILE control in a container's process: with its default ShowEditor, Run shows the
// "File Transfer Settings" dialog first, and its Cancel ends Run with no transfer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <string>

#include "QtLibraryTest.h"
#include "platform/com/DispatchClient.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

namespace indfile_dialog_test {

using orv::com::Variant;
using orv::test::kBoundMs;

class IndFileDialogTest : public QtLibraryTest {};

// Signs on to the demo host, prepares a transfer over that session, then lets a timer cancel the
// dialog that Send opens. The checks afterwards cover both ends: the control reports no bytes and
// no abort, and the host has neither a new file nor a changed screen.
TEST_F(IndFileDialogTest, TheSettingsDialogComesFirstAndItsCancelTransfersNothing) {
    const std::filesystem::path hostFiles = m_folder.Path("host");
    std::filesystem::create_directories(hostFiles);
    FakeHostOptions options;
    options.filesPath = hostFiles.string();
    FakeHost host(FakeHostScript::Demo("3270"), options);
    ASSERT_TRUE(host.Started()) << host.Report();
    DispatchClient session(Create("OrvLib.ORV3270X"));
    session.Put("Host", Variant("127.0.0.1"));
    session.Put("Port", Variant(std::int32_t{host.Port()}));
    session.Call("Connect");
    ASSERT_TRUE(session.Call("WaitFor", {Variant("Sign On"), Variant(kBoundMs)}).Bool());
    // Text can arrive while the keyboard is still locked, so each wait for a screen is followed by
    // a wait for the unlock before going on.
    ASSERT_TRUE(session.Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
    // "@T" is Tab and "@E" is Enter: "guest" goes in the first field, "demo" in the next, and the
    // screen is sent.
    session.Call("SendKeys", {Variant("guest@Tdemo@E")});
    ASSERT_TRUE(session.Call("WaitFor", {Variant("Main Menu"), Variant(kBoundMs)}).Bool());
    ASSERT_TRUE(session.Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());

    DispatchClient file(Create("OrvLib.OrvXIndFile"));
    file.Put("TelnetControl", Variant(session.Object().Get()));
    file.Put("UseStream", Variant(true));
    file.Put("Text", Variant("never sent\r\n"));
    file.Put("HostFileName", Variant("CANCEL"));
    // This does not suppress the settings dialog, which is still expected below; that one follows
    // ShowEditor, left here at its default.
    file.Put("ShowDialog", Variant(false));

    std::string title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The title doubles as the "already handled" flag: once it is filled, later ticks return
        // at once.
        if (!modal || !title.empty()) return;
        title = modal->windowTitle().toStdString();
        if (auto* cancel = modal->findChild<QPushButton*>(QStringLiteral("bCancel"))) {
            cancel->click();
        } else {
            // A modal window without that button is closed all the same, so Send can return and
            // the title check shows which window came up.
            modal->close();
        }
    });
    poll.start(20);
    file.Call("Send");
    poll.stop();
    EXPECT_EQ(title, "File Transfer Settings");
    // Cancelling is not reported as an abort.
    EXPECT_EQ(file.Get("AbortString").ToAnsi(), "");
    EXPECT_EQ(file.Get("Bytes").ToI4(), 0);
    EXPECT_FALSE(std::filesystem::exists(hostFiles / "CANCEL")) << "no transfer ran";
    // A bound of 0 asks about the screen as it stands, without waiting for it to come back.
    EXPECT_TRUE(session.Call("WaitFor", {Variant("Main Menu"), Variant(std::int32_t{0})}).Bool()) << "no command typed";
    session.Call("Disconnect");
}

}  // namespace indfile_dialog_test
