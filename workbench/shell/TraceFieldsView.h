#pragma once
// A screen view of the trace model that only keeps the fields shown, with no widget: a trace
// file is filed through it, so that the snapshot lays out and paints one screen, the one
// shown at the end, instead of every screen of the file.
//
// Threads: the thread of its model.
#include <memory>

#include "automation/TraceViewModel.h"

namespace orv {

class TraceFieldsView final : public TraceScreenView {
public:
    // cols, rows: the size of the screen it stands in for.
    TraceFieldsView(int cols, int rows);

    int Cols() const override { return m_cols; }
    int Rows() const override { return m_rows; }
    void SetCols(int cols) override { m_cols = cols; }
    void SetRows(int rows) override { m_rows = rows; }
    void SetPaintSuspended(bool) override {}
    void LoadFields(const THostFields& fields) override;
    std::shared_ptr<THostFields> ShownFields() const override { return m_fields; }
    void SetCursorPos(int) override {}
    void MarkFields() override {}
    void ClearScreen() override;

private:
    int m_cols;
    int m_rows;
    std::shared_ptr<THostFields> m_fields;
};

}  // namespace orv
