// The "Connection Setting" page of the display session controls, in the installed property
// frame, over controls made through the library and read back through IDispatch.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

#include "FrameDriver.h"
#include "activex/PageIds.h"
#include "activex/qt/PropertyFrame.h"
#include "activex/qt/PropertyPage.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/PropertyPages.h"
#include "QtLibraryTest.h"
#include "tests/support/ScriptedPrompter.h"

namespace orv::activex {
namespace {

using com::HRESULT;

// Types a new host and port into the open connection page, presses the frame's buttons and checks
// what the control then holds. The loops over kControls run the same steps for both session
// controls, on freshly made objects, so no test inherits values from another. The script passed to
// OpenPages works on the open frame: checks inside the lambda see the page while it is up, and
// checks after the call see what closing it left behind. The last test gives the page an object it
// can't edit.
struct Control {
    const char* progId;
    const char* picture;
};
const Control kControls[] = {{"OrvLib.ORV3270X", "property-frame-3270.png"},
                             {"OrvLib.ORV5250X", "property-frame-5250.png"}};

// The frame is the one the library plugs at its first object, as in a container's process.
class ConnectionPageTest : public QtLibraryTest {
protected:

    // The control's own pages in the installed frame, the script run on it.
    static HRESULT OpenPages(const com::ComPtr<com::IDispatch>& control, const std::function<void(PropertyFrame&)>& script) {
        return OpenControlPages(control, "Session", script);
    }

