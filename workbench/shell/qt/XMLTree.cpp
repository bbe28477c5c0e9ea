#include "workbench/shell/qt/XMLTree.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "workbench/shell/qt/XmlTreeModel.h"

namespace orv {

namespace {

constexpr int kNodeColumnWidth = 300;

// Paints the node's colour over the whole cell (bands), or only where it differs from the
// tree's colour, and the grid lines.
class BandDelegate final : public QStyledItemDelegate {
public:
    explicit BandDelegate(TXMLTree& tree) : QStyledItemDelegate(&tree), m_tree(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const XmlTreeDocument::Node* node = m_tree.NodeAt(index);
        if (node) {
            const QColor color = index.data(Qt::BackgroundRole).value<QColor>();
            if (m_tree.Bands() || color.rgb() != QColor::fromRgb(m_tree.Color()).rgb()) painter->fillRect(option.rect, color);
        }
        QStyleOptionViewItem plain(option);
        plain.backgroundBrush = Qt::NoBrush;
        QStyledItemDelegate::paint(painter, plain, index);
        if (!m_tree.GridLines()) return;
        painter->save();
        painter->setPen(m_tree.GridLineColor());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = Qt::NoBrush;
    }

private:
    TXMLTree& m_tree;
};

}  // namespace

TXMLTree::TXMLTree(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("XMLTree"));
    m_model = new XmlTreeModel(m_document, this);
    setModel(m_model);
    setItemDelegate(new BandDelegate(*this));
    setFrameShape(QFrame::NoFrame);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor::fromRgb(Color()));
    setPalette(colours);
    setAutoFillBackground(true);
    setUniformRowHeights(true);
    setAnimated(true);
    setExpandsOnDoubleClick(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(true);
    setColumnWidth(0, kNodeColumnWidth);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (XmlTreeDocument::Node* node = NodeAt(index)) {
            node->expanded = true;
            m_model->NodeChanged(node);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (XmlTreeDocument::Node* node = NodeAt(index)) {
            node->expanded = false;
            m_model->NodeChanged(node);
        }
    });
    m_model->OnEdited = [this] {
        ApplyExpanded();
    };
}

TXMLTree::~TXMLTree() = default;

std::uint32_t TXMLTree::Color() const { return m_model->TreeColor; }

QColor TXMLTree::GridLineColor() const { return palette().color(QPalette::Midlight).darker(110); }

XmlTreeDocument::Node* TXMLTree::NodeAt(const QModelIndex& index) const { return m_model->NodeOf(index); }

QModelIndex TXMLTree::IndexOf(const XmlTreeDocument::Node* node, int column) const {
    return m_model->IndexOf(node, column);
}

void TXMLTree::SetXml(std::string_view text) { SetDocument(m_document.ParseXml(text)); }

void TXMLTree::SetDocument(std::unique_ptr<pugi::xml_document> document) {
    XmlTreeDocument::ExpandedState view;
    if (const XmlTreeDocument::Node* top = NodeAt(indexAt(QPoint(1, 1)))) view.top = top->path;
    if (const XmlTreeDocument::Node* focused = NodeAt(currentIndex())) view.focused = focused->path;
    setUpdatesEnabled(false);
    m_model->BeginReset();
    const XmlTreeDocument::Restored restored = m_document.SetDocument(std::move(document), &view);
    m_model->EndReset();
    ApplyExpanded();
    ShowRestored(restored);
    setUpdatesEnabled(true);
}

void TXMLTree::Clear() {
    m_model->BeginReset();
    m_document.Clear();
    m_model->EndReset();
}

// The view opens what the document holds open; its own signals set the same flags again.
void TXMLTree::ApplyExpanded() {
    std::vector<const XmlTreeDocument::Node*> pending{&m_document.Root()};
    while (!pending.empty()) {
        const XmlTreeDocument::Node* node = pending.back();
        pending.pop_back();
        if (node != &m_document.Root()) {
            if (!node->expanded) continue;
            setExpanded(IndexOf(node), true);
        }
        for (const auto& child : node->children) pending.push_back(child.get());
    }
}

void TXMLTree::ShowRestored(const XmlTreeDocument::Restored& restored) {
    if (restored.top) scrollTo(IndexOf(restored.top), QAbstractItemView::PositionAtTop);
    if (restored.focused) {
        const QModelIndex focused = IndexOf(restored.focused);
        setCurrentIndex(focused);
        selectionModel()->select(focused, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TXMLTree::SetAutoExpand(TAutoExpand value) {
    const TAutoExpand old = m_document.AutoExpand;
    m_document.AutoExpand = value;
    if (old == aeFullExpand && value == aeDisabled) {
        m_document.SetAllExpanded(false);
        collapseAll();
    } else if (value == aeFullExpand) {
        m_document.SetAllExpanded(true);
        ApplyExpanded();
    }
}

void TXMLTree::SetGridMode(TGridMode value) {
    m_gridMode = value;
    switch (value) {
        case gmCustom: return;
        case gmNoGrid:
            m_gridLines = false;
            break;
        case gmNormal:
            m_gridLines = true;
            m_bands = false;
            break;
        case gmBands:
            m_gridLines = true;
            m_bands = true;
            setRootIsDecorated(true);
            break;
    }
    viewport()->update();
}

// Each level of the indentation in the colour of the ancestor at that level.
void TXMLTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    const XmlTreeDocument::Node* node = NodeAt(index);
    if (m_bands && node) {
        std::vector<const XmlTreeDocument::Node*> line;
        for (const XmlTreeDocument::Node* up = node; up && up != &m_document.Root(); up = up->parent) line.push_back(up);
        std::reverse(line.begin(), line.end());
        const int step = indentation();
        for (std::size_t level = 0; level < line.size(); ++level) {
            QRect band(rect.left() + static_cast<int>(level) * step, rect.top(), step, rect.height());
            if (isRightToLeft()) band.moveRight(rect.right() - static_cast<int>(level) * step);
            painter->fillRect(band.intersected(rect), m_model->BackColor(*line[level]));
        }
    }
    QTreeView::drawBranches(painter, rect, index);
}

}  // namespace orv
