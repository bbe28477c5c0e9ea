// comhost: a Qt window that holds objects of the runtime as a container does, driven by the
// steps of orvcom (examples/ComSteps.h) and printing as orvcom prints.
//
//   comhost [--registry FILE] [--design] [--events] [--properties NAME] [--screenshot FILE]
//           [PROGID] STEP...
//
// Each object a ProgID makes gets a client site. A visible control hands its widget over
// (IWidgetControl) and is placed in the window; every other object is listed by name and
// ProgID. Each has a "Properties..." button opening its property frame. wait(MS) runs the
// window's event loop for MS milliseconds.
// --design: the sites' UserMode reads False, and each control that holds such a site is
// reported as "NAME is being designed".
// --properties NAME: opens that object's property frame after the steps (NAME may be the
// PROGID for the command line's object).
// --screenshot FILE: after the steps the window, or the frame --properties opened, is grabbed
// into the PNG FILE and the program ends. With no display (no DISPLAY or WAYLAND_DISPLAY, or
// an offscreen Qt platform) the window runs offscreen and its picture goes to comhost.png.
// Whenever no one can answer (a picture run), a dialog a step opens is printed as
// "dialog TITLE: TEXT / TEXT..." and closed.
// Closing the window ends the program. Every object is released before the window goes; an
// object of the library still alive then is reported and the status is 1.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "examples/ComSteps.h"
#include "examples/NamedFile.h"
#include "examples/ProgramOptions.h"
#include "platform/com/Activation.h"
#include "platform/com/ClientSite.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OleControl.h"
#include "platform/com/PropertyPages.h"
#include "platform/com/RegistryFile.h"

namespace {

using namespace orv;
using namespace orv::com;
using examples::Check;
using examples::Failure;

constexpr const char* kNoDisplayPicture = "comhost.png";
constexpr int kWatchMs = 50;  // how often a picture run looks for a dialog to print or grab

struct Options {
    bool design = false;
    bool events = false;
    std::string properties;
    std::string screenshot;
    std::vector<std::string> args;  // [PROGID] STEP...
};

const examples::ProgramOptions kOptions{
    .name = "comhost",
    .operands = "[PROGID] STEP...",
    .about = "A window that holds objects of the runtime as a container does, driven by orvcom's steps\n"
             "(orvcom --help lists them); without a display its picture goes to comhost.png.",
    .options = {
        {"--registry", "FILE", "the registry file to use instead of the default one"},
        {"--design", "", "the sites' UserMode reads False: the controls are being designed"},
        {"--events", "", "prints the events of the command line's object and of every object a step names"},
        {"--properties", "NAME", "opens the property frame of the object NAME after the steps"},
        {"--screenshot", "FILE", "grabs the window (or the frame --properties opened) into the PNG FILE and ends"},
    },
};

// The options of line; the reason, when they do not go together.
std::optional<std::string> ReadOptions(const examples::CommandLine& line, Options& options) {
    if (const std::string* registry = line.Last("--registry")) ::setenv("ORV_REGISTRY", registry->c_str(), 1);
    options.design = line.Has("--design");
    options.events = line.Has("--events");
    if (const std::string* name = line.Last("--properties")) options.properties = *name;
    if (const std::string* file = line.Last("--screenshot")) options.screenshot = *file;
    if (line.operands.empty()) return std::string("name the steps to run");
    options.args = line.operands;
    return std::nullopt;
}

// No one can see the window: no display to show it on, or a Qt platform that draws nowhere.
bool NoDisplay() {
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    const std::string platform = unset("QT_QPA_PLATFORM") ? "" : std::getenv("QT_QPA_PLATFORM");
    if (platform == "offscreen" || platform == "minimal") return true;
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY") && platform.empty();
}

std::string Text(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The dialog on top of the application: the modal one, or a visible top-level dialog.
QWidget* OpenDialog(const QWidget* main) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != main) return modal;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != main && widget->isVisible() && qobject_cast<QDialog*>(widget)) return widget;
    }
    return nullptr;
}

void CloseDialog(QWidget* dialog) {
    if (auto* box = qobject_cast<QDialog*>(dialog)) {
        box->reject();
    } else {
        dialog->close();
    }
}

