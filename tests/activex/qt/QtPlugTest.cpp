// The library's first object in a program with a QApplication plugs what the program lacks,
// leaves what it plugged itself, and everything plugged goes with the application.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QtLibraryTest.h"
#include "emulator/qt/OrvScreen.h"
#include "activex/qt/QtPlug.h"
#include "automation/OrvTrace.h"
#include "automation/hotspots/HotspotsEditor.h"
#include "automation/transfer/IndFileForms.h"
#include "automation/xml/XmlVirtualEditor.h"
#include "emulator/keyboard/KeyboardEditor.h"
#include "emulator/style/FontCatalog.h"
#include "engine/qt/SessionKinds.h"
#include "engine/session/OrvTelnet.h"
#include "engine/session/SessionEditor.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/OleControl.h"
#include "platform/qt/QtPrompter.h"
#include "printing/PrinterEditor.h"
#include "printing/PrinterObjects.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;

struct Pieces {
    bool waker, resolver, fonts, about, printerKinds, printDevices, printerEditor, keyboard, xmlVirtual, transfer, trace, screenPrinter;
};

Pieces PluggedPieces() {
    return {Dispatcher::HasWaker(),      HasWidgetResolver(),       InstalledFontCatalog() != nullptr,
            QtPrompter::AboutFormInstalled(), SessionKinds::Knows("TN3812"), PrintDeviceFactoryInstalled(),
            PrinterEditorInstalled(),
            KeyboardEditorInstalled(),   XmlVirtualEditorInstalled(), InstalledIndFileForms().EditSettings != nullptr,
            TOrvTrace::ViewerHookInstalled(), TOrvScreen::ScreenPrinterInstalled()};
}

std::vector<bool> AsList(const Pieces& p) {
    return {p.waker, p.resolver, p.fonts, p.about, p.printerKinds, p.printDevices, p.printerEditor, p.keyboard, p.xmlVirtual,
            p.transfer, p.trace, p.screenPrinter};
}

class QtPlugTest : public QtLibraryTest {};

// What a post routine added before the plug sees: it runs after the plug's own.
bool g_kindKnownAtTheEnd = true;
bool g_applicationStoodAtTheEnd = false;
void LookAtTheEnd() {
    g_kindKnownAtTheEnd = SessionKinds::Knows("TN3812");
    g_applicationStoodAtTheEnd = QCoreApplication::instance() != nullptr;
}

TEST_F(QtPlugTest, TheFirstObjectPlugsWhatTheProgramLacksAndTheApplicationTakesItAway) {
    // The program's own prompter and connection editor stay as they are.
    Prompter own;
    Prompter* before = SetPrompter(&own);
    std::vector<void*> shownIn;
    SetSessionEditorForm({[&](TOrvTelnet&, void* parent) { shownIn.push_back(parent); }, [](TOrvTelnet&, bool) {}});
    EXPECT_EQ(AsList(PluggedPieces()), std::vector<bool>(12, false)) << "nothing before the first object";
    {
        DispatchClient control(Create("OrvLib.ORV3270X"));
        EXPECT_EQ(AsList(PluggedPieces()), std::vector<bool>(12, true));
        EXPECT_EQ(CurrentPrompter(), &own);
        control.Call("ShowEditor", {Variant(std::int32_t{0})});
        EXPECT_EQ(shownIn.size(), 1u) << "the program's editor is the one shown";
        DispatchClient second(Create("OrvLib.ORV5250X"));
    }
    m_application.reset();
    EXPECT_EQ(AsList(PluggedPieces()), std::vector<bool>(12, false)) << "the plug goes with the application";
    EXPECT_EQ(CurrentPrompter(), &own);
    EXPECT_TRUE(SessionEditorInstalled()) << "what the program plugged stays";
    SetSessionEditorForm({});
    SetPrompter(before);
}

TEST_F(QtPlugTest, AProgramsOwnPiecesGoWithTheirObjectAndTheFirstObjectPlugsOnlyTheRest) {
    {
        activex::QtProgramPieces pieces;
        const Pieces own = PluggedPieces();
        EXPECT_TRUE(own.waker && own.fonts && own.about && own.printerKinds && own.keyboard && own.xmlVirtual &&
                    own.transfer && own.screenPrinter);
        EXPECT_TRUE(SessionEditorInstalled());
        EXPECT_TRUE(HotspotsEditorInstalled());
        EXPECT_NE(dynamic_cast<QtPrompter*>(CurrentPrompter()), nullptr);
        EXPECT_FALSE(own.resolver || own.printDevices || own.printerEditor || own.trace) << "left to the first object";
        DispatchClient control(Create("OrvLib.ORV3270X"));
        EXPECT_EQ(AsList(PluggedPieces()), std::vector<bool>(12, true));
    }
    const Pieces left = PluggedPieces();
    EXPECT_FALSE(left.waker || left.fonts || left.about || left.printerKinds || left.keyboard || left.xmlVirtual ||
                 left.transfer || left.screenPrinter);
    EXPECT_FALSE(SessionEditorInstalled());
    EXPECT_FALSE(HotspotsEditorInstalled());
    EXPECT_EQ(CurrentPrompter(), nullptr);
    EXPECT_TRUE(left.resolver && left.printDevices && left.printerEditor && left.trace)
        << "the plug's stay with the application";
    m_application.reset();
    EXPECT_EQ(AsList(PluggedPieces()), std::vector<bool>(12, false));
}

// An application made on demand goes at exit: the plug is out before the application's own
// teardown, not after it with the application's children.
TEST_F(QtPlugTest, ThePlugIsTakenOutWhileTheApplicationStillStands) {
    qAddPostRoutine(&LookAtTheEnd);
    {
        DispatchClient control(Create("OrvLib.ORV3270X"));
        ASSERT_TRUE(SessionKinds::Knows("TN3812"));
    }
    m_application.reset();
    EXPECT_TRUE(g_applicationStoodAtTheEnd);
    EXPECT_FALSE(g_kindKnownAtTheEnd) << "the plug's pieces were still in when the application went";
}

TEST_F(QtPlugTest, WithoutAPrompterOfItsOwnTheProgramGetsTheQtPrompterUntilTheApplicationGoes) {
    ASSERT_EQ(CurrentPrompter(), nullptr);
    DispatchClient pool(Create("OrvLib.OrvXPool"));
    EXPECT_NE(dynamic_cast<QtPrompter*>(CurrentPrompter()), nullptr);
    EXPECT_TRUE(SessionEditorInstalled());
    m_application.reset();
    EXPECT_EQ(CurrentPrompter(), nullptr);
    EXPECT_FALSE(SessionEditorInstalled());
    // An object that outlives the application still works and goes without harm.
    pool.Put("TimeOut", Variant(std::int32_t{5}));
    EXPECT_EQ(pool.Get("TimeOut").ToI4(), 5);
}

}  // namespace
