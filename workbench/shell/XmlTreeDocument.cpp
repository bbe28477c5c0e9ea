/*
 * Builds a tree of rows over a pugixml document and answers what a view shows for each row. Text
 * goes through ParseXml into SetDocument, which saves the old expanded state, swaps the document
 * and fills the tree by the recursion of AddChildren, AddChildNode and InitNode. The rows hold
 * handles into m_document, so Clear drops both together. The paths made during the build are the
 * keys by which rows are found again after a reload. An edit through NewText changes the DOM first
 * and then rebuilds the rows below the edited one.
 */
#include "workbench/shell/XmlTreeDocument.h"

#include <algorithm>
#include <map>

#include "engine/profiles/XmlUtils.h"
#include "platform/Format.h"

namespace orv {

namespace {

constexpr std::string_view kLoadDeclaration = "<?xml version=\"1.0\"?>\r\n";
constexpr std::string_view kDummyValue = "=\"dummy\"";
// OnCheckNode asking again and again would never end: a node still unsettled then is dropped.
constexpr int kMaxRechecks = 16;

// Space and all control characters count as blank. The cast keeps bytes from 0x80 up out, which
// would be negative where char is signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool IsText(pugi::xml_node dom) { return dom.type() == pugi::node_pcdata || dom.type() == pugi::node_cdata; }

bool HasChildElement(pugi::xml_node dom) {
    for (const pugi::xml_node child : dom.children())
        if (child.type() == pugi::node_element) return true;
    return false;
}

std::string AttributeXml(pugi::xml_attribute attribute) {
    std::string out = attribute.name();
    out += "=\"";
    for (const char c : std::string_view(attribute.value())) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Line and position (both from 1) of a parser offset into the text it read as UTF-8.
std::pair<int, int> LineAndPos(std::string_view latin1, std::ptrdiff_t offset) {
    int line = 1, pos = 1;
    std::ptrdiff_t at = 0;
    for (const char c : latin1) {
        if (at >= offset) break;
        at += static_cast<unsigned char>(c) < 0x80 ? 1 : 2;
        if (c == '\n') {
            ++line;
            pos = 1;
        } else {
            ++pos;
        }
    }
    return {line, pos};
}

// End of the root element's name and attributes in its start tag: the first '>', or the '/'
// of a tag that closes itself.
std::size_t StartTagEnd(std::string_view text) {
    const std::size_t gt = text.find('>');
    if (gt == std::string_view::npos) return text.size();
    return gt > 0 && text[gt - 1] == '/' ? gt - 1 : gt;
}

}  // namespace

std::string PrintXmlChildren(pugi::xml_node parent, bool indent) {
    std::string out;
    XmlStringWriter writer(out);
    for (const pugi::xml_node node : parent.children())
        node.print(writer, "  ", indent ? pugi::format_indent : pugi::format_raw, pugi::encoding_utf8);
    return out;
}

// The invisible root has level -1, so its children, the top level, have level 0.
int XmlTreeDocument::Node::Level() const {
    int level = -1;
    for (const Node* up = parent; up; up = up->parent) ++level;
    return level;
}

int XmlTreeDocument::Node::Row() const {
    if (!parent) return 0;
    const auto& siblings = parent->children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

XmlTreeDocument::XmlTreeDocument() = default;
XmlTreeDocument::~XmlTreeDocument() = default;

bool XmlTreeDocument::SetValueColumn(int column) {
    if (column == kMainColumn) return false;
    m_valueColumn = column < 0 ? kNoValueColumn : column;
    return true;
}

// Without XmlNamespaces the text passes unchanged. Otherwise a leading declaration and the blanks
// after it go, then the dummies in the root's start tag; loading puts fresh ones in, so text
// loaded again does not collect the same dummies twice.
std::string XmlTreeDocument::AdjustNamespaces(std::string_view text, bool loading) const {
    if (XmlNamespaces.empty()) return std::string(text);
    std::string out(text);
    const std::size_t gt = out.find('>');
    if (gt != std::string::npos && gt > 0 && out[gt - 1] == '?') {
        std::size_t rest = gt + 1;
        while (rest < out.size() && IsBlank(out[rest])) ++rest;
        out.erase(0, rest);
    }
    static constexpr std::string_view kXmlns = " xmlns:";
    // Erasing moves the next declaration to at, so the search resumes there, and the end of the
    // tag is found anew because the text has become shorter. A declaration with another value than
    // the dummy ends the loop and stays.
    for (std::size_t at = out.find(kXmlns); at != std::string::npos && at < StartTagEnd(out);
         at = out.find(kXmlns, at)) {
        const std::size_t equals = out.find('=', at + kXmlns.size());
        if (equals == std::string::npos || out.compare(equals, kDummyValue.size(), kDummyValue) != 0) break;
        out.erase(at, equals + kDummyValue.size() - at);
    }
    if (!loading) return out;
    std::string dummies;
    for (const std::string& prefix : XmlNamespaces) dummies += " xmlns:" + Trim(prefix) + std::string(kDummyValue);
    // StartTagEnd lies before the '/' of a tag that closes itself, so the dummies become
    // attributes there too.
    out.insert(StartTagEnd(out), dummies);
    return std::string(kLoadDeclaration) + out;
}

std::unique_ptr<pugi::xml_document> XmlTreeDocument::ParseXml(std::string_view text) const {
    if (text.empty()) return nullptr;
    const std::string adjusted = AdjustNamespaces(text, true);
    auto document = std::make_unique<pugi::xml_document>();
    // parse_full keeps comments, processing instructions, the declaration and the doctype, and
    // parse_ws_pcdata keeps text made only of blanks, so that Xml can give the layout back.
    const pugi::xml_parse_result result =
        ParseXmlText(*document, adjusted, pugi::parse_full | pugi::parse_ws_pcdata);
    if (!result) {
        // The position counts in the adjusted text, where a declaration line stands first when
        // XmlNamespaces is set.
        const auto [line, pos] = LineAndPos(adjusted, result.offset);
        throw EXmlParseError(Format("Parse Error: %s(Line: %d, Pos: %d)", result.description(), line, pos));
    }
    return document;
}

std::string XmlTreeDocument::Xml() const {
    if (!m_document) return {};
    return AdjustNamespaces(PrintXmlChildren(*m_document, false), false);
}

void XmlTreeDocument::SetXml(std::string_view text) { SetDocument(ParseXml(text)); }

void XmlTreeDocument::Clear() {
    m_root.children.clear();
    m_root.dom = pugi::xml_node();
    m_document.reset();
}

XmlTreeDocument::Restored XmlTreeDocument::SetDocument(std::unique_ptr<pugi::xml_document> document,
                                                       const ExpandedState* view) {
    if (!document) {
        Clear();
        return {};
    }
    std::optional<ExpandedState> saved;
    // Must come before Clear, as it walks the old rows. A first load has nothing to save and
    // follows AutoExpand; a reload follows the saved state instead, whatever AutoExpand says.
    if (m_document) saved = ExpandedStateSave(view ? view->top : "", view ? view->focused : "");
    Clear();
    m_document = std::move(document);
    // With the document element hidden, its attributes and children form the top level and their
    // paths start without its name. If there is no element the handle is null and AddChildren adds
    // nothing.
    m_root.dom = HideDocumentElement ? m_document->document_element() : static_cast<pugi::xml_node>(*m_document);
    AddChildren(m_root);
    if (saved) return ExpandedStateRestore(saved);
    if (AutoExpand == aeFullExpand) SetAllExpanded(true);
    return {};
}

XmlTreeDocument::Node& XmlTreeDocument::GetData(Node* node) {
    if (!node) throw std::logic_error("GetData: Node must not be nil.");
    return *node;
}

// Children are pushed in reverse, so rows are met in document order and the first of several equal
// paths wins: two comments in one element share a path. Collapsed rows are searched too.
XmlTreeDocument::Node* XmlTreeDocument::FindPath(std::string_view path) {
    std::vector<Node*> pending{&m_root};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node != &m_root && node->path == path) return node;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(it->get());
    }
    return nullptr;
}

int XmlTreeDocument::GetDefaultNodeType(pugi::xml_node dom, bool attribute) {
    if (attribute) return xkAttribute;
    switch (dom.type()) {
        case pugi::node_document:
        case pugi::node_pi:
        case pugi::node_declaration: return xkDocument;
        case pugi::node_comment: return xkComment;
        case pugi::node_pcdata:
        case pugi::node_cdata: return xkText;
        case pugi::node_element:
            // The document element is xkDocument whatever it contains; below it, only child
            // elements make a parent, so an element with just text or comments is a leaf.
            if (dom.parent().type() == pugi::node_document) return xkDocument;
            return HasChildElement(dom) ? xkParent : xkLeaf;
        default: return xkOther;
    }
}

int XmlTreeDocument::AddChildren(Node& parent) {
    const pugi::xml_node dom = parent.dom;
    if (parent.IsAttribute() || !dom || IsText(dom) || dom.type() == pugi::node_comment) return 0;
    const std::string prefix = &parent == &m_root ? std::string() : parent.path + "/";
    const std::size_t before = parent.children.size();
    for (const pugi::xml_attribute attribute : dom.attributes())
        AddChildNode(parent, dom, attribute, prefix + "@" + attribute.name());
    std::map<std::string, int> seen;
    for (const pugi::xml_node child : dom.children()) {
        std::string path = prefix;
        if (child.type() == pugi::node_element) {
            // The first element of a name gets no index: item, item, note become item, item[1],
            // note. Counting comes before OnCheckNode is asked, so a dropped sibling still uses up
            // its number and the paths of the others stay the same.
            const int earlier = seen[child.name()]++;
            path += child.name();
            if (earlier > 0) path += Format("[%d]", earlier);
        } else {
            path += "!";
        }
        AddChildNode(parent, child, pugi::xml_attribute(), path);
    }
    return static_cast<int>(parent.children.size() - before);
}

void XmlTreeDocument::AddChildNode(Node& parent, pugi::xml_node dom, pugi::xml_attribute attribute,
                                   const std::string& path) {
    if (!attribute && dom.type() == pugi::node_pcdata && !UseTextNodes) return;
    CheckedNode checked{dom, attribute};
    int kind = xkOther;
    bool add = false;
    // Kind and add are worked out anew each round from the node the handler may have replaced.
    // Without a handler the default kind is never negative, so one round is enough.
    for (int round = 0;; ++round) {
        if (round == kMaxRechecks) return;
        const bool isAttribute = static_cast<bool>(checked.attribute);
        const auto type = checked.dom.type();
        // By default only attributes, elements and comments become rows. UseTextNodes merely lets
        // plain text get this far; it still needs OnCheckNode to set add, as do CDATA, the doctype
        // and processing instructions.
        add = isAttribute || type == pugi::node_element || type == pugi::node_comment;
        kind = GetDefaultNodeType(checked.dom, isAttribute);
        if (isAttribute && !XmlNamespaces.empty() && std::string_view(checked.attribute.name()).starts_with("xmlns:") &&
            std::string_view(checked.attribute.value()) == "dummy")
            add = false;
        if (OnCheckNode) OnCheckNode(*this, &parent == &m_root ? nullptr : &parent, checked, kind, add);
        if (!add || (!checked.dom && !checked.attribute)) return;
        if (kind >= 0) break;
    }
    auto node = std::make_unique<Node>();
    node->dom = checked.dom;
    node->attribute = checked.attribute;
    node->kind = kind;
    node->path = path;
    node->parent = &parent;
    // The row lives on the heap, so this reference holds when the vector of its siblings grows.
    Node& added = *node;
    parent.children.push_back(std::move(node));
    InitNode(added);
}

// Calls AddChildren, which comes back here for each new row, so the depth of the recursion is that
// of the document. A top-level row is opened for aeRootNodes and aeFullExpand alike; SetDocument
// opens the deeper ones.
void XmlTreeDocument::InitNode(Node& node) {
    node.children.clear();
    AddChildren(node);
    if (node.parent == &m_root && AutoExpand != aeDisabled) node.expanded = true;
}

void XmlTreeDocument::SetAllExpanded(bool value) {
    std::vector<Node*> pending{&m_root};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        // A row without children keeps a false flag even when everything is expanded.
        if (node != &m_root) node->expanded = value && node->HasChildren();
        for (const auto& child : node->children) pending.push_back(child.get());
    }
}

