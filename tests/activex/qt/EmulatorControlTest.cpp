// The screen and status bar controls by name, offscreen, placed in a container window: linked
// to a 3270 control on the demo host, a keyboard hook and each other they make a terminal; the
// screen's positions, pixels, style bytes and font; its one-sink events; the bar's panels and
// its font object; both controls refused without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTabWidget>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <optional>
#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "OrvLib.h"
#include "QtLibraryTest.h"
#include "activex/ControlWidget.h"
#include "activex/qt/NativeWidgets.h"
#include "activex/qt/OrvXEmulator.h"
#include "activex/OrvXHotSpots.h"
#include "activex/qt/PropertyFrame.h"
#include "emulator/qt/OrvColorBox.h"
#include "emulator/qt/ScrSettings.h"
#include "FrameDriver.h"
#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvStatusBar.h"
#include "platform/ComponentHandles.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OleControl.h"
#include "platform/com/OleFont.h"
#include "platform/com/RegistryFile.h"
#include "platform/com/ComModule.h"
#include "platform/com/SafeArray.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CupsPeer.h"
#include "tests/support/PdfText.h"
#include "tests/support/S3270Screen.h"
#include "tests/support/TestFolder.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

namespace orv::activex {
namespace emulator_test {

using com::ComPtr;
using com::DispatchClient;
using com::Variant;

// Checks the controls from two sides: a test acts through IDispatch or through key and mouse
// events, then looks at the other side, often at the engine widget found through the control's
// handle. The fixture gives each test a new screen in a window, and tests add the session,
// keyboard hook or status bar they need. Host traffic arrives while events are pumped, so
// ConnectToDemo and Shows wait for a text and a free keyboard before a test goes on. Event ids
// gather in heard, which tests clear between phases.
constexpr int kInsertPanel = 3;
constexpr int kCursorPanel = 4;
constexpr int kStatePanel = 0;

std::string TrimRight(std::string text) {
    // For "AB  " the last non-blank is at 1, so erasing starts at 2. For an empty or blank text
    // the search gives npos, and npos + 1 wraps to 0, which erases everything.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The 24 rows of the demo host's sign-on screen as s3270 reads them, trailing blanks cut.
std::vector<std::string> S3270SignOnRows(std::uint16_t port) {
    std::vector<std::string> rows = test::S3270Rows(port);
    for (std::string& row : rows) row = TrimRight(row);
    return rows;
}

// Every 80 characters of a screen's text as a row, trailing blanks cut.
std::vector<std::string> RowsOf(const std::string& text) {
    std::vector<std::string> rows;
    // A 24 by 80 screen has 1920 characters and gives 24 rows. substr stops at the end of the
    // text, so a short tail still becomes a row, and an empty text gives none.
    for (std::size_t at = 0; at < text.size(); at += 80) rows.push_back(TrimRight(text.substr(at, 80)));
    return rows;
}

// Anything but a byte array comes back as an empty vector, the same as an array without elements.
// A caller that needs real bytes has to check the size, as the ScreenProps test does.
std::vector<std::uint8_t> BytesOf(const Variant& value) {
    return value.Type() == (com::VT_ARRAY | com::VT_UI1) ? com::BytesOfArray(*value.Raw().parray) : std::vector<std::uint8_t>{};
}

// The -1 remains when the value is no byte array, so it can't be mistaken for the bounds 0 and 1
// used here.
std::int32_t LowerBoundOf(const Variant& value) {
    std::int32_t low = -1;
    if (value.Type() == (com::VT_ARRAY | com::VT_UI1)) com::SafeArrayGetLBound(value.Raw().parray, 1, &low);
    return low;
}

// The dark pixels of a picture: what bold text adds.
int DarkPixels(const QImage& picture) {
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y) {
        // qGray runs from 0 for black to 255 for white. A pixel at 95 counts and one at 96 does
        // not, so the pale edges of smoothed letters are left out.
        for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 96 ? 1 : 0;
    }
    return dark;
}

// The screen exists from SetUp on, while bar, hook and session stay null until a test makes them.
// Helpers that use one of these, such as BarEngine or Shows, must come after the step that creates
// it.
class EmulatorControlTest : public QtLibraryTest {
protected:
    void SetUp() override {
        QtLibraryTest::SetUp();
        screenObject = Create("OrvLib.OrvXEmulator");
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with members that were never set.
        ASSERT_TRUE(screenObject);
        screen = std::make_unique<DispatchClient>(screenObject);
        window = std::make_unique<QWidget>();
        // The screen takes the top 520 pixels; the bar that MakeBar adds covers 530 to 556, inside
        // the height of 560.
        window->resize(820, 560);
        Place(screenObject, QRect(0, 0, 820, 520));
        window->show();
    }
    void TearDown() override {
        // The sinks go first because the wait below pumps events. Their handlers use this fixture
        // and, in the hotspot test, a local vector that no longer exists by now.
        sinks.Clear();
        if (session) {
            session->Call("Disconnect");
            PumpUntil([&] { return !session->Call("IsConnected").Bool(); });
        }
        // The loop takes addresses because a unique_ptr can't be copied. The clients let go of
        // their objects before the last references are reset below.
        for (auto* client : {&bar, &hook, &session, &screen}) client->reset();
        barObject.Reset();
        screenObject.Reset();
        // Deleting a QWidget deletes its children, and Place made the controls' widgets children
        // of this window. It goes after the controls, so they are not left with widgets deleted
        // under them.
        window.reset();
        QtLibraryTest::TearDown();
    }

