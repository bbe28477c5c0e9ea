#include "workbench/shell/qt/ScreenSnapshotFrame.h"

#include <QMenu>
#include <QVBoxLayout>

#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvPanel.h"

namespace orv {

namespace {

constexpr int kBorderWidth = 2;

// The screen's selection needs a connected session; a snapshot has none, yet its fields are
// selected by a double click and from the field list. Records are drawn while the snapshot is
// hidden and sized for nothing: the outlines of the typed fields follow its size.
class SnapshotEmulator final : public TOrvEmulator {
public:
    using TOrvEmulator::TOrvEmulator;

protected:
    bool IsConnected() const override { return true; }
    void resizeEvent(QResizeEvent* event) override {
        TOrvEmulator::resizeEvent(event);
        MarkFields();
    }
};

}  // namespace

TScreenSnapshotFrame::TScreenSnapshotFrame(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ScreenSnapshotFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setStyleSheet(QStringLiteral("QFrame#Panel1 { border: %1px solid red; }").arg(kBorderWidth));
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
    auto* host = new TOrvPanel(m_panel);
    m_screen = new SnapshotEmulator(host);
    m_screen->setObjectName(QStringLiteral("ScreenSnapshot"));
    TScreenProps& props = m_screen->ScreenProps();
    props.SetFontAutoSize(true);
    props.Font().Name = "Orvane";
    props.SetCharSpacing(1);
    m_screen->SetScreenStyle(TScreenStyle::spStandard);
    m_screen->SetStyleName("Default");
    m_screen->SetEnableSelection(true);
    m_screen->SetInsertMode(false);
    m_screen->SetInputInhibitEnabled(true);
    m_screen->SetRulerType(TOrvRulerType::rtNone);
    m_screen->SetAutoHideUnderline(false);
    m_screen->SetLeftMargin(0);
    m_screen->SetTopMargin(0);
    m_screen->SetDblClkAction(TxDblClkAction::caSelectField);
    m_screen->Loaded();
    host->Loaded();
    panelLayout->addWidget(host, 1);
    layout->addWidget(m_panel, 1);

    m_pmContext = new QMenu(this);
    m_pmContext->setObjectName(QStringLiteral("pmContext"));
    m_screen->setContextMenuPolicy(Qt::CustomContextMenu);
    // Filled before it opens: a menu left empty does not open at all.
    connect(m_screen, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (OnContextPopup) OnContextPopup(*m_screen, *m_pmContext, at);
        if (!m_pmContext->isEmpty()) m_pmContext->popup(m_screen->mapToGlobal(at));
    });
}

TScreenSnapshotFrame::~TScreenSnapshotFrame() = default;

}  // namespace orv
