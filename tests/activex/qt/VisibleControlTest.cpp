// Visible controls hand their parked widget to a container, which reparents it; invisible ones
// make none; without a QApplication a visible control cannot be made.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <stdexcept>
#include <thread>

#include "QtLibraryTest.h"
#include "activex/ControlWidget.h"
#include "activex/qt/NativeWidgets.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OleControl.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;

const QColor kLampColour(255, 176, 0);  // what the toy lamp paints
const QColor kBackground(20, 40, 90);

// A container window with the lamp's widget placed at (10, 10), as a container places it.
class Container {
public:
    explicit Container(IWidgetControl& control) {
        m_window.resize(200, 100);
        m_window.setAutoFillBackground(true);
        QPalette palette = m_window.palette();
        palette.setColor(QPalette::Window, kBackground);
        m_window.setPalette(palette);
        NativeWindow id = 0;
        EXPECT_EQ(control.GetWidget(&id), S_OK);
        m_widget = activex::WidgetOf(id);
        EXPECT_NE(m_widget, nullptr) << "the id names a widget of this process";
        if (!m_widget) return;
        m_widget->setParent(&m_window);
        m_widget->move(10, 10);
        m_widget->show();
    }
    QColor PixelAt(int x, int y) { return m_window.grab().toImage().pixelColor(x, y); }
    QWidget* Widget() const { return m_widget; }

private:
    QWidget m_window;
    QWidget* m_widget = nullptr;
};

class VisibleControlTest : public QtLibraryTest {};

TEST_F(VisibleControlTest, TheLampShowsInItsContainersGrabAsVisibleAndEnabledSay) {
    DispatchClient lamp(Create("ToyLib.Lamp"));
    auto widgets = lamp.Object().As<IWidgetControl>();
    ASSERT_TRUE(widgets);
    Container container(*widgets);
    ASSERT_NE(container.Widget(), nullptr);
    lamp.Put("Caption", Variant("On"));
    struct Case {
        bool visible, enabled;
        QColor colour;
    };
    const Case kCases[] = {{true, true, kLampColour}, {true, false, QColor(Qt::gray)}, {false, true, kBackground}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.visible) + std::to_string(c.enabled));
        lamp.Put("Visible", Variant(c.visible));
        lamp.Put("Enabled", Variant(c.enabled));
        EXPECT_EQ(lamp.Get("Visible").Bool(), c.visible);
        EXPECT_EQ(lamp.Get("Enabled").Bool(), c.enabled);
        EXPECT_EQ(container.PixelAt(14, 14), c.colour);
    }
    EXPECT_EQ(container.PixelAt(5, 5), kBackground) << "the lamp sits where the container put it";
}

TEST_F(VisibleControlTest, InvisibleControlsMakeNoWidget) {
    const std::size_t before = activex::MadeControlWidgets();
    {
        DispatchClient note(Create("ToyLib.Note"));
        DispatchClient session(Create("OrvLib.ORV3270X"));
        DispatchClient profiles(Create("OrvLib.OrvXProfiles"));
        EXPECT_FALSE(note.Object().As<IWidgetControl>());
        EXPECT_FALSE(session.Object().As<IWidgetControl>());
    }
    EXPECT_EQ(activex::MadeControlWidgets(), before);
    DispatchClient lamp(Create("ToyLib.Lamp"));
    EXPECT_EQ(activex::MadeControlWidgets(), before + 1);
}

TEST_F(VisibleControlTest, AWidgetTheContainerHoldsGoesWithItsControl) {
    QWidget window;
    QPointer<QWidget> placed;
    {
        DispatchClient lamp(Create("ToyLib.Lamp"));
        NativeWindow id = 0;
        ASSERT_EQ(lamp.Object().As<IWidgetControl>()->GetWidget(&id), S_OK);
        placed = activex::WidgetOf(id);
        ASSERT_TRUE(placed);
        placed->setParent(&window);
    }
    EXPECT_FALSE(placed) << "the control owns its widget wherever it sits";
}

TEST_F(VisibleControlTest, OffTheApplicationsThreadNoWidgetIsMade) {
    std::string failure;
    std::thread worker([&] {
        try {
            activex::MakeControlWidget([](void* parking) -> void* { return new QWidget(static_cast<QWidget*>(parking)); });
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
    });
    worker.join();
    EXPECT_EQ(failure, activex::kNeedsApplicationText);
}

class WithoutApplicationTest : public QtLibraryTest {
protected:
    bool WithApplication() const override { return false; }
};

TEST_F(WithoutApplicationTest, MakingTheLampFailsWithItsTextAndTheNoteWorks) {
    const std::size_t before = activex::MadeControlWidgets();
    ComPtr<IDispatch> lamp;
    EXPECT_NE(CreateObjectByProgID("ToyLib.Lamp", IID_IDispatch, reinterpret_cast<void**>(lamp.Out())), S_OK);
    EXPECT_FALSE(lamp);
    ComPtr<IErrorInfo> error;
    ASSERT_EQ(GetErrorInfo(0, error.Out()), S_OK);
    BSTR description = nullptr;
    error->GetDescription(&description);
    EXPECT_EQ(AnsiFromBstr(description), activex::kNeedsApplicationText);
    SysFreeString(description);
    EXPECT_EQ(activex::MadeControlWidgets(), before);

    DispatchClient note(Create("ToyLib.Note"));
    note.Put("Text", Variant("still here"));
    EXPECT_EQ(note.Get("Text").ToAnsi(), "still here");
}

}  // namespace