    // Puts a visible control's widget into the window, as a container does.
    QWidget* Place(const ComPtr<com::IDispatch>& control, const QRect& where) {
        com::NativeWindow id = 0;
        EXPECT_EQ(control.As<com::IWidgetControl>()->GetWidget(&id), S_OK);
        QWidget* widget = WidgetOf(id);
        EXPECT_NE(widget, nullptr);
        if (!widget) return nullptr;
        widget->setParent(window.get());
        widget->setGeometry(where);
        // setParent hides a widget even if it was visible before, so it has to be shown again in
        // its new window.
        widget->show();
        return widget;
    }
    // Gets past IDispatch to the widget itself, for state and geometry that a test compares with
    // the control's answers. The result is a plain reference and does not keep the control alive.
    TOrvEmulator& Engine() const {
        auto* engine = ComponentHandles::ResolveAs<TOrvEmulator>(screen->Call("GetControlHandle").ToI4());
        EXPECT_NE(engine, nullptr);
        return *engine;
    }
    // Needs MakeBar first. A reference taken before the bar is replaced belongs to the old bar, so
    // it has to be fetched again afterwards.
    TOrvStatusBar& BarEngine() const {
        auto* engine = ComponentHandles::ResolveAs<TOrvStatusBar>(bar->Call("GetControlHandle").ToI4());
        EXPECT_NE(engine, nullptr);
        return *engine;
    }
    void MakeBar() {
        barObject = Create("OrvLib.OrvXStatusBar");
        ASSERT_TRUE(barObject);
        bar = std::make_unique<DispatchClient>(barObject);
        Place(barObject, QRect(0, 530, 820, 26));
    }
    // Keeps only the ids, in order of arrival, and ignores the arguments. The screen accepts a
    // single sink, so a second call without clearing sinks in between would fail.
    void Listen() {
        ASSERT_TRUE(sinks.Add(screenObject, orvlib::IOrvXEmulatorEventsDesc().iid, [this](com::DISPID id, com::DISPPARAMS&) {
            heard.push_back(id);
            return S_OK;
        }));
    }
    bool Heard(com::DISPID id) const { return std::find(heard.begin(), heard.end(), id) != heard.end(); }

    // A 3270 control on the demo host, linked to the screen, showing the sign-on screen.
    void ConnectToDemo(FakeHost& host) {
        session = std::make_unique<DispatchClient>(Create("OrvLib.ORV3270X"));
        session->Put("Host", Variant("127.0.0.1"));
        session->Put("Port", Variant(std::int32_t{host.Port()}));
        // Connect takes no arguments, so host and port must be set before it. The screen is linked
        // first too, and so is already attached when the sign-on screen arrives.
        screen->Put("TelnetControl", Variant(session->Object().Get()));
        session->Call("Connect");
        ASSERT_TRUE(Shows("Sign On"));
    }
    // The screen control shows the text with a free keyboard.
    bool Shows(const std::string& text) const {
        // The text alone is not enough: it can be there while the keyboard is still locked, and
        // keys typed then would not reach the host. The wait ends when the text is found, the
        // screen's input is not inhibited and the session is unlocked. It yields false if that
        // does not happen in time. session must be set.
        return PumpUntil([&] {
            QApplication::processEvents();
            return screen->Get("Text").ToAnsi().find(text) != std::string::npos && !screen->Get("IsInputInhibited").Bool() &&
                   !session->Get("IsLocked").Bool();
        });
    }

