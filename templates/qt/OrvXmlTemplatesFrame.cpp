#include "templates/qt/OrvXmlTemplatesFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "templates/OrvXmlTemplateDesigner.h"
#include "templates/qt/VirtualPropertyTree.h"
#include "platform/qt/Latin1.h"

namespace orv {
namespace {

constexpr int kTopPanelHeight = 19;
constexpr QRgb kNavy = 0x000080;

}  // namespace

TOrvXmlTemplatesFrame::TOrvXmlTemplatesFrame(QWidget* parent)
    : QWidget(parent), m_top(new QWidget(this)), m_objectType(new QLabel(m_top)),
      m_grid(new TVirtualPropertyTree(this)) {
    m_top->setFixedHeight(kTopPanelHeight);
    auto* top = new QHBoxLayout(m_top);
    top->setContentsMargins(4, 0, 4, 0);
    top->addWidget(new QLabel(QStringLiteral("Object Type:"), m_top));
    QPalette palette = m_objectType->palette();
    palette.setColor(QPalette::WindowText, QColor(kNavy));
    m_objectType->setPalette(palette);
    top->addWidget(m_objectType, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_top);
    layout->addWidget(m_grid, 1);

    m_inspector = std::make_unique<TXmlTemplateInspector>(m_grid->Grid());
    m_inspector->OnObjectType = [this](const std::string& text) {
        m_objectType->setText(Latin1(text));
    };
    // The grid is still inside its edit when a handler returns: the redraw waits for the loop.
    m_inspector->PostEndUpdate = [this] {
        QMetaObject::invokeMethod(this, [this] { EndDesignerUpdate(); }, Qt::QueuedConnection);
    };
}

TOrvXmlTemplatesFrame::~TOrvXmlTemplatesFrame() = default;

void TOrvXmlTemplatesFrame::SetDesigner(TOrvXmlTemplateDesigner* designer) {
    m_inspector->SetDesigner(designer);
    if (designer) {
        designer->OnAreaSelected = [this](TOrvXmlArea* area, const TOrvField* hostField) {
            ShowObject(area, hostField);
        };
    }
}

void TOrvXmlTemplatesFrame::ShowObject(TOrvXmlArea* area, const TOrvField* hostField) {
    m_inspector->ShowObject(area, hostField);
}

void TOrvXmlTemplatesFrame::FieldChanged(const TField& row, const PropertyValue& value, PropertyValue& shown,
                                         bool& reject) {
    m_inspector->FieldChanged(row, value, shown, reject);
}

void TOrvXmlTemplatesFrame::TableChanged(const TField& row, const PropertyValue& value, PropertyValue& shown,
                                         bool& reject) {
    m_inspector->TableChanged(row, value, shown, reject);
}

void TOrvXmlTemplatesFrame::CustomAreaChanged(const TField& row, const PropertyValue& value, PropertyValue& shown,
                                              bool& reject) {
    m_inspector->CustomAreaChanged(row, value, shown, reject);
}

void TOrvXmlTemplatesFrame::EndDesignerUpdate() { m_inspector->EndDesignerUpdate(); }

}  // namespace orv
