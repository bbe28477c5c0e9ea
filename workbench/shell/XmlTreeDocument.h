#pragma once
// The document side of the XML tree: one parsed XML document and the tree of its nodes as the
// tree control shows them (node, value), with each node's kind, path and expanded state.
// Attributes are rows of their element. The text is the engine's 8-bit text.
//
// Namespace prefixes: the parser knows no namespaces, so a prefix that the document never
// declares loads as it is. The prefixes of XmlNamespaces are still declared on load as dummies
// and hidden again (AdjustNamespaces), so the text read back (Xml) carries none of them.
//
// Expanded state: each node carries its own flag; a view keeps the flags in step with what it
// shows. A reload keeps the collapsed nodes, the top node and the focused node by their paths.
//
// Nodes belong to the document: a node pointer stays valid until the next load, Clear or a new
// text of its parent. One thread at a time.
#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// "Parse Error: %s(Line: %d, Pos: %d)".
class EXmlParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Kinds of node (GetDefaultNodeType); OnCheckNode may give others.
enum XmlNodeKind : int {
    xkOther = 0,      // doctype and the rest
    xkDocument = 1,   // the document, a processing instruction or declaration, the document element
    xkComment = 2,
    xkText = 3,       // text, CDATA
    xkAttribute = 4,
    xkLeaf = 5,       // element without child elements
    xkParent = 6,     // element with child elements
};

enum TAutoExpand { aeDisabled, aeRootNodes, aeFullExpand };

// The children of parent as XML text with their bytes as held: as they are, or indented two
// spaces a level.
std::string PrintXmlChildren(pugi::xml_node parent, bool indent);

class XmlTreeDocument {
public:
    // One row: a DOM node or an attribute of one (TXMLTree.NodeData).
    struct Node {
        pugi::xml_node dom;
        pugi::xml_attribute attribute;  // set for an attribute row; dom is then its element
        std::string path;
        int kind = xkOther;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool expanded = false;

        bool IsAttribute() const { return static_cast<bool>(attribute); }
        bool HasChildren() const { return !children.empty(); }
        int Level() const;
        int Row() const;
    };

    // The owner may replace the DOM node (an attribute: set attribute), change the kind or
    // drop the node (add false); a negative kind asks for the node to be checked again.
    struct CheckedNode {
        pugi::xml_node dom;
        pugi::xml_attribute attribute;
    };
    using CheckNodeHandler = std::function<void(XmlTreeDocument& sender, Node* parent, CheckedNode& node,
                                                int& kind, bool& add)>;

    struct ExpandedState {
        std::set<std::string> collapsed;
        std::string top;
        std::string focused;
    };
    struct Restored {
        Node* top = nullptr;
        Node* focused = nullptr;
    };

    static constexpr int kMainColumn = 0;
    static constexpr int kNoValueColumn = -2;
    // Backgrounds of kinds 0 to 6 as 0xRRGGBB.
    static constexpr std::uint32_t kKindColors[] = {0xEE0000, 0xFFFFFF, 0xEEEEEE, 0xEEFFEE,
                                                    0xEEEEFF, 0xEEFFEE, 0xFFFFFF};

    XmlTreeDocument();
    ~XmlTreeDocument();
    XmlTreeDocument(const XmlTreeDocument&) = delete;
    XmlTreeDocument& operator=(const XmlTreeDocument&) = delete;

    // The document as text; without the declaration line and the dummy declarations when
    // XmlNamespaces is set; empty without a document.
    std::string Xml() const;
    // ParseXml, then SetDocument. EXmlParseError leaves the document as it was.
    void SetXml(std::string_view text);
    // Null for an empty text; EXmlParseError when it does not parse.
    std::unique_ptr<pugi::xml_document> ParseXml(std::string_view text) const;
    // The Part's text changes for the prefixes of XmlNamespaces; loading re-adds the
    // declaration line and the dummies.
    std::string AdjustNamespaces(std::string_view text, bool loading) const;
    // Null clears. state: the top and focused paths of the view, filled in before a reload.
    // Returns the nodes to show at the top and to focus after a reload (null when gone).
    Restored SetDocument(std::unique_ptr<pugi::xml_document> document, const ExpandedState* view = nullptr);
    void Clear();
    bool HasDocument() const { return static_cast<bool>(m_document); }
    const pugi::xml_document* Document() const { return m_document.get(); }

    // The invisible root; its children are the top level.
    Node& Root() { return m_root; }
    const Node& Root() const { return m_root; }
    // The node's record; std::logic_error "GetData: Node must not be nil." for null.
    static Node& GetData(Node* node);
    // The node of that path, or null.
    Node* FindPath(std::string_view path);

    static int GetDefaultNodeType(pugi::xml_node dom, bool attribute);
    std::uint32_t GetBackColor(const Node& node, std::uint32_t treeColor) const;
    std::string GetText(const Node& node, int column) const;
    std::string GetHint(const Node& node, int column, const std::string& treeHint) const;
    bool IsComment(const Node& node) const;
    bool CanEdit(const Node& node, int column) const;
    // Writes text into the node's DOM and builds its children anew (its expanded flag stays).
    void NewText(Node& node, int column, const std::string& text);

    // The collapsed paths of the visible nodes with children, and the view's positions.
    ExpandedState ExpandedStateSave(std::string top, std::string focused) const;
    // std::logic_error "ExpandedStateRestore: No saved state." without a saved state.
    Restored ExpandedStateRestore(std::optional<ExpandedState>& saved);
    void SetAllExpanded(bool value);

    std::vector<std::string> XmlNamespaces;
    TAutoExpand AutoExpand = aeRootNodes;
    bool UseTextNodes = false;
    bool HideDocumentElement = false;
    CheckNodeHandler OnCheckNode;
    std::function<void(const Node& node, std::uint32_t& color)> OnGetBackColor;

    int ValueColumn() const { return m_valueColumn; }
    // Negative values become kNoValueColumn; the main column is refused (false).
    bool SetValueColumn(int column);

private:
    int AddChildren(Node& parent);
    void AddChildNode(Node& parent, pugi::xml_node dom, pugi::xml_attribute attribute, const std::string& path);
    void InitNode(Node& node);

    std::unique_ptr<pugi::xml_document> m_document;
    Node m_root;
    int m_valueColumn = 1;
};

}  // namespace orv