    ComPtr<com::IDispatch> screenObject;
    ComPtr<com::IDispatch> barObject;
    std::unique_ptr<DispatchClient> screen;
    std::unique_ptr<DispatchClient> bar;
    std::unique_ptr<DispatchClient> session;
    std::unique_ptr<DispatchClient> hook;
    std::unique_ptr<QWidget> window;
    AdvisedSinks sinks;
    // Nothing empties this on its own. A test that wants to know about new events clears it first,
    // or ids from an earlier step would satisfy Heard.
    std::vector<com::DISPID> heard;
};

TEST_F(EmulatorControlTest, LinkedToTheDemoHostItShowsTheScreenS3270Reads) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ConnectToDemo(host);

    const std::string text = screen->Get("Text").ToAnsi();
    EXPECT_EQ(text, screen->Call("GetText").ToAnsi()) << "Text is GetText with every default";
    // Each connection of the demo gets a terminal name of its own.
    const auto sameTerminal = [](std::vector<std::string> rows) {
        // s3270 makes a connection of its own and so gets another number than the control.
        // DEMO0001 and DEMO0002 both become DEMOnnnn, which has the same length, so the columns
        // after it do not move.
        for (std::string& row : rows) row = std::regex_replace(row, std::regex("DEMO\\d{4}"), "DEMOnnnn");
        return rows;
    };
    EXPECT_EQ(sameTerminal(RowsOf(text)), sameTerminal(S3270SignOnRows(host.Port())));

    EXPECT_EQ(screen->Call("RowColToPos", {Variant(1), Variant(1)}).ToI4(), 1);
    // Rows, columns and the resulting position all count from 1: row 3, column 12 is two full rows
    // plus 12, or 172.
    EXPECT_EQ(screen->Call("RowColToPos", {Variant(3), Variant(12)}).ToI4(), 2 * 80 + 12);
    DispatchClient fields(session->Get("HostFields").Dispatch());
    EXPECT_EQ(screen->Get("CursorPos").ToI4(), fields.Get("CursorPos").ToI4() - 1) << "0-based beside the session's 1-based";
    // Both ends are included, so 81 to 160 is the whole second row, which starts at index 80 of
    // the 0-based string.
    EXPECT_EQ(screen->Call("GetText", {Variant(81), Variant(160)}).ToAnsi(), text.substr(80, 80));

    // Unlinked with an empty VARIANT, the screen goes blank.
    screen->Put("TelnetControl", Variant());
    EXPECT_EQ(screen->Get("Text").ToAnsi().find_first_not_of(" "), std::string::npos);
}

TEST_F(EmulatorControlTest, TheSignOnTypedThroughTheHookReachesTheMenuAndRaisesTheEvents) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    hook = std::make_unique<DispatchClient>(Create("OrvLib.OrvXAidHook"));
    screen->Put("AidHookControl", Variant(hook->Object().Get()));
    ConnectToDemo(host);
    Listen();
    window->activateWindow();
    // setFocus gives a widget the focus only while its window is active, so the test waits for
    // activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TOrvEmulator& widget = Engine();
    widget.setFocus();

    QTest::keyClick(&widget, Qt::Key_Control);  // Reset: the keyboard's inhibit lifts
    QTest::keyClicks(&widget, QStringLiteral("joe"));
    QTest::keyClick(&widget, Qt::Key_Tab);
    QTest::keyClicks(&widget, QStringLiteral("demo"));
    QTest::keyClick(&widget, Qt::Key_Return);
    ASSERT_TRUE(Shows("Main Menu")) << screen->Get("Text").ToAnsi();
    EXPECT_TRUE(Heard(kOnCursorPos));
    EXPECT_TRUE(Heard(kOnInputInhibitChange)) << "Reset";

