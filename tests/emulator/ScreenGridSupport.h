/*
 * Builds the fields, lists and grid that the screen grid tests share. GridField makes one field,
 * GridList puts fields into a list with a screen size, and GridFixture ties properties, hooks and
 * grid together, with Show running the whole sequence up to the rebuilt screen. RecordingHooks
 * stands in for the widget: tests set its connection, session width and clipboard, and read back
 * what the grid reported.
 */
#pragma once
// Small field lists and a recording widget side for the screen grid tests.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/ScreenGrid.h"
#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"

namespace orv::test {

using A = TORVAttrTypes;

inline const TORVFieldAttribute kOutput{A::attProtected, A::attNormal, A::attDisplay};
inline const TORVFieldAttribute kInput{A::attUnProtected, A::attNormal, A::attDisplay};
inline const TORVFieldAttribute kHiddenInput{A::attUnProtected, A::attNormal, A::attNonDisplay};

// Row and column count from 1, and the attribute cell comes in front of that position. Data may be
// shorter than len; the remaining cells still belong to the field but stay empty. A field for a
// screen other than 24 by 80 needs its cols and rows passed too.
template <class T = THostBasicField>
std::shared_ptr<T> GridField(int row, int col, int len, const std::string& data, TORVFieldAttribute attr,
                             std::uint8_t eab = 0, int cols = 80, int rows = 24) {
    auto field = CreateField<T>(cols, rows);
    field->SetRow(static_cast<std::int16_t>(row));
    field->SetCol(static_cast<std::int16_t>(col));
    field->SetLen(static_cast<std::int16_t>(len));
    field->StoreAttr(attr);
    field->SetEab(eab);
    field->PutData(data);
    return field;
}

inline std::shared_ptr<THostFields> GridList(int rows, int cols, const std::vector<FieldPtr>& fields) {
    auto list = THostFields::Create();
    list->SetRows(rows);
    list->SetCols(cols);
    for (const FieldPtr& field : fields) list->Add(field);
    return list;
}

// The widget side as a test sees it: connected, with a clipboard, counting paints.
class RecordingHooks final : public ScreenGridHooks {
public:
    void PaintCells(bool) override { ++paints; }
    std::optional<int> SessionCols() const override { return sessionCols; }
    bool IsConnected() const override { return connected; }
    void SelectionDrawn() override { ++selectionsDrawn; }
    void FieldSelected(const TOrvField* field) override { selected = field; }
    std::string ClipboardText() const override { return clipboard; }
    void SetClipboardText(const std::string& text) override { clipboard = text; }

    bool connected = true;
    // Empty by default. A test sets it to let positions count by a session width that differs from
    // the grid's.
    std::optional<int> sessionCols;
    int paints = 0;
    int selectionsDrawn = 0;
    // Not owned and only compared by address; null means that the last selection reported was not
    // a field.
    const TOrvField* selected = nullptr;
    std::string clipboard;
};

// A grid of a terminal type showing a list.
struct GridFixture {
    // TN3270 is the default because it keeps 24 rows as 24, where the 5250 type adds a message
    // row.
    explicit GridFixture(const std::string& type = "TN3270") {
        grid.SetTerminalType(type);
    }
    // Ends with UpdateScreen, so the cells are filled on return and any earlier selection is gone.
    // The list is kept for tests that look at it later.
    void Show(int rows, int cols, const std::vector<FieldPtr>& fields) {
        list = GridList(rows, cols, fields);
        grid.SetRows(rows);
        grid.SetCols(cols);
        grid.SetFields(list);
        grid.UpdateScreen();
    }

    // Properties and hooks must stay declared ahead of the grid, which is built with both and
    // destroyed before them.
    TScreenProps props;
    RecordingHooks hooks;
    ScreenGrid grid{props, &hooks};
    std::shared_ptr<THostFields> list;
};

}  // namespace orv::test