bool XmlTreeDocument::IsComment(const Node& node) const {
    return !node.IsAttribute() && node.dom.type() == pugi::node_comment;
}

std::string XmlTreeDocument::GetText(const Node& node, int column) const {
    if (column < 0 || column == kMainColumn) {
        if (IsComment(node)) return Trim(node.dom.value());
        if (node.IsAttribute()) return node.attribute.name();
        const pugi::xml_node dom = node.dom;
        switch (dom.type()) {
            case pugi::node_pcdata: return "#text";
            case pugi::node_cdata: return "#cdata-section";
            case pugi::node_document: return "#document";
            case pugi::node_doctype: return "!DOCTYPE";
            default: break;
        }
        std::string text = dom.name();
        const auto type = dom.type();
        // A collapsed row carries its attributes in its own text, as in item id="7"; once
        // expanded, it shows the name alone, since attributes are rows below it.
        if (!node.expanded && (type == pugi::node_element || type == pugi::node_pi || type == pugi::node_declaration)) {
            for (const pugi::xml_attribute attribute : dom.attributes()) text += " " + AttributeXml(attribute);
        }
        return text;
    }
    if (column != m_valueColumn || IsComment(node)) return {};
    if (node.IsAttribute()) return Trim(node.attribute.value());
    const pugi::xml_node dom = node.dom;
    if (IsText(dom)) return Trim(dom.value());
    if (!dom.first_child()) return {};
    if (dom.type() != pugi::node_element) return {};
    if (!HasChildElement(dom)) return Trim(dom.text().get());
    // Mixed content: the element's own text pieces are trimmed, blank ones skipped and the rest
    // joined by one space. Pieces " a ", a line feed and "b" between child elements give "a b";
    // the text inside those children is left out.
    std::string joined;
    for (const pugi::xml_node child : dom.children()) {
        if (!IsText(child)) continue;
        const std::string part = Trim(child.value());
        if (part.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += part;
    }
    return joined;
}

std::string XmlTreeDocument::GetHint(const Node& node, int column, const std::string& treeHint) const {
    return column < 0 || column == kMainColumn ? node.path : treeHint;
}

std::uint32_t XmlTreeDocument::GetBackColor(const Node& node, std::uint32_t treeColor) const {
    // The bounds keep the index inside kKindColors. A kind outside 0 to 6, which OnCheckNode may
    // give, takes the tree's color; OnGetBackColor has the last word either way.
    std::uint32_t color = node.kind >= 0 && node.kind <= xkParent ? kKindColors[node.kind] : treeColor;
    if (OnGetBackColor) OnGetBackColor(node, color);
    return color;
}

// A comment shows its text in the main column, so it is edited there. An element with child
// elements is refused because NewText would remove them along with the old content.
bool XmlTreeDocument::CanEdit(const Node& node, int column) const {
    if (column < 0 || column == kMainColumn) return IsComment(node);
    if (column != m_valueColumn) return false;
    if (node.IsAttribute()) return true;
    return IsText(node.dom) || (node.dom.type() == pugi::node_element && !HasChildElement(node.dom));
}

void XmlTreeDocument::NewText(Node& node, int column, const std::string& text) {
    if (!CanEdit(node, column)) return;
    if (node.IsAttribute()) {
        node.attribute.set_value(text.c_str());
    } else if (node.dom.type() == pugi::node_element) {
        // An element's text replaces all its content, as the DOM's text property does.
        while (node.dom.first_child()) node.dom.remove_child(node.dom.first_child());
        if (!text.empty()) node.dom.append_child(pugi::node_pcdata).set_value(text.c_str());
    } else {
        node.dom.set_value(text.c_str());
    }
    // InitNode may open a top-level row, so the flag is put back afterwards, and cleared if the
    // new text leaves no rows below.
    const bool expanded = node.expanded;
    InitNode(node);
    node.expanded = expanded && node.HasChildren();
}

XmlTreeDocument::ExpandedState XmlTreeDocument::ExpandedStateSave(std::string top, std::string focused) const {
    ExpandedState state{{}, std::move(top), std::move(focused)};
    std::vector<const Node*> pending;
    for (const auto& child : m_root.children) pending.push_back(child.get());
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (!node->HasChildren()) continue;
        if (!node->expanded) {
            // The walk stops at a collapsed row, so the state of rows hidden below it is not kept;
            // after a reload they have the flags the build gave them.
            state.collapsed.insert(node->path);
            continue;
        }
        for (const auto& child : node->children) pending.push_back(child.get());
    }
    return state;
}

XmlTreeDocument::Restored XmlTreeDocument::ExpandedStateRestore(std::optional<ExpandedState>& saved) {
    if (!saved) throw std::logic_error("ExpandedStateRestore: No saved state.");
    Restored restored;
    std::vector<Node*> pending;
    for (const auto& child : m_root.children) pending.push_back(child.get());
    // Makes the stack yield rows in document order, so that the first row with a matching path
    // becomes top or focused.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (!restored.top && !saved->top.empty() && node->path == saved->top) restored.top = node;
        if (!restored.focused && !saved->focused.empty() && node->path == saved->focused) restored.focused = node;
        // Only collapsed paths were saved, so a row that is new since then comes up expanded if it
        // has children. Rows below a collapsed one are never visited, hence a top or focused path
        // there gives null.
        node->expanded = node->HasChildren() && !saved->collapsed.contains(node->path);
        if (!node->expanded) continue;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(it->get());
    }
    // The state is used up: a second call with the same object throws.
    saved.reset();
    return restored;
}

}  // namespace orv
