#include "appmodel/qt/OrvVirtualEd.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "automation/qt/FormParts.h"
#include "engine/base/TextCase.h"
#include "appmodel/OrvVirtual.h"

namespace orv {

TOrvVirtualEd::TOrvVirtualEd(QWidget* parent)
    : TDefinedConnectionsEd({"Virtual Session", kVirtualSessionType, "hsv", "Host Application Models (*.hsv)|*.hsv"},
                            parent) {
    m_chkHttp = new QCheckBox(QStringLiteral("HTTP"), this);
    m_chkHttp->setObjectName(QStringLiteral("chkHTTP"));
    m_bHttpParams = FormButton("&Params", "bHttpParams", this);
    HostRow().addWidget(m_chkHttp);
    HostRow().addWidget(m_bHttpParams);
    m_chkHttp->hide();
    m_bHttpParams->hide();
}

void TOrvVirtualEd::SetSession(TOrvVirtual* session) {
    m_session = session;
    BindSession(session);
}

std::string TOrvVirtualEd::ShownAddress(const std::string& connectionString) {
    std::string text = connectionString;
    const std::string upper = UpperAscii(text);
    const auto question = text.find('?');
    if ((upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0) && question != std::string::npos) {
        m_httpPrefix = text.substr(0, question);
        text.erase(0, question + 1);
    }
    return AddressOf(text);
}

void TOrvVirtualEd::Apply(const std::string& text, bool /*changed*/) { m_session->SetConnectionString(text); }

void InstallVirtualEditor() {
    SetVirtualEditorForm([](TOrvVirtual& session, void* parent) {
        if (parent != nullptr) {
            auto* editor = new TOrvVirtualEd(static_cast<QWidget*>(parent));
            editor->SetSession(&session);
            editor->Execute();
            return;
        }
        TOrvVirtualEd editor;
        editor.SetSession(&session);
        editor.Execute();
    });
}

}  // namespace orv
