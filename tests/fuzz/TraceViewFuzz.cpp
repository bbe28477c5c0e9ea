// libFuzzer target for the trace viewer's reading of a record: any bytes as one received
// record, and the field-list stream a bytes record carries, must make a node or be dropped,
// never read outside the record. The input is used twice: as a whole record, and as the value
// of a screen record followed by an input record, so the field-list merge is reached too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "automation/TraceRecord.h"
#include "automation/TraceViewModel.h"
#include "engine/fields/HostBasicField.h"

namespace {

// A view that keeps what it is shown, as the emulator does.
class KeepingView final : public orv::TraceScreenView {
public:
    int Cols() const override { return m_cols; }
    int Rows() const override { return m_rows; }
    void SetCols(int cols) override { m_cols = cols; }
    void SetRows(int rows) override { m_rows = rows; }
    void SetPaintSuspended(bool) override {}
    void LoadFields(const orv::THostFields& fields) override {
        m_shown = orv::THostFields::Create();
        m_shown->CopyFromAs(&fields, orv::FieldClassOf<orv::THostBasicField>);
    }
    std::shared_ptr<orv::THostFields> ShownFields() const override { return m_shown; }
    void SetCursorPos(int) override {}
    void MarkFields() override {}
    void ClearScreen() override { m_shown = orv::THostFields::Create(); }

private:
    int m_cols = 80;
    int m_rows = 24;
    std::shared_ptr<orv::THostFields> m_shown = orv::THostFields::Create();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv;
    KeepingView view;
    TraceViewModel model;
    model.SetView(&view);
    const std::span<const std::uint8_t> bytes(data, size);
    model.DecodeRecord(bytes);
    TraceRecordHead head;
    head.recordType = trScreen;
    const auto screen = BuildTraceRecord(head, bytes);
    model.DecodeRecord(std::span<const std::uint8_t>(screen));
    head.recordType = trInput;
    const auto input = BuildTraceRecord(head, bytes);
    model.DecodeRecord(std::span<const std::uint8_t>(input));
    for (const TraceTreeNode* node : model.AllNodes()) {
        if (node->Data) model.SelectRecord(node->Type, node->Data);
    }
    return 0;
}