    // A status bar that links and unlinks takes none of the events.
    MakeBar();
    bar->Put("EmulatorControl", Variant(screenObject.Get()));
    bar->Put("EmulatorControl", Variant());
    // The same ids were already heard during the sign-on. After this, the three checks at the end
    // can be met only by events raised since the bar was unlinked.
    heard.clear();
    screen->Put("InsertMode", Variant(true));
    QTest::keyClick(&widget, Qt::Key_Control);
    QTest::keyClick(&widget, Qt::Key_F3);
    ASSERT_TRUE(Shows("Signed off")) << screen->Get("Text").ToAnsi();
    EXPECT_TRUE(Heard(kOnInsertModeChange));
    EXPECT_TRUE(Heard(kOnInputInhibitChange));
    EXPECT_TRUE(Heard(kOnCursorPos));
}

TEST_F(EmulatorControlTest, EventsGoToOneSinkAndOnlyWhileItIsConnected) {
    screen->Put("InsertMode", Variant(true));  // no sink: nothing to reach
    Listen();
    // The change made before the sink was connected is not delivered late.
    EXPECT_TRUE(heard.empty());
    com::ComPtr<com::IConnectionPoint> point;
    ASSERT_EQ(screenObject.As<com::IConnectionPointContainer>()->FindConnectionPoint(orvlib::IOrvXEmulatorEventsDesc().iid,
                                                                                    point.Out()),
              S_OK);
    // This sink offers the right events interface, so the refusal comes from the limit of one
    // connection and not from a wrong interface.
    auto second = com::New<com::EventSink>(std::vector<com::IID>{orvlib::IOrvXEmulatorEventsDesc().iid},
                                           [](com::DISPID, com::DISPPARAMS&) { return S_OK; });
    std::uint32_t cookie = 0;
    EXPECT_EQ(point->Advise(second.Get(), &cookie), CONNECT_E_ADVISELIMIT);

    screen->Put("InsertMode", Variant(false));
    screen->Put("CursorPos", Variant(85));
    // The whole list is compared, so an extra event, a missing one or the wrong order fails.
    // InsertMode was true before, which makes setting it to false a real change.
    EXPECT_EQ(heard, (std::vector<com::DISPID>{kOnInsertModeChange, kOnCursorPos}));
    EXPECT_EQ(screen->Get("CursorPos").ToI4(), 85);
    sinks.Clear();
    heard.clear();
    screen->Put("InsertMode", Variant(true));
    EXPECT_TRUE(heard.empty());
}

TEST_F(EmulatorControlTest, PixelsOfAPositionFollowTheMargins) {
    Engine().SetCenterDisplay(false);  // centred, the margins only bound the fitted font
    const std::int32_t x = screen->Call("PosToPixelX", {Variant(1)}).ToI4();
    const std::int32_t y = screen->Call("PosToPixelY", {Variant(1)}).ToI4();
    EXPECT_EQ(x, Engine().CellRect(0, 0).left());
    EXPECT_EQ(y, Engine().CellRect(0, 0).top());
    // Adds to whatever the margin is now, so the test does not depend on the default margins. Ten
    // more pixels must move the first cell by exactly ten.
    screen->Put("LeftMargin", Variant(screen->Get("LeftMargin").ToI4() + 10));
    screen->Put("TopMargin", Variant(screen->Get("TopMargin").ToI4() + 10));
    EXPECT_EQ(screen->Call("PosToPixelX", {Variant(1)}).ToI4(), x + 10);
    EXPECT_EQ(screen->Call("PosToPixelY", {Variant(1)}).ToI4(), y + 10);
    const std::int32_t rowHeight = screen->Get("RowHeight").ToI4();
    EXPECT_GT(rowHeight, 0);
    // Position 81 is the first column of row 2, one row height below position 1.
    EXPECT_EQ(screen->Call("PosToPixelY", {Variant(81)}).ToI4(), y + 10 + rowHeight) << "the next row";
}

