#include "activex/qt/QtPlug.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "activex/QtPresence.h"
#include "activex/qt/NativeWidgets.h"
#include "activex/qt/PropertyFrame.h"
#include "automation/OrvTrace.h"
#include "automation/hotspots/HotspotsEditor.h"
#include "automation/qt/FrmTrace.h"
#include "automation/qt/IndFileQtForms.h"
#include "automation/qt/OrvHotSpotsDlg.h"
#include "automation/qt/OrvXmlVirtualEd.h"
#include "automation/transfer/IndFileForms.h"
#include "automation/xml/XmlVirtualEditor.h"
#include "emulator/keyboard/KeyboardEditor.h"
#include "emulator/qt/KeyboardEditor.h"
#include "emulator/qt/OrvScreen.h"
#include "emulator/qt/QtFontCatalog.h"
#include "emulator/style/FontCatalog.h"
#include "engine/qt/FrmAbout.h"
#include "engine/qt/SessionForms.h"
#include "engine/qt/SessionKinds.h"
#include "engine/session/SessionEditor.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"
#include "platform/QtHalf.h"
#include "platform/qt/DispatcherWaker.h"
#include "platform/qt/ProcessApplication.h"
#include "platform/qt/QtPrompter.h"
#include "printing/PrinterEditor.h"
#include "printing/PrinterObjects.h"
#include "printing/qt/OrvPrinterEd.h"
#include "printing/qt/PrinterSessionKinds.h"
#include "printing/qt/QtPrintDevice.h"
#include "printing/qt/ScreenPrint.h"