    // The search goes through all descendants, so the frame serves as root although the edit sits
    // deep inside a tab. The name must exist on the page, because callers use the result at once.
    static QLineEdit* Edit(QWidget& frame, const char* name) {
        auto* edit = frame.findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    static void Retype(QWidget& frame, const char* name, const char* text) {
        QLineEdit* edit = Edit(frame, name);
        // With everything selected, the first key replaces the old text; otherwise "new.example"
        // would be added to "old.example". The keys arrive as key events, so the edit's typing
        // filter applies, which it does not for setText.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    // Made through the library, reading "old.example" port 2023.
    static com::ComPtr<com::IDispatch> MakeControl(const char* progId) {
        auto control = Create(progId);
        com::DispatchClient client(control);
        client.Put("Host", com::Variant("old.example"));
        client.Put("Port", com::Variant(std::int32_t{2023}));
        return control;
    }
    // Asks the control and not the page, so a value still waiting in an edit does not show up
    // here. Returning both as a pair lets one comparison catch a host applied without its port.
    static std::pair<std::string, std::int32_t> HostAndPort(const com::ComPtr<com::IDispatch>& control) {
        com::DispatchClient client(control);
        return {client.Get("Host").ToAnsi(), client.Get("Port").ToI4()};
    }
};

TEST_F(ConnectionPageTest, AHostAndPortTypedInThePageReachTheControlOnApply) {
    for (const Control& kind : kControls) {
        SCOPED_TRACE(kind.progId);
        const auto control = MakeControl(kind.progId);
        const HRESULT result = OpenPages(control, [&](PropertyFrame& frame) {
            auto* tabs = frame.findChild<QTabWidget*>(QStringLiteral("tabs"));
            // A fatal assertion in the script leaves only the lambda; the checks after OpenPages
            // still run.
            ASSERT_NE(tabs, nullptr);
            ASSERT_EQ(tabs->count(), 1);
            EXPECT_EQ(tabs->tabText(0), QStringLiteral("Connection Setting"));
            auto* page = tabs->widget(0)->findChild<QWidget*>(QStringLiteral("PropertyPage"));
            ASSERT_NE(page, nullptr);
            // Lower bounds only: the frame may give the page more room than this.
            EXPECT_GE(page->width(), 350);
            EXPECT_GE(page->height(), 268);
            EXPECT_EQ(Edit(frame, "eAddress")->text(), QStringLiteral("old.example"));
            QPushButton* apply = Button(frame, "frameApply");
            EXPECT_FALSE(apply->isEnabled());
            Retype(frame, "eAddress", "new.example");
            Retype(frame, "ePort", "2324");
            EXPECT_TRUE(apply->isEnabled());
            EXPECT_EQ(HostAndPort(control), std::make_pair(std::string("old.example"), 2023)) << "nothing before Apply";
            apply->click();
            EXPECT_EQ(HostAndPort(control), std::make_pair(std::string("new.example"), 2324));
            EXPECT_FALSE(apply->isEnabled());
            const QImage picture = frame.grab().toImage();
            // Each kind has its own file name, so the second pass does not overwrite the first
            // picture.
            EXPECT_TRUE(picture.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/") + QString::fromLatin1(kind.picture), "PNG"));
            Button(frame, "frameOk")->click();
        });
        EXPECT_EQ(result, S_OK);
        // OK came after Apply with nothing left modified, so the applied values must still stand.
        EXPECT_EQ(HostAndPort(control), std::make_pair(std::string("new.example"), 2324));
    }
}

TEST_F(ConnectionPageTest, OkAppliesAndCancelLeavesTheControlAsItWas) {
    for (const Control& kind : kControls) {
        SCOPED_TRACE(kind.progId);
        struct Case {
            const char* button;
            std::pair<std::string, std::int32_t> after;
        };
        // Each case starts from a new control at old.example and 2023. Cancel must leave that
        // pair, while OK must store other.example and 992 without a press of Apply.
        for (const Case& c : {Case{"frameCancel", {"old.example", 2023}}, Case{"frameOk", {"other.example", 992}}}) {
            const auto control = MakeControl(kind.progId);
            OpenPages(control, [&](PropertyFrame& frame) {
                Retype(frame, "eAddress", "other.example");
                Retype(frame, "ePort", "992");
                Button(frame, c.button)->click();
                EXPECT_FALSE(frame.isVisible()) << c.button;
            });
            EXPECT_EQ(HostAndPort(control), c.after) << c.button;
        }
    }
}

TEST_F(ConnectionPageTest, ABadPortShowsInvalidInputAndAppliesNothing) {
    for (const Control& kind : kControls) {
        SCOPED_TRACE(kind.progId);
        // Made anew for each control, so the list of messages starts empty and the exact
        // comparison below also proves that the message came once.
        ScriptedPrompter prompter({});
        const auto control = MakeControl(kind.progId);
        OpenPages(control, [&](PropertyFrame& frame) {
            // The host is valid and only the port is bad. Reading old.example afterwards shows
            // that one bad field holds back the good one too.
            Retype(frame, "eAddress", "new.example");
            Edit(frame, "ePort")->setText(QStringLiteral("23x"));  // pasted: the typing filter lets it pass
            Button(frame, "frameOk")->click();
            EXPECT_TRUE(frame.isVisible());
            EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Session Properties|Invalid input value"});
            EXPECT_TRUE(Button(frame, "frameApply")->isEnabled()) << "still modified";
            // The refused OK leaves the frame open, so the script has to close it another way.
            Button(frame, "frameCancel")->click();
        });
        EXPECT_EQ(HostAndPort(control), std::make_pair(std::string("old.example"), 2023));
    }
}

TEST_F(ConnectionPageTest, AnObjectThatIsNoSessionControlGetsThePageWithItsReason) {
    const auto profiles = Create("OrvLib.OrvXProfiles");
    const com::CLSID pages[] = {kConnectionPage};
    // The array holds plain pointers without a reference of their own; profiles keeps the object
    // alive during the call.
    com::IUnknown* objects[] = {profiles.Get()};
    WithFrame([&] { return com::OleCreatePropertyFrame({0, "Profiles", objects, pages}); },
              [](PropertyFrame& frame) {
                  auto* why = frame.findChild<QLabel*>(QStringLiteral("lbPageError"));
                  ASSERT_NE(why, nullptr);
                  EXPECT_TRUE(why->text().contains(QString::fromLatin1(kPageControlText))) << why->text().toStdString();
              });
}

}  // namespace
}  // namespace orv::activex
