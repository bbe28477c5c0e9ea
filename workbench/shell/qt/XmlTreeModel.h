#pragma once
// The item model of the XML tree: two columns (node, value) over an XmlTreeDocument, whose rows
// it shows with their kind's background, image and hint. Edits go to the document.
//
// Threads: the GUI thread only.
#include <QAbstractItemModel>
#include <QIcon>

#include <array>
#include <functional>
#include <string>

#include "workbench/shell/XmlTreeDocument.h"

namespace orv {

class XmlTreeModel final : public QAbstractItemModel {
public:
    // document outlives the model.
    explicit XmlTreeModel(XmlTreeDocument& document, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    XmlTreeDocument::Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const XmlTreeDocument::Node* node, int column = 0) const;
    QColor BackColor(const XmlTreeDocument::Node& node) const;

    // Around a change of the document's rows.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    // The node's texts changed (its expanded state).
    void NodeChanged(const XmlTreeDocument::Node* node);

    std::uint32_t TreeColor = 0xFFFFFF;
    std::string Hint;
    // Called after an edit rebuilt the document's rows.
    std::function<void()> OnEdited;

private:
    XmlTreeDocument& m_document;
    std::array<QIcon, 7> m_images;
};

}  // namespace orv
