// The toy control module: ToyLib.Lamp, a visible control whose widget paints itself amber with
// its caption, and ToyLib.Note, an invisible control with a text. A container places the lamp
// through IWidgetControl, as it would a visible control of the library.
#include <QPainter>
#include <QWidget>

#include <memory>
#include <string>

#include "ToyLib.h"
#include "activex/ControlWidget.h"
#include "activex/Prompts.h"
#include "platform/com/ComModule.h"
#include "platform/com/DispatchObject.h"
#include "platform/com/OleControl.h"

namespace {

using namespace orv::com;

ComModule& TheModule();

// What a test looks for in a grab.
const QColor kLampColour(255, 176, 0);

class LampWidget final : public QWidget {
public:
    explicit LampWidget(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("ToyLamp"));
        resize(120, 40);
    }
    void SetCaption(const std::string& caption) {
        m_caption = QString::fromStdString(caption);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), isEnabled() ? kLampColour : Qt::gray);
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, m_caption);
    }

private:
    QString m_caption;
};

void* MakeLampWidget(void* parking) { return new LampWidget(static_cast<QWidget*>(parking)); }

class Lamp final : public DispatchObject<Lamp, toyctl::ILamp, IWidgetControl> {
public:
    static const CoclassDesc& Coclass() { return toyctl::LampCoclass(); }

    bool GetVisible() override { return m_widget->Visible(); }
    void SetVisible(bool value) override { m_widget->SetVisible(value); }
    bool GetEnabled() override { return m_widget->Enabled(); }
    void SetEnabled(bool value) override { m_widget->SetEnabled(value); }
    std::string GetCaption() override { return m_caption; }
    void SetCaption(const std::string& value) override {
        m_caption = value;
        if (auto* widget = static_cast<LampWidget*>(WidgetOfWindow(m_widget->Window()))) widget->SetCaption(value);
    }

    HRESULT GetWidget(NativeWindow* id) override {
        if (!id) return orv::E_POINTER;
        *id = m_widget->Window();
        return *id != 0 ? orv::S_OK : orv::E_FAIL;
    }

private:
    ModuleReference m_hold{TheModule()};
    std::unique_ptr<orv::activex::ControlWidget> m_widget = orv::activex::MakeControlWidget(&MakeLampWidget);
    std::string m_caption;
};

class Note final : public DispatchObject<Note, toyctl::INote> {
public:
    static const CoclassDesc& Coclass() { return toyctl::NoteCoclass(); }

    std::string GetText() override { return m_text; }
    void SetText(const std::string& value) override { m_text = value; }

private:
    ModuleReference m_hold{TheModule()};
    std::string m_text;
};

// As the library's controls do: a failed creation shows its "DAX Error" box first.
template <class T>
ComPtr<IUnknown> Create(IUnknown* outer) {
    try {
        return Instantiate<T>(outer);
    } catch (const std::exception& error) {
        orv::activex::ShowCreationError(error.what());
        throw;
    }
}

const ModuleClass kClasses[] = {
    {ClassKind::Control, toyctl::LampCoclass().clsid, "TToyLamp", &toyctl::LampCoclass(), Instancing::Multi,
     OLEMISC_ALIGNABLE, 1, &Create<Lamp>},
    {ClassKind::Control, toyctl::NoteCoclass().clsid, "TToyNote", &toyctl::NoteCoclass(), Instancing::Multi,
     OLEMISC_INVISIBLEATRUNTIME, 2, &Create<Note>},
};

ComModule& TheModule() {
    static ComModule module(toyctl::ToyLibLibrary(), kClasses);
    return module;
}

}  // namespace

ORV_COM_MODULE_EXPORTS(TheModule)