TEST_F(EmulatorControlTest, ScreenPropsRoundTripWithAnyLowerBoundAndBadBytesChangeNothing) {
    const Variant saved = screen->Get("ScreenProps");
    EXPECT_EQ(LowerBoundOf(saved), 1);
    const std::vector<std::uint8_t> bytes = BytesOf(saved);
    // Also catches a value that is no byte array, since BytesOf would give nothing. It makes sure
    // that the half cut off below is a real part of the data.
    ASSERT_GT(bytes.size(), 16u);
    const std::string face = screen->Get("FontName").ToAnsi();

    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    // The same bytes go in once as an array counted from 1 and once from 0; the result must not
    // depend on it.
    for (const std::int32_t low : {1, 0}) {
        SCOPED_TRACE(low);
        screen->Put("FontName", Variant("Another Face"));
        // Without a difference here, the comparison after restoring would pass even if Put did
        // nothing.
        ASSERT_NE(BytesOf(screen->Get("ScreenProps")), bytes);
        screen->Put("ScreenProps", Variant(bytes, low));
        EXPECT_EQ(BytesOf(screen->Get("ScreenProps")), bytes);
        EXPECT_EQ(screen->Get("FontName").ToAnsi(), face);

        try {
            screen->Put("ScreenProps", Variant(cut, low));
            ADD_FAILURE() << "truncated bytes were taken";
        } catch (const com::OleError& error) {
            EXPECT_STRNE(error.what(), "");
        }
        // The truncated bytes must be refused as a whole: a screen that took over the first half
        // before noticing would differ here.
        EXPECT_EQ(BytesOf(screen->Get("ScreenProps")), bytes) << "the screen stays as it was";
    }
}

TEST_F(EmulatorControlTest, FontNameChangesTheStyleAndTheLayout) {
    TOrvEmulator& engine = Engine();
    const std::vector<std::uint8_t> before = BytesOf(screen->Get("ScreenProps"));
    const int repaints = engine.CanvasRepaints();
    // Picks whichever of the two faces is not in use, so Put really changes the font. Otherwise
    // the byte and repaint checks would have nothing to see.
    const std::string face = screen->Get("FontName").ToAnsi() == "DejaVu Serif" ? "DejaVu Sans" : "DejaVu Serif";
    screen->Put("FontName", Variant(face));
    EXPECT_EQ(screen->Get("FontName").ToAnsi(), face);
    EXPECT_EQ(engine.ScreenProps().Font().Name, face);
    EXPECT_NE(BytesOf(screen->Get("ScreenProps")), before);
    // Asks only for more repaints than before, not for a fixed number, as one change may paint
    // more than once.
    EXPECT_GT(engine.CanvasRepaints(), repaints) << "laid out and painted again";
}

TEST_F(EmulatorControlTest, MembersReachTheEngineAndBadValuesAreRefused) {
    // The class name is given in lower case on purpose: the comparison ignores case.
    EXPECT_TRUE(screen->Call("ClassNameIs", {Variant("torvemulator")}).Bool());
    EXPECT_EQ(screen->Get("DblClkAction").ToI4(), orvlib::caSendAid);
    EXPECT_EQ(screen->Get("DblClkAidKey").ToAnsi(), "ENTER");
    screen->Put("RulerType", Variant(std::int32_t{orvlib::ruVertical}));
    EXPECT_EQ(Engine().RulerType(), TOrvRulerType::rtVertical);
    for (const char* name : {"RulerType", "DblClkAction"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(screen->Put(name, Variant(7)), com::OleError);
    }
    screen->Put("Visible", Variant(false));
    // isVisibleTo looks at the widget's own state relative to the window, so the answer does not
    // depend on whether the window itself is on display.
    EXPECT_FALSE(Engine().isVisibleTo(window.get()));
    screen->Put("Visible", Variant(true));
    screen->Put("Enabled", Variant(false));
    EXPECT_FALSE(Engine().isEnabled());
    EXPECT_FALSE(screen->Get("Enabled").Bool());
    try {
        screen->Put("TelnetControl", Variant(screenObject.Get()));
        ADD_FAILURE() << "a screen taken for a session";
    } catch (const com::OleError& error) {
        EXPECT_EQ(error.Code(), kBadLinkCode);
    }
}

TEST_F(EmulatorControlTest, TheBarShowsWhatEachLinkReports) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ConnectToDemo(host);
    MakeBar();
    TOrvStatusBar& panels = BarEngine();

    // Only the screen: insert mode and cursor, no connection.
    bar->Put("EmulatorControl", Variant(screenObject.Get()));
    // The position is 0-based: 171 / 80 is row 2 and 171 % 80 is column 11. The panel counts from
    // 1 and puts the column first, which gives 12,03.
    screen->Put("CursorPos", Variant(2 * 80 + 11));
    EXPECT_EQ(panels.PanelText(kCursorPanel), "12,03");
    screen->Put("InsertMode", Variant(true));
    EXPECT_EQ(panels.PanelText(kInsertPanel), "Insert");
    // The session is connected, but the bar has no link to it and does not learn that through the
    // screen.
    EXPECT_EQ(panels.PanelText(kStatePanel), "OFF-LINE");
    bar->Put("EmulatorControl", Variant(screenObject.Get()));
    EXPECT_EQ(panels.PanelText(kInsertPanel), "Insert") << "the same screen again changes nothing";
    screen->Put("InsertMode", Variant(false));
    EXPECT_EQ(panels.PanelText(kInsertPanel), "Overwrite");

    // Only the session: the connection, no cursor.
    bar.reset();
    barObject.Reset();
    MakeBar();
    bar->Put("TelnetControl", Variant(session->Object().Get()));
    TOrvStatusBar& fresh = BarEngine();
    // OFF-LINE does not contain the letters ON, so this search tells the two states apart.
    EXPECT_NE(fresh.PanelText(kStatePanel).find("ON"), std::string::npos) << fresh.PanelText(kStatePanel);
    screen->Put("CursorPos", Variant(5));
    EXPECT_EQ(fresh.PanelText(kCursorPanel), "");
    EXPECT_TRUE(bar->Call("ClassNameIs", {Variant("TOrvStatusBar")}).Bool());
}

