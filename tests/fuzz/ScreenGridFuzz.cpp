// libFuzzer target for the screen grid: a field list loaded from any bytes (any rows,
// columns, positions and lengths) is shown on the grid, whose text, colours and selection
// are then read; nothing may touch memory outside the grid.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "emulator/ScreenGrid.h"
#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"
#include "platform/Filer.h"

namespace {

class ConnectedHooks final : public orv::ScreenGridHooks {
public:
    bool IsConnected() const override { return true; }
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    std::string clipboard;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv;
    if (size < 1) return 0;
    auto list = THostFields::Create();
    // The first byte picks the terminal type, so both kinds of rules see every list.
    const bool is5250 = (data[0] & 1) != 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        list->LoadFromStream(in, FieldClassOf<THostBasicField>);
    } catch (const EReadError&) {
        return 0;
    }
    static TScreenProps props;
    ConnectedHooks hooks;
    ScreenGrid grid(props, &hooks);
    grid.SetTerminalType(is5250 ? "TN5250" : "TN3270");
    grid.SetCols(list->Cols());
    grid.SetErrorLine((data[0] >> 1) & 0x3F);
    grid.LoadFields(list.get());
    std::size_t sum = 0;
    sum += grid.GetText(0, 0, true, true, true).size();
    sum += grid.GetText(0, 0, false, false, false).size();
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int col = 0; col < grid.GetCols(); ++col) sum += grid.GetCellColors(col, row).Fore;
    }
    const auto fields = grid.GetFields()->Snapshot();
    for (const FieldPtr& field : fields) {
        sum += grid.GetFieldViewText(*field).size();
        grid.PutFieldText(field.get(), "xyz");
        grid.SetTextAt(field->Row(), field->Col(), "abc");
    }
    grid.SelectRect({0, 0, grid.GetCols() - 1, grid.Rows() - 1});
    grid.Copy();
    grid.Cut();
    grid.ClearMessageLine();
    (void)grid.OffsetToCell(static_cast<int>(sum));
    return 0;
}
