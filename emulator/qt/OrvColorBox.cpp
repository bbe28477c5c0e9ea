#include "emulator/qt/OrvColorBox.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <cctype>

#include "platform/qt/QtColors.h"

namespace orv {
namespace {

// Positions in the colour table that the style flags cut away.
constexpr int kFirstExtended = 16;
constexpr int kFirstSystem = 20;
constexpr int kTextGap = 5;
constexpr int kFrameLimit = 192;  // a part above this is too light for a light frame

// Lets the drop-down list draw its items as the box does.
class ColorItemDelegate final : public QStyledItemDelegate {
public:
    explicit ColorItemDelegate(TCustomColorBox& box) : QStyledItemDelegate(&box), m_box(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        m_box.DrawItem(*painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
    }

private:
    TCustomColorBox& m_box;
};

void RemoveRange(QComboBox& box, int first, int last) {
    for (int i = std::min(last, box.count() - 1); i >= first; --i) box.removeItem(i);
}

void RemoveColor(QComboBox& box, ColorValue color) {
    const int index = box.findData(QVariant::fromValue<uint>(color));
    if (index >= 0) box.removeItem(index);
}

}  // namespace

TCustomColorBox::TCustomColorBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new ColorItemDelegate(*this));
    connect(this, &QComboBox::activated, this, [this](int index) { Activated(index); });
    PopulateList();
}

std::string TCustomColorBox::ColorItemText(std::string_view name, bool pretty) {
    if (!pretty) return "cl" + std::string(name);
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i > 0 && std::isupper(static_cast<unsigned char>(name[i]))) text += ' ';
        text += name[i];
    }
    return text;
}

void TCustomColorBox::PopulateList() {
    const ColorValue previous = m_selected;
    const bool pretty = m_style.Contains(TColorBoxStyle::cbPrettyNames);
    const QSignalBlocker quiet(this);
    clear();
    for (const ColorName& entry : kColorNames) {
        addItem(QString::fromStdString(ColorItemText(entry.name, pretty)), QVariant::fromValue<uint>(entry.value));
    }
    if (!m_style.Contains(TColorBoxStyle::cbIncludeNone)) RemoveColor(*this, kColorNone);
    if (!m_style.Contains(TColorBoxStyle::cbIncludeDefault)) RemoveColor(*this, kColorDefault);
    if (!m_style.Contains(TColorBoxStyle::cbSystemColors)) RemoveRange(*this, kFirstSystem, count() - 1);
    if (!m_style.Contains(TColorBoxStyle::cbExtendedColors)) RemoveRange(*this, kFirstExtended, kFirstSystem - 1);
    if (!m_style.Contains(TColorBoxStyle::cbStandardColors)) RemoveRange(*this, 0, kFirstExtended - 1);
    if (m_style.Contains(TColorBoxStyle::cbCustomColor)) {
        insertItem(0, QString::fromLatin1(kCustomColorText), QVariant::fromValue<uint>(m_customColor));
    }
    SetSelected(previous);
}

void TCustomColorBox::SetStyle(TColorBoxStyles style) {
    if (style == m_style) return;
    m_style = style;
    setEnabled(!(style * TColorBoxStyles{TColorBoxStyle::cbStandardColors, TColorBoxStyle::cbExtendedColors,
                                         TColorBoxStyle::cbSystemColors, TColorBoxStyle::cbCustomColor})
                    .Empty());
    PopulateList();
    if (currentIndex() < 0 && count() > 0) setCurrentIndex(0);
}

ColorValue TCustomColorBox::ItemColor(int index) const { return itemData(index).value<uint>(); }

int TCustomColorBox::CustomIndex() const {
    return m_style.Contains(TColorBoxStyle::cbCustomColor) && count() > 0 ? 0 : -1;
}

ColorValue TCustomColorBox::Selected() const {
    const int index = currentIndex();
    return index < 0 ? kNoColorSelected : ItemColor(index);
}

void TCustomColorBox::SetSelected(ColorValue color) {
    m_selected = color;
    for (int i = 0; i < count(); ++i) {
        if (i == CustomIndex()) continue;
        if (ItemColor(i) == color) {
            setCurrentIndex(i);
            return;
        }
    }
    const int custom = CustomIndex();
    if (custom >= 0 && color != kNoColorSelected) {
        m_customColor = color;
        setItemData(custom, QVariant::fromValue<uint>(color));
        setCurrentIndex(custom);
        update();
        return;
    }
    setCurrentIndex(-1);
}

void TCustomColorBox::SetDefaultColorColor(ColorValue color) {
    if (color == m_defaultColorColor) return;
    m_defaultColorColor = color;
    update();
}

void TCustomColorBox::SetNoneColorColor(ColorValue color) {
    if (color == m_noneColorColor) return;
    m_noneColorColor = color;
    update();
}

bool TCustomColorBox::ChooseColor(ColorValue current, ColorValue& chosen) {
    // The current colour is also the first custom slot, so it is one click away.
    const QColor start = ToQColor(current);
    QColorDialog::setCustomColor(0, start);
    const QColor picked = QColorDialog::getColor(start, this);
    if (!picked.isValid()) return false;
    chosen = static_cast<ColorValue>(picked.red()) | static_cast<ColorValue>(picked.green()) << 8 |
             static_cast<ColorValue>(picked.blue()) << 16;
    return true;
}

void TCustomColorBox::PickCustomColor() {
    const int custom = CustomIndex();
    if (custom < 0) return;
    ColorValue chosen = 0;
    if (!ChooseColor(m_customColor, chosen)) return;
    m_customColor = chosen;
    m_selected = chosen;
    setItemData(custom, QVariant::fromValue<uint>(chosen));
    setCurrentIndex(custom);
    update();
}

void TCustomColorBox::showPopup() {
    m_indexAtDropDown = currentIndex();
    QComboBox::showPopup();
}

void TCustomColorBox::Activated(int index) {
    // Only a new choice of "Custom..." in the list opens the dialog; moving onto it with
    // the keyboard does not.
    const bool fromList = m_indexAtDropDown != -2;
    const int before = m_indexAtDropDown;
    m_indexAtDropDown = -2;
    if (index >= 0 && index != CustomIndex()) m_selected = ItemColor(index);
    if (fromList && index == CustomIndex() && index != before) PickCustomColor();
}

void TCustomColorBox::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentIndex() >= 0 && currentIndex() == CustomIndex()) {
        PickCustomColor();
        return;
    }
    m_indexAtDropDown = -2;
    QComboBox::keyPressEvent(event);
}

void TCustomColorBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const {
    const QPalette& colors = palette();
    painter.fillRect(rect, selected ? colors.highlight() : colors.base());
    if (index < 0 || index >= count()) return;
    ColorValue color = ItemColor(index);
    if (color == kColorDefault) color = m_defaultColorColor;
    if (color == kColorNone) color = m_noneColorColor;
    const QColor fill = ToQColor(color);
    const QRect swatch(rect.left() + 1, rect.top(), rect.height(), rect.height());
    QColor frame = fill;
    if (fill.red() > kFrameLimit || fill.green() > kFrameLimit || fill.blue() > kFrameLimit) {
        frame = Qt::black;
    } else if (selected) {
        frame = Qt::white;
    }
    painter.fillRect(swatch, fill);
    painter.setPen(frame);
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    painter.setPen(selected ? colors.color(QPalette::HighlightedText) : colors.color(QPalette::Text));
    const QRect textRect(swatch.right() + 1 + kTextGap, rect.top(), rect.right() - swatch.right() - kTextGap, rect.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, itemText(index));
}

void TCustomColorBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, field, currentIndex(), false);
}

}  // namespace orv
