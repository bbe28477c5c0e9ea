#pragma once
// The colour drop-down of the screen-style dialog and the hotspot editor: the named colours
// of the colour table, each drawn as a swatch and its name, optionally "None", "Default"
// and a "Custom..." item that keeps one colour picked in the colour dialog.
//
// The list is the colour table's order with items removed by position per missing style
// flag, in this order: None, Default, system (20 on), extended (16 to 19), standard (0 to
// 15). Removal by position is how stored boxes behave: a box with None but without system
// colours loses None too, since None sits at position 20 once Default is gone.
//
// Threads: the GUI thread only.
#include <QComboBox>

#include <cstdint>
#include <string>

#include "engine/base/EnumSet.h"
#include "engine/profiles/XmlReadHelpers.h"

class QPainter;

namespace orv {

enum class TColorBoxStyle : std::uint8_t {
    cbStandardColors,
    cbExtendedColors,
    cbSystemColors,
    cbIncludeNone,
    cbIncludeDefault,
    cbCustomColor,
    cbPrettyNames
};
inline constexpr unsigned kColorBoxStyleCount = 7;
static_assert(static_cast<unsigned>(TColorBoxStyle::cbPrettyNames) + 1 == kColorBoxStyleCount);
using TColorBoxStyles = EnumSet<TColorBoxStyle, kColorBoxStyleCount>;

inline constexpr const char* kCustomColorText = "Custom...";
// What Selected answers with nothing selected.
inline constexpr ColorValue kNoColorSelected = 0xFF000000;

class TCustomColorBox : public QComboBox {
public:
    explicit TCustomColorBox(QWidget* parent = nullptr);

    TColorBoxStyles Style() const { return m_style; }
    // A different set rebuilds the list; the box is enabled exactly when the set holds
    // standard, extended, system or custom colours.
    void SetStyle(TColorBoxStyles style);

    // kNoColorSelected with nothing selected, else the selected item's colour.
    ColorValue Selected() const;
    // Selects the item holding color; a colour not listed goes to "Custom..." when the
    // box has one (and the colour is not kNoColorSelected), else nothing is selected.
    void SetSelected(ColorValue color);

    // The swatch colours of the "Default" and "None" items.
    ColorValue DefaultColorColor() const { return m_defaultColorColor; }
    void SetDefaultColorColor(ColorValue color);
    ColorValue NoneColorColor() const { return m_noneColorColor; }
    void SetNoneColorColor(ColorValue color);

    // The colour at item index.
    ColorValue ItemColor(int index) const;
    // Rebuilds the list from the style and selects the previous colour again.
    void PopulateList();
    // Opens the colour dialog on the custom colour; a confirmed colour goes to "Custom...".
    void PickCustomColor();

    // Draws item index into rect as the list shows it: a swatch as high as the item, one
    // pixel in from the left, framed black when a part of its colour exceeds 192, else white
    // when selected, else in its own colour; the text 5 pixels right of it.
    void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const;

    // "clMoneyGreen" style names: the identifier, or with cbPrettyNames the words apart.
    static std::string ColorItemText(std::string_view name, bool pretty);

protected:
    // The colour dialog; true with chosen set when the user confirmed. Tests answer it.
    virtual bool ChooseColor(ColorValue current, ColorValue& chosen);

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showPopup() override;

private:
    int CustomIndex() const;
    void Activated(int index);

    TColorBoxStyles m_style{TColorBoxStyle::cbStandardColors, TColorBoxStyle::cbExtendedColors,
                            TColorBoxStyle::cbSystemColors};
    ColorValue m_selected = 0;  // black
    ColorValue m_customColor = 0;
    ColorValue m_defaultColorColor = 0;
    ColorValue m_noneColorColor = 0;
    int m_indexAtDropDown = -2;  // -2: the list is not dropped down
};

class TColorBox final : public TCustomColorBox {
public:
    using TCustomColorBox::TCustomColorBox;
};

}  // namespace orv