namespace orv::activex {
namespace {

// An object the plug made, freed when the piece is taken out.
template <class T>
Unplug Owned() {
    auto made = std::make_shared<std::unique_ptr<T>>(std::make_unique<T>());
    return [made] { made->reset(); };
}

Unplug PlugWaker() { return Dispatcher::HasWaker() ? Unplug{} : Owned<DispatcherWaker>(); }
Unplug PlugPrompter() { return CurrentPrompter() ? Unplug{} : Owned<QtPrompter>(); }
Unplug PlugFontCatalog() { return InstalledFontCatalog() ? Unplug{} : Owned<QtFontCatalog>(); }

Unplug PlugWidgetResolver() {
    if (com::HasWidgetResolver()) return {};
    InstallWidgetResolver();
    return [] { com::SetWidgetResolver({}); };
}

Unplug PlugAboutBox() {
    if (QtPrompter::AboutFormInstalled()) return {};
    InstallAboutBox();
    return [] { QtPrompter::SetAboutForm({}); };
}

Unplug PlugConnectionEditor() {
    if (SessionEditorInstalled()) return {};
    InstallConnectionEditor();
    return [] { SetSessionEditorForm({}); };
}

Unplug PlugPrinterSessionKinds() {
    constexpr const char* kKinds[] = {"TN3287", "TN3812"};
    for (const char* kind : kKinds) {
        if (SessionKinds::Knows(kind)) return {};
    }
    InstallPrinterSessionKinds();
    return [] {
        for (const char* kind : {"TN3287", "TN3812"}) SessionKinds::Register(kind, {});
    };
}

// Printer sessions in a container print through Qt, onto CUPS queues or into PDF files.
Unplug PlugPrintDevices() {
    if (PrintDeviceFactoryInstalled()) return {};
    InstallQtPrintDevices();
    return [] { SetPrintDeviceFactory({}); };
}

// The screen control prints its screen on the default queue.
Unplug PlugScreenPrinter() {
    if (TOrvScreen::ScreenPrinterInstalled()) return {};
    TOrvScreen::SetScreenPrinter(&PrintScreenRows);
    return [] { TOrvScreen::SetScreenPrinter({}); };
}

Unplug PlugPrinterEditor() {
    if (PrinterEditorInstalled()) return {};
    InstallQtPrinterEditor();
    return [] { SetPrinterEditorForm({}); };
}

Unplug PlugKeyboardEditor() {
    if (KeyboardEditorInstalled()) return {};
    InstallKeyboardEditor();
    return [] { SetKeyboardEditorForm({}); };
}

Unplug PlugXmlVirtualEditor() {
    if (XmlVirtualEditorInstalled()) return {};
    InstallXmlVirtualEditor();
    return [] { SetXmlVirtualEditorForm({}); };
}

Unplug PlugTransferForms() {
    const IndFileForms installed = InstalledIndFileForms();
    if (installed.EditSettings || installed.ShowProgress) return {};
    InstallIndFileForms();
    return [] { RemoveIndFileForms(); };
}

Unplug PlugTraceViewer() {
    if (TOrvTrace::ViewerHookInstalled()) return {};
    InstallTraceViewer();
    return [] { TOrvTrace::SetViewerHook({}); };
}

Unplug PlugHotspotsEditor() {
    if (HotspotsEditorInstalled()) return {};
    InstallHotSpotsEditor();
    return [] { SetHotspotsEditorForm({}); };
}

Unplug PlugPropertyFrame() {
    if (com::HasPropertyFrameForm()) return {};
    InstallPropertyFrame();
    return [] { com::SetPropertyFrameForm({}); };
}

// The library's own forms join at the end of this list.
constexpr PieceInstaller kPieces[] = {
    &PlugWaker,         &PlugPrompter,         &PlugFontCatalog,   &PlugWidgetResolver,
    &PlugAboutBox,      &PlugConnectionEditor, &PlugPrinterSessionKinds, &PlugPrintDevices, &PlugPrinterEditor,
    &PlugKeyboardEditor, &PlugXmlVirtualEditor, &PlugTransferForms, &PlugTraceViewer,
    &PlugPropertyFrame,  &PlugHotspotsEditor, &PlugScreenPrinter,
};

// A program's own set: the plug's pieces less those its first object brings in on demand.
constexpr PieceInstaller kProgramPieces[] = {
    &PlugWaker,          &PlugPrompter,         &PlugAboutBox,      &PlugConnectionEditor, &PlugPrinterSessionKinds,
    &PlugScreenPrinter,  &PlugKeyboardEditor,   &PlugXmlVirtualEditor, &PlugTransferForms, &PlugHotspotsEditor,
    &PlugFontCatalog,
};

void PlugAll(std::span<const PieceInstaller> pieces, std::vector<Unplug>& unplugs) {
    for (const PieceInstaller install : pieces) {
        if (Unplug unplug = install()) unplugs.push_back(std::move(unplug));
    }
}

void UnplugAll(std::vector<Unplug>& unplugs) {
    for (auto unplug = unplugs.rbegin(); unplug != unplugs.rend(); ++unplug) (*unplug)();
    unplugs.clear();
}

class Plug;
void TakeOutPlug();

// The plug of the current application; only its thread reaches it. A plain pointer: an
// application made on demand goes at exit, after the statics made later than it.
Plug* g_plug = nullptr;

class Plug final : public QObject {
public:
    explicit Plug(QObject* application) : QObject(application) {
        g_plug = this;
        // Children go after the application's own teardown, too late for its widgets: the
        // post routines run first.
        qAddPostRoutine(&TakeOutPlug);
        PlugAll(QtPlugPieces(), m_unplugs);
    }
    ~Plug() override {
        qRemovePostRoutine(&TakeOutPlug);
        g_plug = nullptr;
        // The controls' widgets go with their parking widget while the application still stands.
        delete m_parking.data();
        UnplugAll(m_unplugs);
    }
    Plug(const Plug&) = delete;
    Plug& operator=(const Plug&) = delete;

    QWidget* Parking() {
        if (!m_parking) {
            m_parking = new QWidget;
            m_parking->setObjectName(QStringLiteral("OrvLibParking"));
            m_parking->setAttribute(Qt::WA_DontShowOnScreen);
        }
        return m_parking;
    }

private:
    std::vector<Unplug> m_unplugs;
    QPointer<QWidget> m_parking;
};

void TakeOutPlug() { delete g_plug; }

Plug* CurrentPlug() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread()) return nullptr;
    if (!g_plug) new Plug(application);
    return g_plug;
}

}  // namespace

std::span<const PieceInstaller> QtPlugPieces() { return kPieces; }

QtProgramPieces::QtProgramPieces() { PlugAll(kProgramPieces, m_unplugs); }

QtProgramPieces::~QtProgramPieces() { UnplugAll(m_unplugs); }

QWidget* ParkingWidget() {
    Plug* plug = CurrentPlug();
    return plug ? plug->Parking() : nullptr;
}

void PlugQtOnce() { CurrentPlug(); }

}  // namespace orv::activex

extern "C" bool OrvQtStartWindows() {
    static_assert(std::is_same_v<decltype(&OrvQtStartWindows), orv::QtWindowsEntry>);
    if (orv::EnsureApplication(true) == nullptr) return false;
    orv::activex::PlugQtOnce();
    return true;
}
