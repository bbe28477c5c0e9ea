#pragma once
// The XML tree: a two-column tree (node, value) of one XML document, coloured by node kind.
// In line mode bands each cell is filled with its node's colour and the indentation with the
// colours of the ancestors, level by level. Leaf values and comments can be edited in place.
// A reload keeps the collapsed nodes, the top row and the focused node (XmlTreeDocument).
//
// Threads: the GUI thread only.
#include <QTreeView>

#include <memory>
#include <string>
#include <string_view>

#include "workbench/shell/XmlTreeDocument.h"

namespace orv {

class XmlTreeModel;

class TXMLTree final : public QTreeView {
public:
    enum TGridMode { gmCustom, gmNoGrid, gmNormal, gmBands };

    explicit TXMLTree(QWidget* parent = nullptr);
    ~TXMLTree() override;

    XmlTreeDocument& Document() { return m_document; }
    XmlTreeModel* Model() const { return m_model; }

    std::string Xml() const { return m_document.Xml(); }
    // EXmlParseError leaves the tree as it was.
    void SetXml(std::string_view text);
    void SetDocument(std::unique_ptr<pugi::xml_document> document);
    void Clear();

    int ValueColumn() const { return m_document.ValueColumn(); }
    void SetValueColumn(int column) { m_document.SetValueColumn(column); }
    TAutoExpand AutoExpand() const { return m_document.AutoExpand; }
    void SetAutoExpand(TAutoExpand value);
    TGridMode GridMode() const { return m_gridMode; }
    void SetGridMode(TGridMode value);
    // Horizontal and vertical grid lines are painted.
    bool GridLines() const { return m_gridLines; }
    bool Bands() const { return m_bands; }

    XmlTreeDocument::Node* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const XmlTreeDocument::Node* node, int column = 0) const;
    // The tree's own colour as 0xRRGGBB.
    std::uint32_t Color() const;
    QColor GridLineColor() const;

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void ApplyExpanded();
    void ShowRestored(const XmlTreeDocument::Restored& restored);

    XmlTreeDocument m_document;
    XmlTreeModel* m_model = nullptr;
    TGridMode m_gridMode = gmBands;
    bool m_gridLines = true;
    bool m_bands = true;
    bool m_applying = false;
};

}  // namespace orv