TEST_F(EmulatorControlTest, BoldSetThroughTheFontObjectShowsInTheBar) {
    MakeBar();
    QWidget& widget = BarEngine();
    // The count before the change is the measure for the one after: the same text in bold covers
    // more dark pixels, whatever the font.
    const int before = DarkPixels(widget.grab().toImage());
    DispatchClient font(bar->Get("Font").Dispatch());
    EXPECT_FALSE(font.Get("Bold").Bool());
    font.Put("Bold", Variant(true));
    EXPECT_TRUE(widget.font().bold()) << "the object wraps the bar's font";
    EXPECT_EQ(font.Get("Weight").ToI4(), 700);
    EXPECT_GT(DarkPixels(widget.grab().toImage()), before);

    // Put copies another font object; an object that is no font is refused.
    DispatchClient second(bar->Get("Font").Dispatch());
    font.Put("Bold", Variant(false));
    font.Put("Italic", Variant(true));
    bar->Put("Font", Variant(font.Object().Get()));
    EXPECT_TRUE(widget.font().italic());
    EXPECT_TRUE(second.Get("Italic").Bool()) << "every object follows the bar";
    try {
        bar->Put("Font", Variant(screenObject.Get()));
        ADD_FAILURE() << "a screen taken for a font";
    } catch (const com::OleError& error) {
        EXPECT_EQ(error.Code(), DISP_E_TYPEMISMATCH);
    }
}

TEST_F(EmulatorControlTest, BothControlsAnswerTheVisibleMiscStatusTheyRegistered) {
    MakeBar();
    const com::RegistryTree registry = com::RegistryFile(m_registry).Read();
    for (const auto& [object, clsid] : {std::pair{screenObject, orvlib::OrvXEmulatorCoclass().clsid},
                                        std::pair{barObject, orvlib::OrvXStatusBarCoclass().clsid}}) {
        std::uint32_t status = 0;
        ASSERT_EQ(object.As<com::IOleObject>()->GetMiscStatus(com::DVASPECT_CONTENT, &status), S_OK);
        // The registry holds the status as decimal text under the key for aspect 1, which is
        // DVASPECT_CONTENT. A missing key gives an empty string, which no number equals, so it
        // fails as well.
        EXPECT_EQ(std::to_string(status), registry.GetValue(com::ClassKey(clsid) + "\\MiscStatus\\1").value_or(""));
        EXPECT_NE(status & com::OLEMISC_ALIGNABLE, 0u);
    }
}