// In a picture run nobody answers: a dialog a step opens is printed and closed; the frame
// --properties opens is grabbed into the picture, then closed.
class DialogWatcher {
public:
    explicit DialogWatcher(const QWidget& main) : m_main(main) {
        m_timer.setInterval(kWatchMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    }
    void Answer() {
        m_picture.clear();
        m_timer.start();
    }
    void Grab(const std::string& picture) {
        m_picture = picture;
        m_seen = nullptr;
        m_grabbed = false;
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    bool Grabbed() const { return m_grabbed; }

private:
    void Look() {
        QWidget* dialog = OpenDialog(&m_main);
        if (!dialog) return;
        if (m_picture.empty()) {
            std::string line = "dialog " + Text(dialog->windowTitle()) + ":";
            const char* separator = " ";
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->text().isEmpty()) continue;
                line += separator + Text(label->text());
                separator = " / ";
            }
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            CloseDialog(dialog);
            return;
        }
        // One round after it shows, so its pages are in place and painted.
        if (m_seen != dialog) {
            m_seen = dialog;
            return;
        }
        if (!dialog->grab().save(QString::fromStdString(m_picture), "PNG")) {
            std::fprintf(stderr, "comhost: cannot write %s\n", m_picture.c_str());
        } else {
            m_grabbed = true;
        }
        m_timer.stop();
        CloseDialog(dialog);
    }

    const QWidget& m_main;
    QTimer m_timer;
    std::string m_picture;
    QPointer<QWidget> m_seen;
    bool m_grabbed = false;
};

// The window: visible controls on top, the other objects listed below.
class HostWindow final : public QWidget {
public:
    HostWindow() {
        setWindowTitle(QStringLiteral("comhost"));
        m_layout = new QVBoxLayout(this);
        m_controls = new QVBoxLayout;
        m_layout->addLayout(m_controls);
        auto* box = new QGroupBox(QStringLiteral("Objects"), this);
        m_objects = new QGridLayout(box);
        m_objects->setAlignment(Qt::AlignTop);
        m_objects->setColumnStretch(0, 1);
        m_empty = new QLabel(QStringLiteral("(none)"), box);
        m_objects->addWidget(m_empty, 0, 0);
        m_layout->addWidget(box);
        m_layout->addStretch(1);
        resize(720, 480);
    }

    void PlaceControl(const std::string& title, QWidget* widget, const std::function<void()>& properties) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromStdString(title), this), 1);
        row->addWidget(PropertiesButton(properties));
        m_controls->addLayout(row);
        widget->setParent(this);
        m_controls->addWidget(widget, 1);
        widget->show();
        // The controls take the room the list leaves.
        m_layout->setStretch(0, 1);
        m_layout->setStretch(2, 0);
    }

    void ListObject(const std::string& title, const std::function<void()>& properties) {
        if (m_empty) {
            delete m_empty;
            m_empty = nullptr;
        }
        const int row = m_objects->rowCount();
        m_objects->addWidget(new QLabel(QString::fromStdString(title)), row, 0);
        m_objects->addWidget(PropertiesButton(properties), row, 1);
    }

private:
    QPushButton* PropertiesButton(const std::function<void()>& properties) {
        auto* button = new QPushButton(QStringLiteral("Properties..."), this);
        QObject::connect(button, &QPushButton::clicked, this, properties);
        return button;
    }

    QVBoxLayout* m_layout;
    QVBoxLayout* m_controls;
    QGridLayout* m_objects;
    QLabel* m_empty;
};

// What the steps' objects get in this window: a site each, a place or a line.
class ComHost final : public examples::StepHost {
public:
    ComHost(HostWindow& window, bool design) : m_window(window), m_design(design) {}

    void Wait(std::int32_t milliseconds) override {
        QElapsedTimer clock;
        clock.start();
        // The apartment's queue and the window's events take turns, a short slice each.
        for (qint64 left = milliseconds; left > 0; left = milliseconds - clock.elapsed()) {
            QApplication::processEvents(QEventLoop::AllEvents);
            Check(PumpApartment(static_cast<int>(std::min<qint64>(left, 10))));
        }
        QApplication::processEvents(QEventLoop::AllEvents);
    }

    void Named(const std::string& name, const std::string& progId, const ComPtr<IDispatch>& object) override {
        const std::string shown = name.empty() ? progId : name;
        if (!progId.empty()) Site(shown, object);
        const auto properties = [this, shown, unknown = ComPtr<IUnknown>(object)] { ShowProperties(shown, unknown); };
        if (QWidget* widget = WidgetOf(object)) {
            m_window.PlaceControl(shown + "  (" + (progId.empty() ? "named" : progId) + ")", widget, properties);
            return;
        }
        m_window.ListObject(shown + "  (" + (progId.empty() ? "named" : progId) + ")", properties);
    }

    // The property frame of an object: its pages, over the window.
    void OpenProperties(const std::string& shown, const ComPtr<IUnknown>& object) {
        const auto specify = object.As<ISpecifyPropertyPages>();
        if (!specify) throw Failure{E_NOINTERFACE, "", shown + " has no property pages"};
        CAUUID pages{0, nullptr};
        Check(specify->GetPages(&pages));
        const std::vector<CLSID> list(pages.pElems, pages.pElems + pages.cElems);
        CoTaskMemFree(pages.pElems);
        IUnknown* const objects[] = {object.Get()};
        PropertyFrameRequest request;
        request.owner = static_cast<NativeWindow>(m_window.winId());
        request.caption = shown;
        request.objects = objects;
        request.pages = list;
        Check(OleCreatePropertyFrame(request));
    }

