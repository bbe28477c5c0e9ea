#include "workbench/shell/qt/XmlTreeModel.h"
#include "platform/qt/Latin1.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace orv {

namespace {

QColor Rgb(std::uint32_t color) { return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

// A kind's image: a square in its colour; white kinds get a grey border to show at all.
QIcon KindImage(int kind) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QColor fill = Rgb(XmlTreeDocument::kKindColors[kind]);
    painter.setPen(fill.darker(kind == xkParent || kind == xkDocument ? 160 : 130));
    painter.setBrush(kind == xkParent ? QColor(90, 110, 160) : kind == xkDocument ? QColor(60, 60, 60) : fill);
    painter.drawRect(1, 1, 9, 9);
    return QIcon(pixmap);
}

}  // namespace

XmlTreeModel::XmlTreeModel(XmlTreeDocument& document, QObject* parent) : QAbstractItemModel(parent), m_document(document) {
    for (int kind = 0; kind < static_cast<int>(m_images.size()); ++kind) m_images[static_cast<std::size_t>(kind)] = KindImage(kind);
}

XmlTreeDocument::Node* XmlTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<XmlTreeDocument::Node*>(index.internalPointer()) : nullptr;
}

QModelIndex XmlTreeModel::IndexOf(const XmlTreeDocument::Node* node, int column) const {
    if (!node || node == &m_document.Root()) return {};
    return createIndex(node->Row(), column, const_cast<XmlTreeDocument::Node*>(node));
}

QModelIndex XmlTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const XmlTreeDocument::Node* owner = parent.isValid() ? NodeOf(parent) : &m_document.Root();
    if (!owner || row < 0 || column < 0 || column >= 2 || row >= static_cast<int>(owner->children.size())) return {};
    return createIndex(row, column, owner->children[static_cast<std::size_t>(row)].get());
}

QModelIndex XmlTreeModel::parent(const QModelIndex& child) const {
    const XmlTreeDocument::Node* node = NodeOf(child);
    return node ? IndexOf(node->parent) : QModelIndex();
}

int XmlTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    const XmlTreeDocument::Node* owner = parent.isValid() ? NodeOf(parent) : &m_document.Root();
    return static_cast<int>(owner->children.size());
}

int XmlTreeModel::columnCount(const QModelIndex&) const { return 2; }

QColor XmlTreeModel::BackColor(const XmlTreeDocument::Node& node) const {
    return Rgb(m_document.GetBackColor(node, TreeColor));
}

QVariant XmlTreeModel::data(const QModelIndex& index, int role) const {
    const XmlTreeDocument::Node* node = NodeOf(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return Latin1(m_document.GetText(*node, index.column()));
        case Qt::ToolTipRole: return Latin1(m_document.GetHint(*node, index.column(), Hint));
        case Qt::BackgroundRole: return BackColor(*node);
        case Qt::DecorationRole:
            if (index.column() == 0 && node->kind >= 0 && node->kind < static_cast<int>(m_images.size()))
                return m_images[static_cast<std::size_t>(node->kind)];
            return {};
        case Qt::FontRole:
            if (m_document.IsComment(*node)) {
                QFont font;
                font.setItalic(true);
                return font;
            }
            return {};
        default: return {};
    }
}

bool XmlTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    XmlTreeDocument::Node* node = NodeOf(index);
    if (!node || role != Qt::EditRole || !m_document.CanEdit(*node, index.column())) return false;
    const QByteArray bytes = value.toString().toLatin1();
    beginResetModel();
    m_document.NewText(*node, index.column(), std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    endResetModel();
    if (OnEdited) OnEdited();
    return true;
}

Qt::ItemFlags XmlTreeModel::flags(const QModelIndex& index) const {
    const XmlTreeDocument::Node* node = NodeOf(index);
    if (!node) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_document.CanEdit(*node, index.column())) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant XmlTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Node") : QStringLiteral("Value");
}

void XmlTreeModel::NodeChanged(const XmlTreeDocument::Node* node) {
    const QModelIndex at = IndexOf(node);
    if (at.isValid()) emit dataChanged(at, at);
}

}  // namespace orv