TEST_F(EmulatorControlTest, ClicksRaiseTheirEventsAndAPressedHotspotItsOwn) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    const ComPtr<com::IDispatch> hotspots = Create("OrvLib.OrvXHotSpots");
    DispatchClient set(hotspots);
    set.Put("ViewAs", Variant(2));  // shown as links
    DispatchClient exit(set.Call("Add").Dispatch());
    exit.Put("Pattern", Variant("F3=Exit"));
    exit.Put("ActionFieldData", Variant("{PF3}"));
    screen->Put("HotSpotsControl", Variant(hotspots.Get()));
    // By default a double click sends an aid key to the host. With caNone the double click below
    // only raises its event and the screen stays where it is.
    screen->Put("DblClkAction", Variant(std::int32_t{orvlib::caNone}));
    ConnectToDemo(host);
    Listen();
    std::vector<std::string> pressed;
    ASSERT_TRUE(sinks.Add(hotspots, orvlib::IOrvXHotSpotsEventsDesc().iid, [&pressed](com::DISPID id, com::DISPPARAMS& params) {
        // COM passes arguments in reverse order, so with three of them index 1 is the middle one.
        // The count is checked before the array is read.
        if (id == kOnHotSpotPressed && params.cArgs == 3) pressed.push_back(Variant::CopyOf(params.rgvarg[1]).ToAnsi());
        return S_OK;
    }));

    TOrvEmulator& widget = Engine();
    // CellRect takes column and row from 0, so this is column 41 of row 3.
    const QPoint plain = widget.CellRect(40, 2).center();
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, plain);
    QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, plain);
    EXPECT_TRUE(Heard(kOnClick));
    EXPECT_TRUE(Heard(kOnDblClick));
    EXPECT_TRUE(pressed.empty()) << "no hotspot there";

    // "F3=Exit" starts at row 24, column 2.
    const QPoint button = widget.CellRect(3, 23).center();
    QTest::mouseMove(&widget, button);
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, button);
    // The event may come after the click has returned, so events are pumped until it is there.
    ASSERT_TRUE(PumpUntil([&] { return !pressed.empty(); })) << "the hotspot under the mouse was pressed";
    EXPECT_EQ(pressed.front(), "{PF3}");
}

TEST_F(EmulatorControlTest, ACopiedSelectionPastesBackIntoAField) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ConnectToDemo(host);
    TOrvEmulator& widget = Engine();
    // "DEMO", row 3's system name.
    const std::string row3 = screen->Call("GetText", {Variant(161), Variant(240)}).ToAnsi();
    // If the name is not found, npos turns into -1 in the cast, which the assertion below catches
    // before it is used as a column.
    const auto at = static_cast<int>(row3.find("DEMO"));
    ASSERT_GE(at, 0) << row3;
    // The right edge is included: from at to at + 3 are the four letters of DEMO.
    widget.SelectRect(orv::CellRect{at, 2, at + 3, 2});  // 0-based cells
    screen->Call("Copy");
    EXPECT_EQ(QApplication::clipboard()->text().trimmed(), QStringLiteral("DEMO"));

    // Without a selection the text goes in at the cursor, in the user ID field.
    widget.ClearSelection();
    // Read before pasting, which may move the cursor. CursorPos counts from 0 and GetText from 1,
    // so the four pasted characters are at cursor + 1 to cursor + 4.
    const std::int32_t cursor = screen->Get("CursorPos").ToI4();
    screen->Call("Paste");
    EXPECT_EQ(screen->Call("GetText", {Variant(cursor + 1), Variant(cursor + 4)}).ToAnsi(), "DEMO");
}

