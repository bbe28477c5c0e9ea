#include "templates/qt/VirtualPropertyTree.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/QtColors.h"

#include <QColorDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace orv {
namespace {

constexpr int kRowRole = Qt::UserRole + 1;
constexpr int kTextMargin = 2;
constexpr int kSwatchTextOffset = 18;  // the text of a colour row starts right of its swatch
constexpr int kNameWidth = 80;
constexpr int kValueWidth = 229;

// A grid colour (r + 256 g + 65536 b) is a plain colour value of the platform's.
QColor ColorOf(int value) { return ToQColor(static_cast<std::uint32_t>(value & 0xFFFFFF)); }

// The swatch of a colour row or editor: a black frame filled with the colour.
void PaintSwatch(QPainter& painter, const QRect& rect, int value) {
    painter.fillRect(rect, ColorOf(value));
    painter.setPen(Qt::black);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// Paints every pixel of a cell itself: the gutter, the name (highlighted when selected), the
// value (never highlighted, with a swatch for a colour) and silver grid lines.
class PropertyDelegate final : public QStyledItemDelegate {
public:
    explicit PropertyDelegate(TVirtualPropertyTree& tree) : QStyledItemDelegate(&tree), m_tree(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect cell = option.rect;
        const QPalette& palette = option.palette;
        const int row = index.siblingAtColumn(0).data(kRowRole).toInt();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        QFont font = option.font;
        font.setBold(row < 0);
        painter->setFont(font);
        painter->fillRect(cell, palette.color(QPalette::Base));

        QRect text = cell.adjusted(kTextMargin, 0, -kTextMargin, 0);
        if (index.column() == 0) {
            const QRect gutter(cell.left(), cell.top(), TVirtualPropertyTree::kGutter, cell.height());
            if (row < 0) PaintButton(*painter, gutter, m_tree.isExpanded(index));
            const QRect name = cell.adjusted(TVirtualPropertyTree::kGutter + 1, 0, 0, 0);
            if (selected && row >= 0) painter->fillRect(name, palette.color(QPalette::Highlight));
            text = name.adjusted(kTextMargin, 0, -kTextMargin, 0);
            painter->setPen(selected && row >= 0 ? palette.color(QPalette::Base) : palette.color(QPalette::Text));
        } else {
            painter->setPen(palette.color(QPalette::Text));
            const TField* field = row >= 0 ? &m_tree.Grid().Fields.at(static_cast<std::size_t>(row)) : nullptr;
            if (field && field->Kind == PropertyKind::Color) {
                const auto color = TPropertyGrid::ParseColorText(TPropertyGrid::DisplayText(*field));
                PaintSwatch(*painter, QRect(cell.left() + 1, cell.top() + 1, 12, cell.height() - 2), color.value_or(0));
                painter->setPen(palette.color(QPalette::Text));
                text = cell.adjusted(kSwatchTextOffset, 0, 0, 0);
            }
        }
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());

        painter->setPen(QColor(TVirtualPropertyTree::kGridLine));
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        painter->drawLine(cell.topRight(), cell.bottomRight());
        if (index.column() == 0) {
            const int x = cell.left() + TVirtualPropertyTree::kGutter;
            painter->drawLine(x, cell.top(), x, cell.bottom());
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QFont font = option.font;
        font.setBold(index.siblingAtColumn(0).data(kRowRole).toInt() < 0);
        int width = QFontMetrics(font).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kTextMargin;
        if (index.column() == 0) width += TVirtualPropertyTree::kGutter + 1;
        return {width, TVirtualPropertyTree::kRowHeight};
    }

private:
    // The expand button of a category row, centred in the gutter.
    static void PaintButton(QPainter& painter, const QRect& gutter, bool expanded) {
        const QRect box(gutter.center().x() - 4, gutter.center().y() - 4, 9, 9);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        const int y = box.top() + 4;
        painter.drawLine(box.left() + 2, y, box.right() - 3, y);
        if (!expanded) painter.drawLine(box.left() + 4, box.top() + 2, box.left() + 4, box.bottom() - 3);
    }

    TVirtualPropertyTree& m_tree;
};

}  // namespace

// ---- TVTPropertyEdit

TVTPropertyEdit::TVTPropertyEdit(TVirtualPropertyTree& tree, QWidget* parent) : QLineEdit(parent), m_tree(tree) {
    setFrame(false);
    setToolTip({});
}

void TVTPropertyEdit::SetRow(int row, const QString& text) {
    m_row = row;
    setText(text);
}

void TVTPropertyEdit::ShowRowText() {
    if (m_row >= 0) setText(Latin1(m_tree.Grid().DisplayText(m_row)));
}

void TVTPropertyEdit::Commit() {
    m_armed = false;
    if (m_row >= 0 && Latin1Bytes(text()) != m_tree.Grid().DisplayText(m_row)) m_tree.SetFieldText(m_row, Latin1Bytes(text()));
    ShowRowText();
    m_tree.setFocus();
    m_armed = true;
}

void TVTPropertyEdit::Cancel() {
    m_armed = false;
    ShowRowText();
    m_tree.setFocus();
    m_armed = true;
}

bool TVTPropertyEdit::event(QEvent* event) {
    // Tab commits instead of moving the focus; Escape must reach keyPressEvent, not a shortcut.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            Commit();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TVTPropertyEdit::keyPressEvent(QKeyEvent* event) {
    const bool mark = (event->modifiers() & Qt::ShiftModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Commit();
        break;
    case Qt::Key_Escape:
        Cancel();
        break;
    case Qt::Key_Up:
        cursorBackward(mark);
        break;
    case Qt::Key_Down:
        cursorForward(mark);
        break;
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TVTPropertyEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (m_armed && !isReadOnly()) Commit();
}

// ---- TVTPropertyCombo

TVTPropertyCombo::TVTPropertyCombo(TVirtualPropertyTree& tree, QWidget* parent) : QComboBox(parent), m_tree(tree) {
    setEditable(false);
    setFrame(false);
    connect(this, &QComboBox::activated, this, [this](int index) { Chosen(index); });
}

void TVTPropertyCombo::SetRow(int row, const std::vector<std::string>& items, const std::string& text) {
    m_row = row;
    clear();
    for (const std::string& item : items) addItem(Latin1(item));
    setCurrentIndex(findText(Latin1(text), Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void TVTPropertyCombo::ShowRowText() {
    if (m_row < 0) return;
    setCurrentIndex(findText(Latin1(m_tree.Grid().DisplayText(m_row)), Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void TVTPropertyCombo::Chosen(int index) {
    if (m_row < 0 || index < 0) return;
    const std::string text = Latin1Bytes(itemText(index));
    if (text != m_tree.Grid().DisplayText(m_row)) m_tree.SetFieldText(m_row, text);
    ShowRowText();
}

// ---- TVTPropertyColor

TVTPropertyColor::TVTPropertyColor(TVirtualPropertyTree& tree, QWidget* parent)
    : QWidget(parent), m_edit(new TVTPropertyEdit(tree, this)), m_button(new QToolButton(this)) {
    m_edit->setReadOnly(true);
    m_button->setText(QStringLiteral("..."));
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, [this] { Choose(); });
}

void TVTPropertyColor::SetRow(int row, const QString& text, int color) {
    m_edit->SetRow(row, text);
    m_color = color;
    update();
}

void TVTPropertyColor::Choose() {
    const QColor start = ColorOf(m_color);
    std::optional<QColor> picked;
    if (PickColor) {
        picked = PickColor(start);
    } else {
        const QColor color = QColorDialog::getColor(start, this);
        if (color.isValid()) picked = color;
    }
    if (!picked) return;
    m_edit->setText(QStringLiteral("%1, %2, %3").arg(picked->red()).arg(picked->green()).arg(picked->blue()));
    m_edit->Commit();
    update();
}

void TVTPropertyColor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(QColor(TVirtualPropertyTree::kGridLine));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    PaintSwatch(painter, QRect(1, 2, 12, height() - 4), m_color);
}

void TVTPropertyColor::resizeEvent(QResizeEvent*) {
    m_edit->setGeometry(kSwatchTextOffset, 2, width() - 17 - kSwatchTextOffset, height() - 3);
    m_button->setGeometry(width() - 18, 0, 18, height());
}

// ---- TVirtualPropertyTree

TVirtualPropertyTree::TVirtualPropertyTree(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    header()->hide();
    header()->setStretchLastSection(true);
    setColumnWidth(0, kNameWidth);
    setColumnWidth(1, kValueWidth);
    setIndentation(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setItemDelegate(new PropertyDelegate(*this));

    m_edit = new TVTPropertyEdit(*this, viewport());
    m_combo = new TVTPropertyCombo(*this, viewport());
    m_color = new TVTPropertyColor(*this, viewport());
    HideEditors();

    m_grid.OnRebuild = [this] { Rebuilt(); };
    m_grid.OnRowChanged = [this](int row) { RowChanged(row); };
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { ShowEditor(); });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { ShowEditor(); });
    connect(this, &QTreeWidget::itemExpanded, this, [this] { PlaceEditors(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this] { PlaceEditors(); });
}

TVirtualPropertyTree::~TVirtualPropertyTree() {
    // The editors go first: a focused one would otherwise commit into rows already gone.
    m_grid.OnRebuild = nullptr;
    m_grid.OnRowChanged = nullptr;
    delete m_color;
    delete m_combo;
    delete m_edit;
}

bool TVirtualPropertyTree::SetFieldText(int row, const std::string& text) { return m_grid.SetFieldText(row, text); }

QTreeWidgetItem* TVirtualPropertyTree::ItemOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rowItems.size())) return nullptr;
    return m_rowItems[static_cast<std::size_t>(row)];
}

int TVirtualPropertyTree::RowOf(const QTreeWidgetItem* item) { return item ? item->data(0, kRowRole).toInt() : -1; }

void TVirtualPropertyTree::HideEditors() {
    // Forget the rows first: hiding a focused editor must not commit into rows being replaced.
    m_edit->SetRow(-1, {});
    m_combo->SetRow(-1, {}, {});
    m_color->SetRow(-1, {}, 0);
    m_edit->hide();
    m_combo->hide();
    m_color->hide();
}

void TVirtualPropertyTree::Rebuilt() {
    const QSignalBlocker block(this);
    HideEditors();
    clear();
    m_rowItems.assign(m_grid.Fields.size(), nullptr);
    for (const TCategory& category : m_grid.Categories()) {
        auto* parent = new QTreeWidgetItem(this, QStringList{Latin1(category.Name)});
        parent->setData(0, kRowRole, -1);
        parent->setFirstColumnSpanned(true);
        for (int row : category.Fields) {
            const TField& field = m_grid.Fields[static_cast<std::size_t>(row)];
            auto* item = new QTreeWidgetItem(parent, QStringList{Latin1(field.Name), Latin1(m_grid.DisplayText(row))});
            item->setData(0, kRowRole, row);
            m_rowItems[static_cast<std::size_t>(row)] = item;
        }
    }
    expandAll();
    resizeColumnToContents(0);
    viewport()->update();
}

void TVirtualPropertyTree::RowChanged(int row) {
    QTreeWidgetItem* item = ItemOfRow(row);
    if (!item) return;
    const QString text = Latin1(m_grid.DisplayText(row));
    item->setText(1, text);
    if (m_edit->Row() == row) m_edit->setText(text);
    if (m_combo->Row() == row) m_combo->ShowRowText();
    if (m_color->Edit().Row() == row) {
        m_color->SetRow(row, text, TPropertyGrid::ParseColorText(Latin1Bytes(text)).value_or(0));
    }
    viewport()->update();
}

void TVirtualPropertyTree::ShowEditor() {
    int row = RowOf(currentItem());
    const bool sameRow = row >= 0 && (m_edit->Row() == row || m_combo->Row() == row || m_color->Edit().Row() == row);
    if (sameRow && currentItem()->isSelected()) return;
    // Moving away commits a focused text editor (its focus-out) before it is hidden; the
    // commit may fill the rows anew.
    if (m_edit->hasFocus()) setFocus();
    QTreeWidgetItem* item = currentItem();
    row = RowOf(item);
    HideEditors();
    if (!item || !item->isSelected() || row < 0) return;
    const TField& field = m_grid.Fields[static_cast<std::size_t>(row)];
    const std::string text = m_grid.DisplayText(row);
    switch (field.Kind) {
    case PropertyKind::List:
        m_combo->SetRow(row, field.Items, text);
        m_combo->show();
        break;
    case PropertyKind::Color:
        m_color->SetRow(row, Latin1(text), TPropertyGrid::ParseColorText(text).value_or(0));
        m_color->show();
        break;
    case PropertyKind::Integer:
    case PropertyKind::Text:
    case PropertyKind::Float:
        m_edit->SetRow(row, Latin1(text));
        m_edit->show();
        break;
    }
    PlaceEditors();
}

void TVirtualPropertyTree::PlaceEditors() {
    QTreeWidgetItem* item = currentItem();
    if (!item || RowOf(item) < 0) return;
    const QRect cell = visualRect(indexFromItem(item, 1));
    if (m_edit->isVisible()) m_edit->setGeometry(cell.adjusted(0, 1, 0, -1));
    if (m_combo->isVisible()) m_combo->setGeometry(cell);
    if (m_color->isVisible()) m_color->setGeometry(cell.adjusted(0, 1, 1, 0));
}

void TVirtualPropertyTree::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (event->button() == Qt::LeftButton && item && pos.x() + horizontalOffset() < kGutter) {
        setFocus();
        setCurrentItem(item);
        item->setSelected(true);
        if (RowOf(item) < 0) item->setExpanded(!item->isExpanded());
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
    // A click on a value goes on into its text editor, so what is typed next reaches it.
    if (event->button() == Qt::LeftButton && item && columnAt(pos.x()) == 1 && m_edit->isVisible()) m_edit->setFocus();
}

void TVirtualPropertyTree::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    PlaceEditors();
}

void TVirtualPropertyTree::scrollContentsBy(int dx, int dy) {
    QTreeWidget::scrollContentsBy(dx, dy);
    PlaceEditors();
}

void TVirtualPropertyTree::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {}

}  // namespace orv
