#include "workbench/shell/TraceFieldsView.h"

#include "engine/fields/HostFields.h"

namespace orv {

TraceFieldsView::TraceFieldsView(int cols, int rows) : m_cols(cols), m_rows(rows), m_fields(THostFields::Create()) {}

void TraceFieldsView::LoadFields(const THostFields& fields) {
    // The emulator's screen keeps a copy with the list's row count; so does this.
    m_fields->Clear();
    m_fields->CopyFrom(&fields);
    m_rows = m_fields->Rows();
}

void TraceFieldsView::ClearScreen() { m_fields->Clear(); }

}  // namespace orv