TEST_F(EmulatorControlTest, TheSettingsPageRepaintsTheInputFieldsOnApplyAndCancelLeavesTheScreen) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ConnectToDemo(host);
    TOrvEmulator& widget = Engine();
    const std::int32_t cursor = screen->Get("CursorPos").ToI4();  // inside the empty user ID field
    // Two cells right of the cursor, so the cursor's own drawing is not what gets sampled, and in
    // an empty field the centre of a cell shows pure background. A cursor at 500 would give column
    // 20 + 2 and row 6.
    const QPoint probe = widget.CellRect(cursor % 80 + 2, cursor / 80).center();
    const auto pixel = [&] { return widget.grab().toImage().pixelColor(probe); };
    const QColor before = pixel();
    const std::vector<std::uint8_t> props = BytesOf(screen->Get("ScreenProps"));

    // Picks an edit background other than the current one in the page, then closes with `button`.
    const auto changeAndClose = [&](const char* button) {
        const com::HRESULT shown = OpenControlPages(screenObject, "Screen", [&](PropertyFrame& frame) {
            auto* tabs = frame.findChild<QTabWidget*>(QStringLiteral("tabs"));
            ASSERT_NE(tabs, nullptr);
            EXPECT_EQ(tabs->tabText(0), QStringLiteral("Screen Settings"));
            auto* page = tabs->widget(0)->findChild<QWidget*>(QStringLiteral("PropertyPage"));
            ASSERT_NE(page, nullptr);
            EXPECT_GE(page->width(), 350);
            EXPECT_GE(page->height(), 284);
            auto* editor = frame.findChild<TScrSettings*>();
            ASSERT_NE(editor, nullptr);
            EXPECT_FALSE(editor->bOk().isVisible()) << "the frame has the buttons";
            TColorBox& box = editor->colEditBack();
            const int current = box.currentIndex();
            for (int i = 0; i < box.count(); ++i) {
                // Passes over the current entry, the custom entry and any entry with the same
                // colour under another name, since an equal colour would leave the sampled pixel
                // unchanged.
                if (i != current && box.itemText(i) != QLatin1String(kCustomColorText) && box.ItemColor(i) != box.ItemColor(current)) {
                    box.setCurrentIndex(i);
                    break;
                }
            }
            if (std::string(button) == "frameApply") {
                EXPECT_TRUE(frame.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/screen-settings-page.png"), "PNG"));
            }
            Button(frame, button)->click();
            // Apply leaves the frame open, so it is closed here; Cancel at this point does not
            // take back what was applied. After a first press of Cancel the frame is already gone.
            if (frame.isVisible()) Button(frame, "frameCancel")->click();
        });
        EXPECT_EQ(shown, S_OK);
    };
    // Cancel runs first because it must change nothing, so before still describes the screen when
    // the Apply run is compared with it.
    changeAndClose("frameCancel");
    EXPECT_EQ(pixel(), before) << "Cancel leaves the screen";
    EXPECT_EQ(BytesOf(screen->Get("ScreenProps")), props);
    changeAndClose("frameApply");
    EXPECT_NE(pixel(), before) << "the input field's background follows the page";
}

TEST_F(EmulatorControlTest, PrintScreenPrintsTheScreensTextOnTheDefaultQueueAndFailsWithoutOne) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ConnectToDemo(host);
    {
        test::CupsPeer cups;
        ASSERT_TRUE(cups.Started()) << cups.Problem();
        screen->Call("PrintScreen");
        const std::optional<std::string> pdf = cups.Received("Capture");
        ASSERT_TRUE(pdf.has_value()) << "no job reached the default queue";
        TestFolder folder("orv-screen-print");
        const auto file = folder.Path() / "screen.pdf";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when PdfText opens it. Binary mode keeps the PDF's bytes unchanged.
        std::ofstream(file, std::ios::binary) << *pdf;
        const std::string text = test::PdfText(file.string());
        for (const char* line : {"Sign On", "Sign on with any user ID and the password demo."}) {
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        }
    }
    // The first peer ended with the block above, so from here on this one, without a queue, is
    // what the control finds.
    test::CupsPeer none(test::CupsPeer::Queues::None);
    ASSERT_TRUE(none.Started()) << none.Problem();
    try {
        screen->Call("PrintScreen");
        ADD_FAILURE() << "printed with no printer";
    } catch (const com::OleError& error) {
        EXPECT_NE(std::string(error.what()).find("No default printer"), std::string::npos) << error.what();
    }
}

class NoDisplayScreenTest : public QtLibraryTest {
protected:
    // Qt can't create a widget without a QApplication, so turning it off is enough to put both
    // visible controls in the situation under test.
    bool WithApplication() const override { return false; }
};

TEST_F(NoDisplayScreenTest, NeitherVisibleControlIsMadeWithoutADisplay) {
    for (const char* progId : {"OrvLib.OrvXEmulator", "OrvLib.OrvXStatusBar"}) {
        SCOPED_TRACE(progId);
        com::ComPtr<com::IDispatch> made;
        EXPECT_TRUE(Failed(com::CreateObjectByProgID(progId, com::IID_IDispatch, reinterpret_cast<void**>(made.Out()))));
        // A failed creation must also leave the out pointer empty, so a caller is not handed a
        // half-made object.
        EXPECT_FALSE(made);
    }
}

}  // namespace emulator_test
}  // namespace orv::activex
