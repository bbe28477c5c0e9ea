// ShowEditor(HandleParent) in a container's process: a widget's id embeds the connection
// dialog in that widget, any other number opens it as a dialog; AboutBox shows the product line.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <string>

#include "QtLibraryTest.h"
#include "activex/qt/NativeWidgets.h"
#include "engine/qt/FrmAbout.h"
#include "engine/qt/OrvConnDlg.h"
#include "platform/com/DispatchClient.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;

struct Control {
    const char* progId;
    const char* productLine;
};
constexpr Control kControls[] = {{"OrvLib.ORV3270X", "Orvane TN3270E ActiveX Control"},
                                 {"OrvLib.ORV5250X", "Orvane TN5250E ActiveX Control"}};

// Runs call, which opens a modal window; inspect sees that window, which is then closed.
template <class Inspect>
void WithModal(const std::function<void()>& call, Inspect inspect) {
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen) return;
        seen = true;
        inspect(modal);
        modal->close();
    });
    poll.start(20);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(10000);
    call();
    EXPECT_TRUE(seen) << "no modal window showed";
}

class ShowEditorTest : public QtLibraryTest {};

TEST_F(ShowEditorTest, AWidgetsIdEmbedsTheConnectionDialogThere) {
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.progId);
        DispatchClient control(Create(c.progId));
        QWidget container;
        const auto id = static_cast<std::int32_t>(activex::WindowOf(&container));
        control.Call("ShowEditor", {Variant(id)});
        auto* embedded = container.findChild<TOrvConnDlg*>();
        ASSERT_NE(embedded, nullptr);
        EXPECT_TRUE(embedded->Embedded());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing waits for the user";
        control.Call("CloseEditor", {Variant(false)});
    }
}

TEST_F(ShowEditorTest, ZeroOrAnUnknownIdOpensItAsADialog) {
    DispatchClient control(Create("OrvLib.ORV3270X"));
    QWidget container;
    for (const std::int32_t id : {0, 0x4242}) {
        SCOPED_TRACE(id);
        WithModal([&] { control.Call("ShowEditor", {Variant(id)}); },
                  [&](QWidget* modal) {
                      auto* dialog = dynamic_cast<TOrvConnDlg*>(modal);
                      ASSERT_NE(dialog, nullptr);
                      EXPECT_FALSE(dialog->Embedded());
                  });
        EXPECT_EQ(container.findChild<TOrvConnDlg*>(), nullptr);
    }
}

TEST_F(ShowEditorTest, AboutBoxShowsTheControlsProductLineFirst) {
    const Control aboutLines[] = {kControls[0], kControls[1], {"OrvLib.OrvXHotSpots", "Orvane Hot Spots"}};
    for (const Control& c : aboutLines) {
        SCOPED_TRACE(c.progId);
        DispatchClient control(Create(c.progId));
        QString text;
        WithModal([&] { control.Call("AboutBox"); },
                  [&](QWidget* modal) {
                      ASSERT_NE(dynamic_cast<TfrmAbout*>(modal), nullptr);
                      text = modal->findChild<QLabel*>(QStringLiteral("Label1"))->text();
                  });
        EXPECT_EQ(text.section(QLatin1Char('\n'), 0, 0).toStdString(), c.productLine);
        EXPECT_EQ(text.section(QLatin1Char('\n'), 1).toStdString(), AboutText());
    }
    TfrmAbout::SetProductText({});
}

}  // namespace
