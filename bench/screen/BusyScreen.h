#pragma once
// The screen benchmarks' screen: a busy field list and a loaded, painted screen control.
#include <memory>
#include <string>

#include "bench/screen/OffscreenApp.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"

namespace orv::bench {

// 40 fields of mixed kinds: output and input, normal and intensified, extended colours,
// reverse and underlined ones, each full of text.
inline std::shared_ptr<THostFields> BusyScreen(int rows, int cols) {
    using A = TORVAttrTypes;
    auto list = THostFields::Create();
    list->SetRows(rows);
    list->SetCols(cols);
    const TORVFieldAttribute kinds[] = {{A::attProtected, A::attNormal, A::attDisplay},
                                        {A::attProtected, A::attHigh, A::attDisplay},
                                        {A::attUnProtected, A::attNormal, A::attDisplay},
                                        {A::attUnProtected, A::attHigh, A::attDisplay}};
    const std::uint8_t eabs[] = {0, 0x80, 0x04, 2 * 8, 4 * 8, 0x80 | 6 * 8, 0, 0x04 | 5 * 8};
    const int perRow = 40 / rows + 2;
    const int len = cols / perRow - 1;
    for (int i = 0; i < 40; ++i) {
        auto field = CreateField<THostBasicField>(cols, rows);
        field->SetRow(static_cast<std::int16_t>(i / perRow % rows + 1));
        field->SetCol(static_cast<std::int16_t>(i % perRow * (len + 1) + 2));
        field->SetLen(static_cast<std::int16_t>(len));
        field->StoreAttr(kinds[i % 4]);
        field->SetEab(eabs[i % 8]);
        field->PutData(std::string(static_cast<std::size_t>(len), static_cast<char>('A' + i % 26)));
        list->Add(field);
    }
    return list;
}

inline std::unique_ptr<TOrvScreen> MakeScreen(int rows, int cols, const std::shared_ptr<THostFields>& list) {
    App();
    auto screen = std::make_unique<TOrvScreen>();
    screen->Grid().SetTerminalType("TN3270");
    screen->resize(cols * 10, rows * 20 + 8);
    screen->Loaded();
    screen->Grid().SetRows(rows);
    screen->Grid().SetCols(cols);
    screen->Grid().SetFields(list);
    screen->UpdateScreen();
    screen->FlushRepaint();
    return screen;
}

}  // namespace orv::bench
