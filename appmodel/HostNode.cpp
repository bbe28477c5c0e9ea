#include "appmodel/HostNode.h"

#include "engine/base/OrvConsts.h"
#include "engine/session/OrvEvMgr.h"
#include "appmodel/NodeRegistry.h"

#include <algorithm>
#include <cctype>

namespace orv {

std::optional<std::uint8_t> AttentionKeyOf(TAidKey key) {
    // In TAidKey's order after the PF keys.
    static constexpr std::uint8_t kAfterPf[] = {akEnter, akClear, akSysReq, akATTN, akPA1,
                                                akPA2,   akPA3,   akPgUp,   akPgDown};
    static_assert(std::size(kAfterPf) ==
                  static_cast<std::size_t>(TAidKey::NONE) - static_cast<std::size_t>(TAidKey::ENTER));
    const auto index = static_cast<std::size_t>(key);
    if (key <= TAidKey::PF24) return static_cast<std::uint8_t>(akPF1 + index);
    if (key >= TAidKey::NONE) return std::nullopt;
    return kAfterPf[index - static_cast<std::size_t>(TAidKey::ENTER)];
}

namespace hostnode {

thread_local std::uint32_t t_nodeCounter = 0;
// Per thread: a design-time node on one thread must never join a model another thread owns.
thread_local THostApp* t_defaultRoot = nullptr;

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

[[noreturn]] void OutOfRange() { throw EHostNodeError("Value out of range"); }

std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

template <class T>
THostNode* Make(Component* owner) {
    return new T(owner);
}

}  // namespace hostnode

std::uint32_t ThreadNodeCount() { return hostnode::t_nodeCounter; }
void RestartThreadNodeCount() { hostnode::t_nodeCounter = 0; }

bool NodeClass::InheritsFrom(const NodeClass& k) const {
    for (const NodeClass* c = this; c; c = c->base)
        if (c == &k) return true;
    return false;
}

#define ORV_DEFINE_NODE_CLASS(T, BASE)                                     \
    const NodeClass& T::Class() {                                          \
        static const NodeClass cls{#T, &BASE::Class(), &hostnode::Make<T>}; \
        return cls;                                                        \
    }

const NodeClass& THostNode::Class() {
    static const NodeClass cls{"THostNode", nullptr, &hostnode::Make<THostNode>};
    return cls;
}
ORV_DEFINE_NODE_CLASS(THostApp, THostNode)
ORV_DEFINE_NODE_CLASS(THostGroup, THostNode)
ORV_DEFINE_NODE_CLASS(THostScreenBase, THostNode)
ORV_DEFINE_NODE_CLASS(THostScreen, THostScreenBase)
ORV_DEFINE_NODE_CLASS(THostRule, THostScreenBase)
ORV_DEFINE_NODE_CLASS(THostDictData, THostNode)
ORV_DEFINE_NODE_CLASS(THostScreenId, THostDictData)
ORV_DEFINE_NODE_CLASS(THostScreenField, THostNode)
ORV_DEFINE_NODE_CLASS(THostHTMLModel, THostNode)
ORV_DEFINE_NODE_CLASS(THostPart, THostNode)
ORV_DEFINE_NODE_CLASS(THostHTMLPart, THostPart)
ORV_DEFINE_NODE_CLASS(TWebMethod, THostPart)
ORV_DEFINE_NODE_CLASS(TWebEvent, THostPart)
ORV_DEFINE_NODE_CLASS(THostScript, THostPart)
ORV_DEFINE_NODE_CLASS(THostScreenLink, THostNode)
ORV_DEFINE_NODE_CLASS(THostHotSpot, THostScreenLink)
ORV_DEFINE_NODE_CLASS(THostNavigator, THostNode)
ORV_DEFINE_NODE_CLASS(THostStyleClass, THostNode)
ORV_DEFINE_NODE_CLASS(THostStyle, THostNode)
#undef ORV_DEFINE_NODE_CLASS

// ---- THostNode ----

THostNode::THostNode(Component* owner, int initialLoadMode) : Component(owner) {
    m_id = ++hostnode::t_nodeCounter;
    if (initialLoadMode == 2) SetLoadMode(2);
    m_parent = dynamic_cast<THostNode*>(owner);
}

THostNode::~THostNode() { DestroyNode(); }

void THostNode::DestroyNode() {
    if (m_nodeDestroyed) return;
    m_nodeDestroyed = true;
    if (m_root && m_root != this && !m_guid.IsNull()) {
        auto& index = m_root->GuidIndex();
        auto it = index.find(m_guid.ToString());
        if (it != index.end() && it->second == this) index.erase(it);
    }
    if (m_root && m_root != this && !m_root->RootDestroying()) NotifyChange(1);
    if (m_root && m_root != this && !m_root->RootDestroying()) LeavePendingLists();
    ClearOwnReferences();
    std::vector<THostNode*> referrers;
    referrers.swap(m_referrers);
    for (std::size_t i = 0; i < referrers.size(); ++i) {
        THostNode* r = referrers[i];
        if (std::find(referrers.begin(), referrers.begin() + static_cast<std::ptrdiff_t>(i), r) ==
            referrers.begin() + static_cast<std::ptrdiff_t>(i))
            r->ReferenceRemoved(*this);
    }
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_parent = nullptr;
    }
    while (!m_children.empty()) {
        THostNode* child = m_children.front();
        delete child;  // leaves m_children as it goes
    }
    SetModelRoot(nullptr);
}

void THostNode::SetModelRoot(THostApp* root) {
    if (m_root == root) return;
    if (m_root && m_root != this) m_root->m_members.erase(this);
    m_root = root;
    if (m_root && m_root != this) m_root->m_members.insert(this);
}

THostNode* THostNode::Child(int index) const {
    if (index < 0 || index >= ChildCount()) throw EHostNodeError("Invalid index");
    return m_children[static_cast<std::size_t>(index)];
}

void THostNode::NotifyChange(int kind) {
    if (m_loadMode != 0 || !m_root || m_root->Loading() || !m_root->ChangeHandler) return;
    m_root->ChangeHandler(*this, kind);
}

void THostNode::SetDesc(const std::string& text) {
    m_desc = text;
    NotifyChange(2);
}

void THostNode::SetLoadMode(int mode) {
    m_loadMode = mode;
    m_runTime = mode != 0;
    m_shared = mode == 1;
}

void THostNode::SetGuid(const Guid& guid) {
    Guid given = guid;
    if (m_root) {
        auto& index = m_root->GuidIndex();
        if (!m_guid.IsNull()) {
            auto it = index.find(m_guid.ToString());
            if (it != index.end() && it->second == this) index.erase(it);
        }
        if (given.data1 != 0) {
            const std::string text = given.ToString();
            if (!index.emplace(text, this).second) {
                m_root->RemapList().emplace(text, this);
                do given = Guid::Create();
                while (!index.emplace(given.ToString(), this).second);
            }
        }
    }
    m_guid = given;
}

void THostNode::RemoveReferrer(const THostNode& node) {
    auto it = std::find(m_referrers.begin(), m_referrers.end(), &node);
    if (it != m_referrers.end()) m_referrers.erase(it);
    if (m_referrers.empty()) m_referrers.shrink_to_fit();
}

void THostNode::SetReference(THostNode*& slot, THostNode* target) {
    if (slot == target) return;
    if (slot) slot->RemoveReferrer(*this);
    slot = nullptr;
    if (target) target->AddReferrer(*this, &slot);
    slot = target;
}

void THostNode::ClearReferenceTo(THostNode*& slot, const THostNode& target) {
    if (slot != &target) return;
    slot->RemoveReferrer(*this);
    slot = nullptr;
}

void THostNode::AddReferrer(THostNode& node, THostNode** slot) {
    m_referrers.push_back(&node);
    if (slot) *slot = this;
}

void THostNode::ReferenceRemoved(THostNode& node) { ClearReferenceTo(m_style, node); }

void THostNode::ResolveReference(THostNode& candidate) {
    for (const TIdReference& ref : m_idRefs)
        if (ref.id == candidate.Id() && ref.slot && !*ref.slot && candidate.IsKind(*ref.kind))
            SetReference(*ref.slot, &candidate);
}

void THostNode::LeavePendingLists() {
    if (!m_root || m_root == this) return;
    auto& fixups = m_root->m_pendingFixups;
    if (!fixups.empty())
        fixups.erase(std::remove_if(fixups.begin(), fixups.end(), [&](const TNodeFixup& f) { return f.node == this; }),
                     fixups.end());
    for (auto* list : {&m_root->m_pendingNodes, &m_root->m_legacy})
        if (!list->empty()) list->erase(std::remove(list->begin(), list->end(), this), list->end());
    for (auto& [text, node] : m_root->m_remap)
        if (node == this) node = nullptr;
}

void THostNode::AssignFromScreen(const IScreenSelection&, int) {}

int THostNode::ClassIndex(const NodeClass& cls) {
    const TNodeRegistry* registry = NodeRegistry();
    if (!registry) return 0;
    return std::max(registry->IndexOf(cls), 0);
}

void THostNode::EnumChildClasses(const NodeClass& cls,
                                 const std::function<void(const std::string&, const NodeClass&, int)>& callback) {
    const TNodeRegistry* registry = NodeRegistry();
    const TNodeInfo* info = registry ? registry->Find(cls) : nullptr;
    if (!info) return;
    for (const auto& line : info->menu) callback(line.text, *line.child, registry->IndexOf(*line.child));
}

bool THostNode::CanHaveChild(const NodeClass& cls) const {
    const TNodeRegistry* registry = NodeRegistry();
    const TNodeInfo* info = registry ? registry->Find(cls) : nullptr;
    if (!info) return false;
    return std::find(info->parents.begin(), info->parents.end(), &ClassInfo()) != info->parents.end();
}

THostNode* THostNode::FindChildOfClass(const THostNode& node, const NodeClass& cls) {
    for (THostNode* child : node.m_children)
        if (child->IsKind(cls)) return child;
    return nullptr;
}

THostNode* THostNode::FindChildByGuid(const THostNode& node, const NodeClass& kind) {
    return FindChildOfClass(node, kind);
}

namespace hostnode {

THostNode* FindDepthFirst(const THostNode& node, std::string_view text, const NodeClass& cls, int wantedIndex) {
    for (THostNode* child : node.Children()) {
        if (child->IsKind(cls) && SameText(child->Desc(), text)) return child;
        if (child->NodeClassIndex() < wantedIndex)
            if (THostNode* found = FindDepthFirst(*child, text, cls, wantedIndex)) return found;
    }
    return nullptr;
}

}  // namespace hostnode

THostNode* THostNode::FindNode(std::string_view text, const NodeClass& cls) const {
    if (text.empty() || !m_root) return nullptr;
    const THostNode* at = m_root;
    if (text.front() != '/') return hostnode::FindDepthFirst(*at, text, cls, ClassIndex(cls));
    std::size_t pos = 1;
    while (pos <= text.size()) {
        std::size_t end = text.find('/', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view segment = text.substr(pos, end - pos);
        pos = end + 1;
        if (segment.empty()) continue;
        const THostNode* next = nullptr;
        for (const THostNode* child : at->m_children)
            if (hostnode::SameText(child->Desc(), segment)) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<THostNode*>(at);
}

std::unique_ptr<THostNode> THostNode::Clone() const {
    std::unique_ptr<THostNode> copy(ClassInfo().create(nullptr));
    copy->Assign(*this);
    return copy;
}

void THostNode::Assign(const THostNode& source) {
    m_desc = source.m_desc;
    m_baseName = source.BaseName();
}

std::string THostNode::BaseName() const {
    if (!m_baseName.empty()) return m_baseName;
    const std::string_view name = ClassInfo().name;
    return std::string(name.size() > 5 ? name.substr(5) : name);
}

std::string THostNode::BaseDisplay() const {
    return hostnode::Lines({"Desc=Name", "Style=Plug-in", "Style,NeverShow", "guid,NeverShow", "name,NeverShow",
                            "tag,NeverShow"});
}

std::string THostNode::GetPropertyDisplay() { return BaseDisplay(); }

void THostNode::SetRootOfTree(THostApp* root) {
    for (THostNode* child : m_children) {
        if (child->IsKind(THostApp::Class())) continue;
        child->SetModelRoot(root);
        child->SetRootOfTree(root);
    }
}

void THostNode::SetParentComponent(Component* parentComponent) {
    auto* parent = dynamic_cast<THostNode*>(parentComponent);
    // Neither a non-node nor this node's own subtree can take it: it stays where it was.
    if (!parent) return;
    for (const THostNode* p = parent; p; p = p->m_parent)
        if (p == this) return;

    if (m_parent) {
        if (m_root && m_root != this && !m_root->Loading()) NotifyChange(1);
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parent = parent;

    if (std::find(parent->m_children.begin(), parent->m_children.end(), this) == parent->m_children.end()) {
        if (IsKind(THostApp::Class()) && !parent->m_children.empty()) {
            THostNode* old = parent->m_children.front();
            bool ownsThis = false;
            for (const Component* o = Owner(); o; o = o->Owner())
                if (o == old) ownsThis = true;
            if (!old->Shared() && !ownsThis) delete old;
        }
        parent->m_children.push_back(this);
    }

    THostApp* root = nullptr;
    for (THostNode* p = parent; p && !root; p = p->m_parent) root = dynamic_cast<THostApp*>(p);
    if (!root) root = dynamic_cast<THostApp*>(this);
    if (root && root != this) {
        m_loadMode = root->m_loadMode;
        m_shared = root->m_shared;
        m_runTime = root->m_runTime;
    }
    if (!root && m_loadMode == 0) root = hostnode::t_defaultRoot;
    SetModelRoot(root);
    SetRootOfTree(root);

    if (m_loadMode == 0 && !m_admin) {
        if (m_root)
            m_admin = m_root->m_admin ? m_root->m_admin : m_root->m_parent;
        else
            m_admin = parent;
    }

    m_desc = BaseName() + std::to_string(parent->m_children.size());
    NotifyChange(0);
}

// ---- THostApp ----

const char* const THostApp::kDefaultCode =
    "//Application Generated Code\r\n"
    "Begin\r\n"
    "  OrvCom:=CreateOleObject('OrvLib.Orv3270X');\r\n"
    "  OrvCom.SetComHandler(Kilnex_Orv3270);\r\n"
    "  OrvSync:=CreateOleObject('OrvLib.OrvXSync');\r\n"
    "  OrvSync.TelnetControl:=OrvCom;\r\n"
    "End;";

namespace hostnode {

// A root made with a non-node owner joins the first node among that owner's components.
Component* RootOwner(Component* owner) {
    if (!owner || dynamic_cast<THostNode*>(owner)) return owner;
    for (std::size_t i = 0; i < owner->ComponentCount(); ++i)
        if (dynamic_cast<THostNode*>(owner->GetComponent(i))) return owner->GetComponent(i);
    return owner;
}

}  // namespace hostnode

THostApp::THostApp(Component* owner) : THostNode(hostnode::RootOwner(owner), 0) {
    m_code = kDefaultCode;
    hostnode::t_defaultRoot = this;
}

THostApp::~THostApp() {
    m_rootDestroying = true;
    if (hostnode::t_defaultRoot == this) hostnode::t_defaultRoot = nullptr;
    DestroyNode();
    // Nodes that joined this root without being placed below it outlive it.
    for (THostNode* member : std::vector<THostNode*>(m_members.begin(), m_members.end())) member->SetModelRoot(nullptr);
}

THostApp* THostApp::DefaultRoot() { return hostnode::t_defaultRoot; }

void THostApp::SetInitialScreen(THostNode* screen) { SetReference(m_initialScreen, screen); }

void THostApp::ClearOwnReferences() {
    THostNode::ClearOwnReferences();
    SetInitialScreen(nullptr);
}

void THostApp::ReferenceRemoved(THostNode& node) {
    THostNode::ReferenceRemoved(node);
    ClearReferenceTo(m_initialScreen, node);
}

void THostApp::SetLoading(bool flag) {
    const bool resolve = m_loading && !flag;
    m_loading = flag;
    if (!resolve) return;
    // Binding by stored GUID: a GUID read twice names the node that was read with it last
    // (the remap list), any other the node that holds it.
    std::vector<TNodeFixup> fixups;
    fixups.swap(m_pendingFixups);
    for (const TNodeFixup& fixup : fixups) {
        const std::string text = fixup.guid.ToString();
        THostNode* target = nullptr;
        if (auto remapped = m_remap.find(text); remapped != m_remap.end())
            target = remapped->second;
        else if (auto it = m_guidIndex.find(text); it != m_guidIndex.end())
            target = it->second;
        if (target && fixup.node && fixup.slot && !*fixup.slot) target->AddReferrer(*fixup.node, fixup.slot);
    }
    m_remap.clear();
    for (THostNode* node : m_pendingNodes)
        for (THostNode* candidate : m_legacy) node->ResolveReference(*candidate);
    m_pendingNodes.clear();
    m_legacy.clear();
}

std::string THostApp::GetPropertyDisplay() {
    return hostnode::Lines({"HTMLDir=HTML Directory", "DefaultASP=Default Script", "DefaultHTML=Default HTML",
                            "HTML Models Directory", "InitialScreen,NeverShow", "HTMLTag,NeverShow",
                            "HTMLVarAttr,NeverShow"}) +
           BaseDisplay();
}

// ---- screens and rules ----

THostScreen::THostScreen(Component* owner) : THostScreenBase(owner) { SetBlockCount(4); }

void THostScreen::SetCursorPos(int value) {
    if (value < 1 || value > 1920) hostnode::OutOfRange();
    m_cursorPos = value;
}

std::shared_ptr<THostFields> THostScreen::GetFields() {
    if (LoadMode() == 2 && !m_fieldsLoaded) {
        if (ModelRoot() && ModelRoot()->FieldLoader) ModelRoot()->FieldLoader(*this);
        m_fieldsLoaded = true;
    }
    if (LoadMode() == 0) m_fields.reset();
    if (m_fields) {
        m_fields->SetCursorPos(static_cast<std::int16_t>(m_cursorPos));
        return m_fields;
    }
    auto fields = THostFields::Create();
    fields->SetHeaderFlag1(m_header[0]);
    fields->SetHeaderFlag2(m_header[1]);
    fields->SetHeaderRows(m_header[2]);
    fields->SetHeaderCols(m_header[3]);
    fields->SetHeaderVersion(m_header[4]);
    fields->SetCursorPos(static_cast<std::int16_t>(m_cursorPos));
    for (THostNode* child : Children()) {
        auto* sf = dynamic_cast<THostScreenField*>(child);
        if (!sf) continue;
        auto field = std::make_shared<THostBasicField>(80, 24);
        field->SetRow(static_cast<std::int16_t>(sf->Row()));
        field->SetCol(static_cast<std::int16_t>(sf->Col()));
        field->SetLen(static_cast<std::int16_t>(sf->Len()));
        field->StoreAttr(sf->Attr());
        field->SetEab(static_cast<std::uint8_t>(sf->Eab()));
        field->SetPos(static_cast<std::int16_t>((sf->Row() - 1) * 80 + sf->Col()));
        field->SetData(LoadMode() == 1 && sf->MatchesData() ? sf->MatchValue() : sf->Data());
        field->SetFlag1(static_cast<std::uint8_t>(TestFlagsToInt(sf->TestFlags())));
        field->SetFlag2(static_cast<std::uint8_t>(sf->TestFieldType()));
        field->SetTemplate(sf->HTMLType() == THTMLType::htVariable ? 16
                           : sf->HTMLType() == THTMLType::htOutput ? 32
                                                                   : 0);
        field->SetName(sf->Desc());
        fields->Add(std::move(field));
    }
    if (LoadMode() != 0) m_fields = fields;
    return fields;
}

std::string THostScreen::GetPropertyDisplay() {
    return hostnode::Lines({"CursorPos=Cursor Position", "Style=Plug-in", "Desc=Name", "Name,NeverShow",
                            "WinMark,NeverShow", "WinTop,NeverShow", "WinLeft,NeverShow", "WinRight,NeverShow",
                            "WinBottom,NeverShow", "tag,NeverShow"});
}

THostRule::THostRule(Component* owner)
    : THostScreenBase(owner), m_area(std::make_unique<THostArea>()), m_origin(std::make_unique<THostOrigin>()) {}

void THostRule::AssignFromScreen(const IScreenSelection& screen, int flags) {
    const IScreenSelection::Rect r = screen.Selection();
    if (flags & 1) {
        m_area->StartRow = static_cast<std::uint8_t>(r.top + 1);
        m_area->StartCol = static_cast<std::uint8_t>(r.left + 1);
        m_area->EndRow = static_cast<std::uint8_t>(r.bottom + 1);
        m_area->EndCol = static_cast<std::uint8_t>(r.right + 1);
    }
    if (flags & 2) {
        const std::string row = screen.RowText(r.top);
        const auto from = static_cast<std::size_t>(std::max(r.left, 0));
        const auto count = static_cast<std::size_t>(std::max(r.right - r.left + 1, 0));
        m_pattern = from < row.size() ? row.substr(from, count) : std::string();
    }
}

std::string THostRule::GetPropertyDisplay() {
    return hostnode::Lines({"CursorPos,NeverShow", "Style=Plug-in", "Desc=Name", "Style,NeverShow", "Tag,NeverShow",
                            "Name,NeverShow", "WinMark,NeverShow", "WinTop,NeverShow", "WinLeft,NeverShow",
                            "WinRight,NeverShow", "WinBottom,NeverShow", "Area=Area", "RuleType=Rule Type",
                            "Pattern=Pattern", "Priority=Priority", "Origin=Origin"});
}

// ---- screen fields ----

THostScreenField::THostScreenField(Component* owner) : THostNode(owner) {}

void THostScreenField::SetRow(int value) {
    if (value < 1 || value > 24) hostnode::OutOfRange();
    m_row = value;
}

void THostScreenField::SetCol(int value) {
    if (value < 1 || value > 80) hostnode::OutOfRange();
    m_col = value;
}

void THostScreenField::SetLen(int value) {
    if (value < 1 || value > 80) hostnode::OutOfRange();
    m_len = value;
}

void THostScreenField::SetAttr(TORVFieldAttribute value) {
    m_attr = value;
    if (value.Contains(TORVAttrTypes::attUnProtected)) m_variable = true;
}

void THostScreenField::SetTestFlags(THostTestFlags value) {
    if (!value.Empty() && m_testFieldType == THostTestFieldType::tfNone) m_testFieldType = THostTestFieldType::tfRequired;
    if (value.Empty()) m_testFieldType = THostTestFieldType::tfNone;
    m_testFlags = value;
}

void THostScreenField::SetTestFieldType(THostTestFieldType value) {
    if (m_testFlags.Empty() && m_testFieldType == THostTestFieldType::tfNone)
        m_testFlags = {HostTestFlag::tfRow, HostTestFlag::tfCol, HostTestFlag::tfData};
    if (value == THostTestFieldType::tfNone) m_testFlags = {};
    m_testFieldType = value;
}

std::string THostScreenField::GetPropertyDisplay() {
    std::string text = hostnode::Lines({"Col=Column Number", "Row=Row Number", "Len=Length", "Attr=Attributes",
                                        "Style=Plug-in", "Value=Text", "TestFieldtype=Match Field",
                                        "TestFlags=Match Attributes", "HTMLType=HTML Field Type"});
    if (MatchesData()) {
        if (m_matchValue.empty()) m_matchValue = m_data;
        text += hostnode::Lines({"MatchValue=Match Value"});
    } else {
        text += hostnode::Lines({"MatchValue,NeverShow"});
    }
    return text + hostnode::Lines({"ReadOnly,NeverShow", "Variable,NeverShow", "Eab,NeverShow", "Desc=Name",
                                   "name,Nevershow", "tag,NeverShow"});
}

// ---- web parts and scripts ----

std::string THostHTMLModel::GetPropertyDisplay() { return hostnode::Lines({"HTMLFile=HTML Filename"}) + BaseDisplay(); }

void THostPart::Assign(const THostNode& source) {
    THostNode::Assign(source);
    if (auto* s = dynamic_cast<const THostPart*>(&source)) m_pathInfo = s->m_pathInfo;
}

void THostHTMLPart::Assign(const THostNode& source) {
    THostPart::Assign(source);
    if (auto* s = dynamic_cast<const THostHTMLPart*>(&source)) m_htmlFile = s->m_htmlFile;
}

std::string THostHTMLPart::GetPropertyDisplay() { return hostnode::Lines({"HTMLFile=HTML Filename"}) + BaseDisplay(); }

TWebMethod::TWebMethod(Component* owner) : THostPart(owner) { SetBaseName("WebMethod"); }

void TWebMethod::Assign(const THostNode& source) {
    THostPart::Assign(source);
    if (auto* s = dynamic_cast<const TWebMethod*>(&source)) {
        m_reference = s->m_reference;
        m_targetPathInfo = s->m_targetPathInfo;
    }
}

TWebEvent::TWebEvent(Component* owner) : THostPart(owner) { SetBaseName("WebEvent"); }

void TWebEvent::Assign(const THostNode& source) {
    THostPart::Assign(source);
    if (auto* s = dynamic_cast<const TWebEvent*>(&source)) m_reference = s->m_reference;
}

void THostScript::FireChanged() {
    if (LoadMode() != 0 || !ModelRoot() || ModelRoot()->Loading()) return;
    GlobalEvMgr().FireEvent(OrvEvSender(this), kScriptChanged);
}

void THostScript::SetDesc(const std::string& text) {
    THostPart::SetDesc(text);
    FireChanged();
}

void THostScript::SetEvent(TScriptEvent value) {
    m_event = value;
    FireChanged();
}

void THostScript::Assign(const THostNode& source) {
    THostPart::Assign(source);
    if (auto* s = dynamic_cast<const THostScript*>(&source)) {
        m_language = s->m_language;
        m_event = s->m_event;
        m_script = s->m_script;
    }
}

// ---- links, hotspots, navigators ----

THostScreenLink::THostScreenLink(Component* owner) : THostNode(owner) { SetBaseName("Action"); }

void THostScreenLink::AddReferrer(THostNode& node, THostNode** slot) {
    THostNode::AddReferrer(node, slot);
    auto* navigator = dynamic_cast<THostNavigator*>(&node);
    if (navigator && navigator->Version() == 1 && navigator->ScreenLink() == this) navigator->SetScreenLinks(Desc());
}

void THostScreenLink::ReferenceRemoved(THostNode& node) {
    THostNode::ReferenceRemoved(node);
    ClearReferenceTo(m_targetScreen, node);
    ClearReferenceTo(m_actionField, node);
}

void THostScreenLink::ClearOwnReferences() {
    THostNode::ClearOwnReferences();
    SetTargetScreen(nullptr);
    SetActionField(nullptr);
}

std::string THostScreenLink::GetPropertyDisplay() {
    const bool styled = ChildCount() > 0 && Child(0)->IsKind(THostStyle::Class());
    if (styled)
        return hostnode::Lines({"ActionField,NeverShow", "ActionFieldData,NeverShow", "CursorPos,NeverShow",
                                "SetCursorOnly,NeverShow", "AidKey,NeverShow", "AsyncTime,NeverShow",
                                "TargetScreen=Target Screen"}) +
               BaseDisplay();
    if (m_aidKey == TAidKey::NONE)
        return hostnode::Lines({"ActionField,NeverShow", "ActionFieldData,NeverShow", "CursorPos,NeverShow",
                                "SetCursorOnly,NeverShow", "AidKey=AID Key", "AsyncTime=Wait-for-target time",
                                "TargetScreen=Target Screen"}) +
               BaseDisplay();
    if (Parent() && Parent()->IsKind(THostRule::Class()))
        return hostnode::Lines({"ActionField,NeverShow", "CursorPos=Start typing at", "ActionFieldData=Type",
                                "AidKey=Press", "SetCursor=Set Cursor Only", "AsyncTime=Wait-for-target time",
                                "TargetScreen=Target Screen"}) +
               BaseDisplay();
    return hostnode::Lines({"ActionField=Action Field", "ActionFieldData=Action Field Data", "AidKey=AID Key",
                            "CursorPos=Cursor Position", "SetCursor=Set Cursor Only",
                            "AsyncTime=Wait-for-target time", "TargetScreen=Target Screen"}) +
           BaseDisplay();
}

THostHotSpot::THostHotSpot(Component* owner) : THostScreenLink(owner), m_area(std::make_unique<THostArea>()) {
    SetBaseName("HotSpot");
}

std::string THostHotSpot::GetPropertyDisplay() {
    return hostnode::Lines({"ActionField,NeverShow", "CursorPos=Start typing at", "ActionFieldData=Type",
                            "AidKey=Press", "AsyncTime,NeverShow", "TargetScreen,NeverShow", "Tag,NeverShow"});
}

void THostNavigator::ReferenceRemoved(THostNode& node) {
    THostNode::ReferenceRemoved(node);
    ClearReferenceTo(m_next, node);
    ClearReferenceTo(m_screenLink, node);
    ClearReferenceTo(m_endScreen, node);
}

void THostNavigator::ClearOwnReferences() {
    THostNode::ClearOwnReferences();
    SetNextNavigator(nullptr);
    SetScreenLink(nullptr);
    SetEndScreen(nullptr);
}

std::string THostNavigator::GetPropertyDisplay() {
    std::string text = hostnode::Lines({"EndScreen=End Screen", "MaxPages=Loop Control"});
    if (m_endScreen)
        text += hostnode::Lines({"ScreenLinks=Screen-Action Names", "ScreenLink,NeverShow", "NextNavigator,NeverShow"});
    else
        text += hostnode::Lines({"ScreenLink=Screen Action", "ScreenLinks,NeverShow", "NextNavigator=Next Navigator",
                                 "MaxPages,NeverShow"});
    return text + BaseDisplay();
}

// ---- styles ----

THostStyleClass::THostStyleClass(Component* owner) : THostNode(owner) { SetBaseName("RPlugin"); }

namespace hostnode {

bool ValidComponentName(std::string_view text) {
    auto lead = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '{' || c == '}'; };
    if (!lead(text.front())) return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [&](char c) { return lead(c) || std::isdigit(static_cast<unsigned char>(c)); });
}

std::string Format(const char* pattern, const std::string& value) {
    std::string text = pattern;
    text.replace(text.find("%s"), 2, value);
    return text;
}

}  // namespace hostnode

void THostStyleClass::SetDesc(const std::string& text) {
    if (text == Desc()) return;
    if (!text.empty()) {
        if (!hostnode::ValidComponentName(text))
            throw EComponentError(hostnode::Format("''%s'' is not a valid component name", text));
        if (Parent())
            for (const THostNode* sibling : Parent()->Children())
                if (sibling != this && sibling->IsKind(THostStyleClass::Class()) &&
                    hostnode::SameText(sibling->Desc(), text))
                    throw EComponentError(hostnode::Format("A component named %s already exists", text));
    }
    THostNode::SetDesc(text);
}

std::string THostStyleClass::GetPropertyDisplay() {
    return hostnode::Lines({"Style,NeverShow", "Desc=Name", "name,NeverShow", "tag,NeverShow"});
}

THostStyle::THostStyle(Component* owner) : THostNode(owner) { SetBaseName("Plugin"); }

void THostStyle::ReferenceRemoved(THostNode& node) {
    THostNode::ReferenceRemoved(node);
    ClearReferenceTo(m_styleClass, node);
}

void THostStyle::ClearOwnReferences() {
    THostNode::ClearOwnReferences();
    SetStyleClass(nullptr);
}

std::string THostStyle::GetPropertyDisplay() {
    std::string text =
        hostnode::Lines({"StyleClass=Plug-in Reference", "Desc=Name", "Style,NeverShow", "name,NeverShow", "tag,NeverShow"});
    if (Parent() && Parent()->IsKind(THostScreenLink::Class()))
        text += hostnode::Lines({"OnProcessRequest,NeverShow", "OnGenResponse,NeverShow", "Part,NeverShow"});
    else {
        text += hostnode::Lines({"OnTakeAction,NeverShow"});
        if (!m_part.empty()) text += hostnode::Lines({"OnProcessRequest,NeverShow"});
    }
    return text;
}

}  // namespace orv