    // Every site is taken back before the objects go.
    void Close() {
        for (const auto& ole : m_sited) {
            ole->Close(OLECLOSE_NOSAVE);
            ole->SetClientSite(nullptr);
        }
        m_sited.clear();
    }

private:
    void Site(const std::string& shown, const ComPtr<IDispatch>& object) {
        const auto ole = object.As<IOleObject>();
        if (!ole) return;
        Check(ole->SetClientSite(MakeClientSite(!m_design).Get()));
        m_sited.push_back(ole);
        if (!m_design) return;
        ComPtr<IOleClientSite> held;
        if (ole->GetClientSite(held.Out()) == S_OK && InDesignMode(held.Get())) Print(shown + " is being designed");
    }

    static QWidget* WidgetOf(const ComPtr<IDispatch>& object) {
        const auto control = object.As<IWidgetControl>();
        NativeWindow id = 0;
        if (!control || control->GetWidget(&id) != S_OK) return nullptr;
        return static_cast<QWidget*>(WidgetOfWindow(id));
    }

    void ShowProperties(const std::string& shown, const ComPtr<IUnknown>& object) {
        try {
            OpenProperties(shown, object);
        } catch (const Failure& failure) {
            QMessageBox::warning(&m_window, QStringLiteral("Properties"), QString::fromStdString(failure.description));
        }
    }

    HostWindow& m_window;
    bool m_design;
    std::vector<ComPtr<IOleObject>> m_sited;
};

int Picture(QWidget& widget, const std::string& path) {
    if (!widget.grab().save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "comhost: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

// The window, its objects and the steps; everything here is gone before the caller ends the
// apartment and the application.
int Host(const Options& options, bool pictureRun) {
    if (!examples::CheckNamedFile("comhost", RegistryFile::DefaultPath(), examples::WhenMissing::Accept)) return 1;
    const bool hasProgId = examples::IsProgIdArgument(options.args.front());
    const std::vector<std::string> texts(options.args.begin() + (hasProgId ? 1 : 0), options.args.end());
    const std::vector<examples::Step> steps = examples::ParseSteps(texts, hasProgId);

    HostWindow window;
    window.show();
    DialogWatcher watcher(window);
    ComHost host(window, options.design);
    examples::StepRunner runner(host, options.events);
    struct Release {
        ComHost& host;
        examples::StepRunner& runner;
        ~Release() {
            host.Close();
            runner.Release();
        }
    } release{host, runner};

    if (pictureRun) watcher.Answer();
    if (hasProgId) runner.MakeUnnamed(options.args.front());
    for (const auto& step : steps) runner.Run(step);
    watcher.Stop();

    std::function<void()> properties;
    if (!options.properties.empty()) {
        const std::string& name = options.properties;
        ComPtr<IDispatch> object = runner.Object(name);
        if (!object && hasProgId && name == options.args.front()) object = runner.Object("");
        if (!object) throw Failure{E_INVALIDARG, "", "--properties " + name + ": no object has that name"};
        properties = [&host, name, object] { host.OpenProperties(name, ComPtr<IUnknown>(object)); };
    }
    if (!pictureRun) {
        if (properties) QTimer::singleShot(0, &window, [&] {
                examples::RunPrintingFailures("comhost", [&] {
                    properties();
                    return 0;
                });
            });
        return QApplication::exec();
    }
    QApplication::processEvents();
    if (!properties) return Picture(window, options.screenshot);
    watcher.Grab(options.screenshot);
    properties();
    watcher.Stop();
    if (!watcher.Grabbed()) throw Failure{E_FAIL, "", "the property frame of " + options.properties + " was not seen"};
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options) return status;
    if (NoDisplay()) {
        if (options->screenshot.empty()) options->screenshot = kNoDisplayPicture;
        std::printf("No display available: writing the picture to %s\n", options->screenshot.c_str());
        std::fflush(stdout);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Qt reads options of its own; every argument here is the program's.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    status = examples::RunPrintingFailures("comhost", [&] {
        Check(CoInitialize(nullptr));
        return Host(*options, !options->screenshot.empty());
    });
    SetErrorInfo(0, nullptr);
    if (const std::int32_t live = OrvLiveObjectCount(); live != 0) {
        std::fprintf(stderr, "comhost: %d objects of the library are still alive at the end\n", live);
        if (status == 0) status = 1;
    }
    if (IsApartmentThread()) CoUninitialize();
    return status;
}
