#pragma once
// The field list of the "Screen" tab: the fields of the screen record selected in the trace
// (event-manager message 4096), or of the live session after a screen change. A click on a
// row selects that field in the linked emulator (the snapshot).
//
// Threads: the GUI thread only; the subscription is synchronised.
#include <QFrame>
#include <QIcon>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>

#include "automation/TraceViewModel.h"
#include "engine/session/OrvEvMgr.h"

class QTreeWidget;

namespace orv {

class THostFields;
class TOrvEmulator;
class TOrvScreen;

class TFieldListFrame final : public QFrame {
public:
    static constexpr int kEditableImage = 1;
    static constexpr int kProtectedImage = 2;

    explicit TFieldListFrame(QWidget* parent = nullptr);
    ~TFieldListFrame() override;

    QTreeWidget* lvFieldList() const { return m_list; }
    const std::shared_ptr<THostFields>& Fields() const { return m_fields; }
    // The screen whose field a click selects; it outlives the frame or is set back to null.
    void SetEmulator(TOrvScreen* emulator) { m_emulator = emulator; }
    TOrvScreen* Emulator() const { return m_emulator; }
    // Records are shown only while the trace viewer exists.
    void SetTraceViewer(QWidget* viewer) { m_traceViewer = viewer; }

    void RecordSelected(const OrvEvSender& sender);
    void ShowRecord(std::int32_t type, const TraceBytes& data);
    void ShowSessionFields(TOrvEmulator* emulator);
    void FillList();
    void lvFieldListClick();

private:
    QTreeWidget* m_list = nullptr;
    std::shared_ptr<THostFields> m_fields;
    TOrvScreen* m_emulator = nullptr;
    QPointer<QWidget> m_traceViewer;
    std::array<QIcon, 3> m_images;
};

}  // namespace orv
