// The "Hot Spots Settings" page of the hotspot control in the installed property frame, over a
// control linked to an XML profile store: its size and picture, and a hotspot added in the
// embedded editor, kept by Apply and dropped by Cancel. ShowEditor embeds the same editor in
// a widget whose id it is given, or opens it as a dialog for 0.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "FrameDriver.h"
#include "QtLibraryTest.h"
#include "activex/qt/NativeWidgets.h"
#include "activex/qt/PropertyFrame.h"
#include "automation/hotspots/OrvHotspots.h"
#include "automation/qt/OrvHotSpotsDlg.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/ComponentHandles.h"
#include "platform/com/DispatchClient.h"
#include "tests/support/TestFolder.h"

namespace orv::activex::hotspots_page {

using com::DispatchClient;
using com::HRESULT;
using com::Variant;

// Gives each test a new XML store seeded with one hotspot, "Kept", and a control linked to it. The
// counts of 1 and 2 in the tests rest on that single seed, so another entry in the file would
// shift them.
class HotSpotsPageTest : public QtLibraryTest {
protected:
    // Order matters: the file exists before FileName names it, and the store has its file before
    // the control is linked to it.
    void SetUp() override {
        QtLibraryTest::SetUp();
        const std::string path = m_scratch.Path("store.xml");
        WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE><HotSpots>"
                             "<Hotspot Name=\"Kept\" Id=\"{00000000-0000-0000-0000-00000000000A}\" Pattern=\"F3\"/>"
                             "</HotSpots></ORVANE>\r\n");
        m_store = Create("OrvLib.OrvXProfiles");
        DispatchClient(m_store).Put("FileName", Variant(path));
        m_control = Create("OrvLib.OrvXHotSpots");
        DispatchClient(m_control).Put("ProfilesControl", Variant(m_store.Get()));
    }
    // The control goes before the store it is linked to, and both before the base TearDown. Left
    // to the member destructors, they would be released only after the base had finished.
    void TearDown() override {
        m_control.Reset();
        m_store.Reset();
        QtLibraryTest::TearDown();
    }

    // Reads the control's own set over automation, while Stored asks the store, so a test can tell
    // an edit held by the control from one that was saved.
    std::int32_t Count() { return DispatchClient(m_control).Get("Count").ToI4(); }
    std::vector<std::string> Stored() {
        // The handle leads to the native object in this process, since Reload and GetItems are
        // called on the class itself. Reload comes first so the answer does not rest on a list
        // already in memory.
        auto* store = ComponentHandles::ResolveAs<TOrvProfiles>(DispatchClient(m_store).Call("GetControlHandle").ToI4());
        store->Reload();
        return store->GetItems("HotSpots");
    }
    // Adds "Added" in the page's editor, then closes the frame with `button`.
    void AddAndClose(PropertyFrame& frame, const char* button) {
        auto* editor = frame.findChild<TOrvHotSpotsDlg*>();
        // A failed assertion leaves only this helper, with the frame still open; WithFrame rejects
        // it once the script ends.
        ASSERT_NE(editor, nullptr);
        editor->edDescription().setText(QStringLiteral("Added"));
        editor->edPattern().setText(QStringLiteral("Help"));
        editor->btnAddClick();
        Button(frame, button)->click();
    }

    // Declared before the two pointers and so destroyed after them: the folder outlives the
    // objects that use its file.
    orv::TestFolder m_scratch{"orv-hotspots-page"};
    com::ComPtr<com::IDispatch> m_store;
    com::ComPtr<com::IDispatch> m_control;
};

TEST_F(HotSpotsPageTest, ThePageEmbedsTheEditorAtItsSize) {
    const HRESULT result = OpenControlPages(m_control, "Hot", [&](PropertyFrame& frame) {
        auto* tabs = frame.findChild<QTabWidget*>(QStringLiteral("tabs"));
        // A fatal assertion here returns from the script, not from the test; WithFrame then
        // cancels the frame and the result is still checked.
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Hot Spots Settings"));
        auto* page = tabs->widget(0)->findChild<QWidget*>(QStringLiteral("PropertyPage"));
        ASSERT_NE(page, nullptr);
        // Lower bounds, because the frame's layout may stretch the page beyond its own size.
        EXPECT_GE(page->width(), 350);
        EXPECT_GE(page->height(), 268);
        auto* editor = frame.findChild<TOrvHotSpotsDlg*>();
        ASSERT_NE(editor, nullptr);
        // Qt reports a widget visible only when its ancestors are too, so this also shows that the
        // page holding the editor is the one on display.
        EXPECT_TRUE(editor->isVisible());
        EXPECT_FALSE(editor->bOk().isVisible()) << "the page's frame has the buttons";
        EXPECT_EQ(editor->cmbHotSpots().count(), 1) << "the set's hotspot is listed";
        // Nothing has been edited yet: Apply is expected to be enabled from the start.
        EXPECT_TRUE(Button(frame, "frameApply")->isEnabled());
        // The picture is for looking at; only the success of saving it is checked, not its
        // content.
        const QImage picture = frame.grab().toImage();
        EXPECT_TRUE(picture.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/hotspots-page.png"), "PNG"));
        Button(frame, "frameCancel")->click();
    });
    EXPECT_EQ(result, S_OK);
}

// Both rounds use one control, so the numbers chain: 1, still 1 after Cancel, then 2 after Apply.
// An entry that survived the cancelled round would make the last count 3.
TEST_F(HotSpotsPageTest, AHotspotAddedInThePageIsKeptByApplyAndDroppedByCancel) {
    ASSERT_EQ(Count(), 1);
    OpenControlPages(m_control, "Hot", [&](PropertyFrame& frame) { AddAndClose(frame, "frameCancel"); });
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Stored().size(), 1u) << "Cancel writes nothing to the store";

    OpenControlPages(m_control, "Hot", [&](PropertyFrame& frame) {
        AddAndClose(frame, "frameApply");
        // Counted while the frame is still open, so it is Apply that hands the set over and not
        // the closing of the frame. The Cancel that follows must not take it back.
        EXPECT_EQ(Count(), 2) << "Apply hands the edited set over";
        Button(frame, "frameCancel")->click();
    });
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Stored().size(), 2u) << "Apply saved the set to the store";
}

TEST_F(HotSpotsPageTest, ShowEditorEmbedsTheEditorInTheWidgetItNames) {
    QWidget container;
    container.show();  // the editor fills its lists as it shows
    // The id travels as a 32-bit integer argument, hence the cast.
    const auto id = static_cast<std::int32_t>(WindowOf(&container));
    DispatchClient(m_control).Call("ShowEditor", {Variant(id)});
    auto* editor = container.findChild<TOrvHotSpotsDlg*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->cmbHotSpots().count(), 1);
}

TEST_F(HotSpotsPageTest, ShowEditorWithZeroOpensTheEditorAsADialog) {
    bool seen = false;
    QTimer poll;
    // The dialog runs its own event loop inside ShowEditor, so the timer must be set up and
    // started before the call. A tick that finds no editor does nothing, and `seen` limits the
    // handling to one. Rejecting the dialog is what lets the call return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* modal = dynamic_cast<TOrvHotSpotsDlg*>(QApplication::activeModalWidget());
        if (!modal || seen) return;
        seen = true;
        EXPECT_EQ(modal->cmbHotSpots().count(), 1);
        modal->reject();
    });
    poll.start(20);
    DispatchClient(m_control).Call("ShowEditor", {Variant(std::int32_t{0})});
    EXPECT_TRUE(seen) << "no modal editor showed";
    EXPECT_EQ(Count(), 1);
}

}  // namespace orv::activex::hotspots_page
