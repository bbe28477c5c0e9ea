#pragma once
// The host-application model: a tree of typed nodes (the model root, groups, screens with their
// fields, identification rules, screen actions, navigators, styles, scripts and web parts).
//
// Ownership. Nodes are components: a node made with an owner is freed by it. Placement
// (SetParentComponent) keeps a second, ordered parent/children list; destroying a node destroys
// its children in that list (first to last) whoever owns them, so a node made without owner and
// placed under a node belongs to the tree from then on.
//
// References between nodes are plain pointers; each target keeps the list of nodes that refer
// to it and clears their references when it goes, so no reference outlives its target.
//
// Threads: a model is used by one thread at a time. The node counter and the default model root
// are per thread, so models built on different threads never meet.
#include "engine/base/HostTestFlags.h"
#include "engine/base/OrvExceptions.h"
#include "engine/fields/HostFields.h"
#include "engine/fields/ORVFieldAttribute.h"
#include "platform/Component.h"
#include "platform/Filer.h"
#include "platform/Guid.h"
#include "platform/MemoryStream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orv {

enum class TAidKey : std::uint8_t {
    PF01, PF02, PF03, PF04, PF05, PF06, PF07, PF08, PF09, PF10, PF11, PF12,
    PF13, PF14, PF15, PF16, PF17, PF18, PF19, PF20, PF21, PF22, PF23, PF24,
    ENTER, CLEAR, SYSREQ, ATTN, PA1, PA2, PA3, PGUP, PGDOWN,
    NONE,  // a timed screen action: no key, the target follows after AsyncTime
};
static_assert(static_cast<int>(TAidKey::NONE) == 33);

// The attention-key number (engine/base/AttentionKeys.h) of a screen action's key; none for
// NONE.
std::optional<std::uint8_t> AttentionKeyOf(TAidKey key);

enum class THostRuleType : std::uint8_t { hrInclude, hrExclude };
enum class THTMLType : std::uint8_t { htDefault, htVariable, htOutput };
enum class TOrvBrokerEvent : std::uint8_t { beScreenChanged, beKbdUnLocked, beSendingAid, beAttachData };
enum class TScriptType : std::uint8_t { alPascal, alBasic };
enum class TScriptEvent : std::uint8_t { seBuildResponse, seHandleRequest };

// Range checks of node properties ("Value out of range") and bad child indexes ("Invalid index").
class EHostNodeError final : public EOrvException {
public:
    using EOrvException::EOrvException;
};

// A refused component name.
class EComponentError final : public EOrvException {
public:
    using EOrvException::EOrvException;
};

struct THostArea {
    std::uint8_t StartRow = 0;
    std::uint8_t StartCol = 0;
    std::uint8_t EndRow = 0;
    std::uint8_t EndCol = 0;
    friend bool operator==(const THostArea&, const THostArea&) = default;
};

struct THostOrigin {
    std::uint8_t StartRow = 0;
    std::uint8_t StartCol = 0;
    friend bool operator==(const THostOrigin&, const THostOrigin&) = default;
};

class THostNode;
class THostApp;

// A node class as a value: its name, its base and how to make one. Every node class has one.
struct NodeClass {
    const char* name;
    const NodeClass* base;
    THostNode* (*create)(Component* owner);

    // True when this class is k or derives from it.
    bool InheritsFrom(const NodeClass& k) const;
};

// A reference read from a data block that is bound when the model has finished loading.
struct TNodeFixup {
    THostNode* node = nullptr;
    Guid guid;                      // the referenced node's GUID as stored
    THostNode** slot = nullptr;     // the reference to fill
};

// A reference read by id from a block of a generation below 5, bound by ResolveReference.
struct TIdReference {
    THostNode** slot = nullptr;
    std::uint32_t id = 0;
    const NodeClass* kind = nullptr;  // what the target must be
};

// Where a node stream finds the OnSelect handlers it names: the administrator's owner, when
// it offers them.
class INodeHandlers {
public:
    virtual ~INodeHandlers() = default;
    // An empty function when there is no handler of that name.
    virtual std::function<void(THostNode&)> FindHandler(std::string_view name) = 0;
};

// The selection of a screen, for rules that take their area and pattern from it.
class IScreenSelection {
public:
    virtual ~IScreenSelection() = default;
    // 0-based, inclusive cell rectangle.
    struct Rect {
        int top = 0, left = 0, bottom = 0, right = 0;
    };
    virtual Rect Selection() const = 0;
    // The whole text of a 0-based row.
    virtual std::string RowText(int row) const = 0;
};

#define ORV_HOST_NODE_CLASS(T)                                              \
public:                                                                     \
    static const NodeClass& Class();                                        \
    const NodeClass& ClassInfo() const override { return T::Class(); }

// The classes with fields of their own in a data block.
#define ORV_HOST_NODE_DATA                                                  \
public:                                                                     \
    void WriteData(FilerWriter& writer) override;                           \
    void ReadData(FilerReader& reader) override;

class THostNode : public Component {
public:
    explicit THostNode(Component* owner = nullptr) : THostNode(owner, 0) {}
    ~THostNode() override;

    static const NodeClass& Class();
    virtual const NodeClass& ClassInfo() const { return THostNode::Class(); }
    bool IsKind(const NodeClass& kind) const { return ClassInfo().InheritsFrom(kind); }

    // Published.
    const std::string& Desc() const { return m_desc; }
    virtual void SetDesc(const std::string& text);
    // A node's component name is never set: naming a node names its Desc.
    void SetName(const std::string& name) { SetDesc(name); }
    THostNode* Style() const { return m_style; }
    void SetStyle(THostNode* style) { SetReference(m_style, style); }
    std::function<void(THostNode&)> OnSelect;
    // The handler's name, which a node stream stores with it.
    std::string OnSelectName;

    // Set by some classes; else the class name from its sixth character on.
    std::string BaseName() const;
    const Guid& GetGuid() const { return m_guid; }
    // Registers the GUID in the model root's index; a GUID another node holds is remapped.
    void SetGuid(const Guid& guid);
    std::uint32_t Id() const { return m_id; }
    void SetId(std::uint32_t id) { m_id = id; }
    std::uint16_t Version() const { return m_version; }
    void SetVersion(std::uint16_t version) { m_version = version; }
    int BlockCount() const { return m_blockCount; }
    int CurrentBlock() const { return m_currentBlock; }
    void SetCurrentBlock(int block) { m_currentBlock = block; }

    THostNode* Parent() const { return m_parent; }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // Raises EHostNodeError "Invalid index" outside 0..ChildCount()-1.
    THostNode* Child(int index) const;
    const std::vector<THostNode*>& Children() const { return m_children; }
    const std::vector<THostNode*>& Referrers() const { return m_referrers; }
    THostApp* ModelRoot() const { return m_root; }
    void SetModelRoot(THostApp* root);
    THostNode* Admin() const { return m_admin; }
    void SetAdmin(THostNode* admin) { m_admin = admin; }
    // The reference the stored form keeps that nothing ever sets.
    THostNode* SecondReference() const { return nullptr; }

    int LoadMode() const { return m_loadMode; }
    // 0 design clears the run-time and shared flags, 1 sets both, 2 sets only run-time.
    virtual void SetLoadMode(int mode);
    virtual void SetShared(bool flag) { m_shared = flag; }
    bool Shared() const { return m_shared; }
    bool RunTime() const { return m_runTime; }
    bool Reading() const { return m_reading; }
    void SetReading(bool flag) { m_reading = flag; }
    bool Writing() const { return m_writing; }
    void SetWriting(bool flag) { m_writing = flag; }

    // Appends node to the referrers and, with a slot, stores this node there.
    virtual void AddReferrer(THostNode& node, THostNode** slot = nullptr);
    // Clears every reference of this node that points at node.
    virtual void ReferenceRemoved(THostNode& node);
    // Binds references read from a data block to candidate (id for generations below 5, else
    // GUID). Nothing to bind until data blocks are read.
    virtual void ResolveReference(THostNode& candidate);
    virtual void AssignFromScreen(const IScreenSelection& screen, int flags);

    // The data block of the current block index (common part, then each class's fields, base
    // class first). Writing gives the node (and every node it refers to) a GUID when it has
    // none, and makes the version word the one written.
    virtual void WriteData(FilerWriter& writer);
    // Raises EReadError for a bad or short block; what was read before stays.
    virtual void ReadData(FilerReader& reader);
    // The node stream of this node and its subtree (screen fields travel in their screen's
    // block 1). An unregistered class name ends the reading quietly; nesting deeper than
    // kMaxNodeDepth raises EReadError.
    virtual void WriteNode(FilerWriter& writer);
    virtual void ReadNode(FilerReader& reader);
    // WriteNode at the stream's position, ReadNode from it (the position moves past what was read).
    virtual void SaveToStream(MemoryStream& stream);
    virtual void LoadFromStream(MemoryStream& stream);
    // The binary property "BGuid": the class's reference GUIDs, then the node's own and its
    // style's, 16 bytes each. Reading queues the references as fixups of the model root.
    std::vector<std::uint8_t> WriteGuids();
    void ReadGuids(std::span<const std::uint8_t> bytes);
    // The class version (low byte) a data block is written with.
    int WrittenClassVersion() const;

    // The name of the sub-storage of a model file the node was read from.
    const std::string& ElementName() const { return m_elementName; }
    void SetElementName(std::string name) { m_elementName = std::move(name); }
    const std::vector<TIdReference>& IdReferences() const { return m_idRefs; }

    static constexpr int kMaxNodeDepth = 100;

    // The class's registry index, 0 when not registered (or no registry).
    int NodeClassIndex() const { return ClassIndex(ClassInfo()); }
    static int ClassIndex(const NodeClass& cls);
    // Calls callback(text, child class, child's registry index) for each menu line of cls.
    static void EnumChildClasses(const NodeClass& cls,
                                 const std::function<void(const std::string&, const NodeClass&, int)>& callback);
    bool CanHaveChild(const NodeClass& cls) const;
    static THostNode* FindChildOfClass(const THostNode& node, const NodeClass& cls);
    static THostNode* FindChildByGuid(const THostNode& node, const NodeClass& kind);
    // A "/"-separated path of Desc values, or a Desc searched depth first; from the model root.
    THostNode* FindNode(std::string_view text, const NodeClass& cls) const;

    // A new node of this class without owner, with Assign from this one.
    std::unique_ptr<THostNode> Clone() const;
    virtual void Assign(const THostNode& source);

    // The property-inspector lines, each ending in CR LF.
    virtual std::string GetPropertyDisplay();

    // Places this node under parent; see the model's README section for the steps.
    void SetParentComponent(Component* parent);

protected:
    // initialLoadMode 2 is kept; any other starts in design mode 0.
    THostNode(Component* owner, int initialLoadMode);

    void SetBaseName(std::string name) { m_baseName = std::move(name); }
    void SetBlockCount(int count) { m_blockCount = count; }
    // Moves the referrer entry of this node from the old target of slot to target.
    void SetReference(THostNode*& slot, THostNode* target);
    void ClearReferenceTo(THostNode*& slot, const THostNode& target);
    // Runs the destruction steps once, while the most derived object is whole: each class's
    // destructor calls it first.
    void DestroyNode();
    // Clears this node's own references (so it leaves its targets' referrer lists).
    virtual void ClearOwnReferences() { SetStyle(nullptr); }
    // The class's own reference slots in "BGuid" order (the style not included).
    virtual std::vector<THostNode**> OwnReferenceSlots() { return {}; }
    // Reads a reference (id, then the GUID when the id is above 0 from generation 5 on) and
    // queues it for binding; writes one from the current target.
    void ReadReference(FilerReader& reader, THostNode** slot, const NodeClass& kind, bool bind = true);
    void WriteReference(FilerWriter& writer, THostNode* target);
    int Generation() const { return m_version >> 8; }
    int ClassVersion() const { return m_version & 0xFF; }
    void NotifyChange(int kind);
    void StoreDesc(std::string text) { m_desc = std::move(text); }
    std::string BaseDisplay() const;

private:
    friend struct NodeStreamReader;
    void RemoveReferrer(const THostNode& node);
    void SetRootOfTree(THostApp* root);
    void LeavePendingLists();

    std::string m_desc;
    THostNode* m_style = nullptr;
    std::string m_baseName;
    Guid m_guid;
    std::uint32_t m_id = 0;
    std::uint16_t m_version = 1;
    int m_blockCount = 1;
    int m_currentBlock = 0;
    THostNode* m_parent = nullptr;
    std::vector<THostNode*> m_children;
    std::vector<THostNode*> m_referrers;
    THostApp* m_root = nullptr;
    THostNode* m_admin = nullptr;
    int m_loadMode = 0;
    bool m_runTime = false;
    bool m_shared = false;
    bool m_reading = false;
    bool m_writing = false;
    bool m_nodeDestroyed = false;
    std::string m_elementName;
    std::vector<TIdReference> m_idRefs;
};

class THostScreen;

class THostApp : public THostNode {
    ORV_HOST_NODE_CLASS(THostApp)
    ORV_HOST_NODE_DATA
public:
    explicit THostApp(Component* owner = nullptr);
    ~THostApp() override;

    static const char* const kDefaultCode;

    const std::string& DefaultReference() const { return m_defaultReference; }
    void SetDefaultReference(std::string value) { m_defaultReference = std::move(value); }
    THostNode* InitialScreen() const { return m_initialScreen; }
    void SetInitialScreen(THostNode* screen);
    const std::string& Text1() const { return m_text1; }
    void SetText1(std::string value) { m_text1 = std::move(value); }
    const std::string& Text2() const { return m_text2; }
    void SetText2(std::string value) { m_text2 = std::move(value); }
    const std::string& Code() const { return m_code; }
    void SetCode(std::string value) { m_code = std::move(value); }

    // GUID text to node, and the GUIDs found twice while loading to the node that got a fresh one.
    std::map<std::string, THostNode*>& GuidIndex() { return m_guidIndex; }
    std::map<std::string, THostNode*>& RemapList() { return m_remap; }
    std::vector<TNodeFixup>& PendingFixups() { return m_pendingFixups; }
    std::vector<THostNode*>& PendingNodes() { return m_pendingNodes; }
    std::vector<THostNode*>& LegacyCandidates() { return m_legacy; }

    bool Loading() const { return m_loading; }
    // Switching it off binds the pending references.
    void SetLoading(bool flag);
    bool RootDestroying() const { return m_rootDestroying; }

    // handler(node, kind): 0 placed, 1 removed, 2 Desc changed. Runs on the changing thread.
    std::function<void(THostNode&, int)> ChangeHandler;
    // Loads a screen's fields on demand in load mode 2 (installed by the model-file reader).
    std::function<void(THostScreen&)> FieldLoader;

    int RefCount() const { return m_refCount; }
    void SetRefCount(int count) { m_refCount = count; }
    double FileAge() const { return m_fileAge; }
    void SetFileAge(double age) { m_fileAge = age; }

    // The THostApp made last on the calling thread, if it is still there.
    static THostApp* DefaultRoot();

    std::string GetPropertyDisplay() override;

protected:
    void ClearOwnReferences() override;
    void ReferenceRemoved(THostNode& node) override;

private:
    friend class THostNode;

    std::string m_defaultReference;
    // Every node whose model root this is, so none keeps it when it goes first.
    std::unordered_set<THostNode*> m_members;
    THostNode* m_initialScreen = nullptr;
    std::string m_text1, m_text2, m_code;
    std::map<std::string, THostNode*> m_guidIndex;
    std::map<std::string, THostNode*> m_remap;
    std::vector<TNodeFixup> m_pendingFixups;
    std::vector<THostNode*> m_pendingNodes;
    std::vector<THostNode*> m_legacy;
    bool m_loading = false;
    bool m_rootDestroying = false;
    int m_refCount = 1;
    double m_fileAge = 0;
};

class THostGroup : public THostNode {
    ORV_HOST_NODE_CLASS(THostGroup)
public:
    using THostNode::THostNode;
    ~THostGroup() override { DestroyNode(); }
};

class THostScreenBase : public THostNode {
    ORV_HOST_NODE_CLASS(THostScreenBase)
public:
    using THostNode::THostNode;
    ~THostScreenBase() override { DestroyNode(); }
};

class THostScreenField;

class THostScreen : public THostScreenBase {
    ORV_HOST_NODE_CLASS(THostScreen)
    ORV_HOST_NODE_DATA
public:
    explicit THostScreen(Component* owner = nullptr);
    ~THostScreen() override { DestroyNode(); }

    int CursorPos() const { return m_cursorPos; }
    // Raises "Value out of range" outside 1..1920.
    void SetCursorPos(int value);
    std::uint8_t HeaderByte(int index) const { return m_header.at(static_cast<std::size_t>(index)); }
    void SetHeaderByte(int index, std::uint8_t value) { m_header.at(static_cast<std::size_t>(index)) = value; }

    std::vector<THostScreenField*>& IdFields() { return m_idFields; }
    std::vector<THostScreenField*>& NamedFields() { return m_namedFields; }
    bool FieldsLoaded() const { return m_fieldsLoaded; }
    void SetFieldsLoaded(bool flag) { m_fieldsLoaded = flag; }
    bool LazyLoad() const { return m_lazyLoad; }
    void SetLazyLoad(bool flag) { m_lazyLoad = flag; }

    // The screen's field list: rebuilt on every call in load mode 0, built once otherwise;
    // in load mode 2 the model root's FieldLoader runs first, once.
    std::shared_ptr<THostFields> GetFields();

    std::string GetPropertyDisplay() override;

private:
    int m_cursorPos = 1;
    std::array<std::uint8_t, 5> m_header{};
    std::shared_ptr<THostFields> m_fields;
    std::vector<THostScreenField*> m_idFields;
    std::vector<THostScreenField*> m_namedFields;
    bool m_fieldsLoaded = false;
    bool m_lazyLoad = false;
};

class THostRule : public THostScreenBase {
    ORV_HOST_NODE_CLASS(THostRule)
    ORV_HOST_NODE_DATA
public:
    explicit THostRule(Component* owner = nullptr);
    ~THostRule() override { DestroyNode(); }

    THostArea& Area() { return *m_area; }
    THostRuleType RuleType() const { return m_ruleType; }
    void SetRuleType(THostRuleType value) { m_ruleType = value; }
    const std::string& Pattern() const { return m_pattern; }
    void SetPattern(std::string value) { m_pattern = std::move(value); }
    bool IdentifyContext() const { return m_identifyContext; }
    void SetIdentifyContext(bool value) { m_identifyContext = value; }
    int Priority() const { return m_priority; }
    void SetPriority(int value) { m_priority = value; }
    THostOrigin& Origin() { return *m_origin; }

    // Flag 1: Area from the selection (1-based); flag 2: Pattern from its first row.
    void AssignFromScreen(const IScreenSelection& screen, int flags) override;
    std::string GetPropertyDisplay() override;

private:
    std::unique_ptr<THostArea> m_area;
    THostRuleType m_ruleType = THostRuleType::hrInclude;
    std::string m_pattern = ".";
    bool m_identifyContext = false;
    int m_priority = 0;
    std::unique_ptr<THostOrigin> m_origin;
};

class THostDictData : public THostNode {
    ORV_HOST_NODE_CLASS(THostDictData)
    ORV_HOST_NODE_DATA
public:
    using THostNode::THostNode;
    ~THostDictData() override { DestroyNode(); }
    std::uint8_t Row() const { return m_row; }
    void SetRow(std::uint8_t v) { m_row = v; }
    std::uint8_t Col() const { return m_col; }
    void SetCol(std::uint8_t v) { m_col = v; }
    std::uint8_t Len() const { return m_len; }
    void SetLen(std::uint8_t v) { m_len = v; }

private:
    std::uint8_t m_row = 0, m_col = 0, m_len = 0;
};

class THostScreenId : public THostDictData {
    ORV_HOST_NODE_CLASS(THostScreenId)
public:
    using THostDictData::THostDictData;
    ~THostScreenId() override { DestroyNode(); }
};

class THostScreenField : public THostNode {
    ORV_HOST_NODE_CLASS(THostScreenField)
    ORV_HOST_NODE_DATA
public:
    static constexpr TORVFieldAttribute kDefaultAttr{TORVAttrTypes::attProtected, TORVAttrTypes::attAlphanumeric,
                                                     TORVAttrTypes::attNormal, TORVAttrTypes::attDisplay,
                                                     TORVAttrTypes::attNonModified};
    explicit THostScreenField(Component* owner = nullptr);
    ~THostScreenField() override { DestroyNode(); }

    // Row 1..24, Col and Len 1..80; else "Value out of range".
    int Row() const { return m_row; }
    void SetRow(int value);
    int Col() const { return m_col; }
    void SetCol(int value);
    int Len() const { return m_len; }
    void SetLen(int value);
    TORVFieldAttribute Attr() const { return m_attr; }
    // attUnProtected sets Variable (never clears it).
    void SetAttr(TORVFieldAttribute value);
    const std::string& Data() const { return m_data; }
    void SetData(std::string value) { m_data = std::move(value); }
    char Eab() const { return m_eab; }
    void SetEab(char value) { m_eab = value; }
    const std::string& Value() const { return m_data; }
    void SetValue(const std::string&) {}
    const std::string& MatchValue() const { return m_matchValue; }
    void SetMatchValue(std::string value) { m_matchValue = std::move(value); }
    bool Variable() const { return m_variable; }
    void SetVariable(bool value) { m_variable = value; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    THostTestFlags TestFlags() const { return m_testFlags; }
    void SetTestFlags(THostTestFlags value);
    THostTestFieldType TestFieldType() const { return m_testFieldType; }
    void SetTestFieldType(THostTestFieldType value);
    // Both as stored, without the setters' coupling.
    void StoreTest(THostTestFieldType type, THostTestFlags flags) {
        m_testFieldType = type;
        m_testFlags = flags;
    }
    THTMLType HTMLType() const { return m_htmlType; }
    void SetHTMLType(THTMLType value) { m_htmlType = value; }

    // The match value is used in place of the data.
    bool MatchesData() const {
        return m_testFieldType != THostTestFieldType::tfNone && m_testFlags.Contains(HostTestFlag::tfData);
    }

    std::string GetPropertyDisplay() override;

private:
    int m_row = 1, m_col = 1, m_len = 10;
    TORVFieldAttribute m_attr = kDefaultAttr;
    std::string m_data;
    char m_eab = 0;
    std::string m_matchValue;
    bool m_variable = false;
    bool m_readOnly = false;
    THostTestFlags m_testFlags;
    THostTestFieldType m_testFieldType = THostTestFieldType::tfNone;
    THTMLType m_htmlType = THTMLType::htDefault;
};

class THostHTMLModel : public THostNode {
    ORV_HOST_NODE_CLASS(THostHTMLModel)
    ORV_HOST_NODE_DATA
public:
    using THostNode::THostNode;
    ~THostHTMLModel() override { DestroyNode(); }
    const std::string& HtmlFile() const { return m_htmlFile; }
    void SetHtmlFile(std::string value) { m_htmlFile = std::move(value); }
    std::string GetPropertyDisplay() override;

private:
    std::string m_htmlFile;
};

class THostPart : public THostNode {
    ORV_HOST_NODE_CLASS(THostPart)
    ORV_HOST_NODE_DATA
public:
    using THostNode::THostNode;
    ~THostPart() override { DestroyNode(); }
    const std::string& PathInfo() const { return m_pathInfo; }
    void SetPathInfo(std::string value) { m_pathInfo = std::move(value); }
    void Assign(const THostNode& source) override;

private:
    std::string m_pathInfo;
};

class THostHTMLPart : public THostPart {
    ORV_HOST_NODE_CLASS(THostHTMLPart)
    ORV_HOST_NODE_DATA
public:
    using THostPart::THostPart;
    ~THostHTMLPart() override { DestroyNode(); }
    const std::string& HtmlFile() const { return m_htmlFile; }
    void SetHtmlFile(std::string value) { m_htmlFile = std::move(value); }
    void Assign(const THostNode& source) override;
    std::string GetPropertyDisplay() override;

private:
    std::string m_htmlFile;
};

class TWebMethod : public THostPart {
    ORV_HOST_NODE_CLASS(TWebMethod)
    ORV_HOST_NODE_DATA
public:
    explicit TWebMethod(Component* owner = nullptr);
    ~TWebMethod() override { DestroyNode(); }
    const std::string& Reference() const { return m_reference; }
    void SetReference(std::string value) { m_reference = std::move(value); }
    const std::string& TargetPathInfo() const { return m_targetPathInfo; }
    void SetTargetPathInfo(std::string value) { m_targetPathInfo = std::move(value); }
    void Assign(const THostNode& source) override;

private:
    std::string m_reference, m_targetPathInfo;
};

class TWebEvent : public THostPart {
    ORV_HOST_NODE_CLASS(TWebEvent)
    ORV_HOST_NODE_DATA
public:
    explicit TWebEvent(Component* owner = nullptr);
    ~TWebEvent() override { DestroyNode(); }
    const std::string& Reference() const { return m_reference; }
    void SetReference(std::string value) { m_reference = std::move(value); }
    TOrvBrokerEvent Event() const { return m_event; }
    void SetEvent(TOrvBrokerEvent value) { m_event = value; }
    void Assign(const THostNode& source) override;

private:
    std::string m_reference;
    TOrvBrokerEvent m_event = TOrvBrokerEvent::beScreenChanged;
};

class THostScript : public THostPart {
    ORV_HOST_NODE_CLASS(THostScript)
    ORV_HOST_NODE_DATA
public:
    // The event-manager message a changed script fires, with the script as sender.
    static constexpr int kScriptChanged = 8231;

    using THostPart::THostPart;
    ~THostScript() override { DestroyNode(); }
    TScriptType Language() const { return m_language; }
    void SetLanguage(TScriptType value) { m_language = value; }
    TScriptEvent Event() const { return m_event; }
    void SetEvent(TScriptEvent value);
    const std::string& Script() const { return m_script; }
    void SetScript(std::string value) { m_script = std::move(value); }
    void SetDesc(const std::string& text) override;
    void Assign(const THostNode& source) override;

private:
    void FireChanged();

    TScriptType m_language = TScriptType::alPascal;
    TScriptEvent m_event = TScriptEvent::seBuildResponse;
    std::string m_script;
};

class THostScreenLink : public THostNode {
    ORV_HOST_NODE_CLASS(THostScreenLink)
    ORV_HOST_NODE_DATA
public:
    explicit THostScreenLink(Component* owner = nullptr);
    ~THostScreenLink() override { DestroyNode(); }

    THostNode* TargetScreen() const { return m_targetScreen; }
    void SetTargetScreen(THostNode* screen) { SetReference(m_targetScreen, screen); }
    THostNode* ActionField() const { return m_actionField; }
    void SetActionField(THostNode* field) { SetReference(m_actionField, field); }
    const std::string& ActionFieldData() const { return m_actionFieldData; }
    void SetActionFieldData(std::string value) { m_actionFieldData = std::move(value); }
    TAidKey AidKey() const { return m_aidKey; }
    void SetAidKey(TAidKey value) { m_aidKey = value; }
    int CursorPos() const { return m_cursorPos; }
    void SetCursorPos(int value) { m_cursorPos = value; }
    int AsyncTime() const { return m_asyncTime; }
    void SetAsyncTime(int value) { m_asyncTime = value; }
    // The action field's name as stored ("R%dC%d").
    const std::string& ActionFieldName() const { return m_actionFieldName; }
    void SetActionFieldName(std::string value) { m_actionFieldName = std::move(value); }

    // A never-read navigator whose ScreenLink is this link takes this link's Desc as ScreenLinks.
    void AddReferrer(THostNode& node, THostNode** slot = nullptr) override;
    void ReferenceRemoved(THostNode& node) override;
    std::string GetPropertyDisplay() override;

protected:
    void ClearOwnReferences() override;
    std::vector<THostNode**> OwnReferenceSlots() override { return {&m_targetScreen, &m_actionField}; }

private:
    THostNode* m_targetScreen = nullptr;
    THostNode* m_actionField = nullptr;
    std::string m_actionFieldData;
    TAidKey m_aidKey = TAidKey::ENTER;
    int m_cursorPos = 0;
    int m_asyncTime = 0;
    std::string m_actionFieldName;
};

class THostHotSpot : public THostScreenLink {
    ORV_HOST_NODE_CLASS(THostHotSpot)
    ORV_HOST_NODE_DATA
public:
    explicit THostHotSpot(Component* owner = nullptr);
    ~THostHotSpot() override { DestroyNode(); }
    THostArea& Area() { return *m_area; }
    const std::string& Pattern() const { return m_pattern; }
    void SetPattern(std::string value) { m_pattern = std::move(value); }
    std::string GetPropertyDisplay() override;

private:
    std::unique_ptr<THostArea> m_area;
    std::string m_pattern;
};

class THostNavigator : public THostNode {
    ORV_HOST_NODE_CLASS(THostNavigator)
    ORV_HOST_NODE_DATA
public:
    using THostNode::THostNode;
    ~THostNavigator() override { DestroyNode(); }

    THostNode* NextNavigator() const { return m_next; }
    void SetNextNavigator(THostNode* node) { SetReference(m_next, node); }
    THostNode* EndScreen() const { return m_endScreen; }
    void SetEndScreen(THostNode* node) { SetReference(m_endScreen, node); }
    THostNode* ScreenLink() const { return m_screenLink; }
    void SetScreenLink(THostNode* node) { SetReference(m_screenLink, node); }
    THostNode** ScreenLinkSlot() { return &m_screenLink; }
    int MaxPages() const { return m_maxPages; }
    void SetMaxPages(int value) { m_maxPages = value; }
    const std::string& ScreenLinks() const { return m_screenLinks; }
    void SetScreenLinks(std::string value) { m_screenLinks = std::move(value); }
    std::int32_t Stored1() const { return m_stored1; }
    void SetStored1(std::int32_t v) { m_stored1 = v; }
    std::int32_t Stored2() const { return m_stored2; }
    void SetStored2(std::int32_t v) { m_stored2 = v; }

    void ReferenceRemoved(THostNode& node) override;
    std::string GetPropertyDisplay() override;

protected:
    void ClearOwnReferences() override;
    std::vector<THostNode**> OwnReferenceSlots() override { return {&m_next, &m_endScreen, &m_screenLink}; }

private:
    THostNode* m_next = nullptr;
    THostNode* m_endScreen = nullptr;
    THostNode* m_screenLink = nullptr;
    int m_maxPages = 0;
    std::string m_screenLinks;
    std::int32_t m_stored1 = 0, m_stored2 = 0;
};

class THostStyleClass : public THostNode {
    ORV_HOST_NODE_CLASS(THostStyleClass)
public:
    explicit THostStyleClass(Component* owner = nullptr);
    ~THostStyleClass() override { DestroyNode(); }
    // Empty, or a component name unique (any case) among sibling style classes; else
    // EComponentError.
    void SetDesc(const std::string& text) override;
    std::string GetPropertyDisplay() override;
};

class THostStyle : public THostNode {
    ORV_HOST_NODE_CLASS(THostStyle)
    ORV_HOST_NODE_DATA
public:
    explicit THostStyle(Component* owner = nullptr);
    ~THostStyle() override { DestroyNode(); }

    THostNode* StyleClass() const { return m_styleClass; }
    void SetStyleClass(THostNode* node) { SetReference(m_styleClass, node); }
    const std::string& OnTakeAction() const { return m_onTakeAction; }
    void SetOnTakeAction(std::string v) { m_onTakeAction = std::move(v); }
    const std::string& OnGenResponse() const { return m_onGenResponse; }
    void SetOnGenResponse(std::string v) { m_onGenResponse = std::move(v); }
    const std::string& OnProcessRequest() const { return m_onProcessRequest; }
    void SetOnProcessRequest(std::string v) { m_onProcessRequest = std::move(v); }
    const std::string& Part() const { return m_part; }
    void SetPart(std::string v) { m_part = std::move(v); }
    // The second reference as stored, kept for writing back; never followed.
    const Guid& StoredReference() const { return m_storedReference; }
    void SetStoredReference(const Guid& g) { m_storedReference = g; }

    void ReferenceRemoved(THostNode& node) override;
    std::string GetPropertyDisplay() override;

protected:
    void ClearOwnReferences() override;
    std::vector<THostNode**> OwnReferenceSlots() override { return {&m_styleClass}; }

private:
    THostNode* m_styleClass = nullptr;
    std::string m_onTakeAction = "TakeAction";
    std::string m_onGenResponse = "GenResponse";
    std::string m_onProcessRequest = "ProcessRequest";
    std::string m_part;
    Guid m_storedReference;
};

#undef ORV_HOST_NODE_CLASS
#undef ORV_HOST_NODE_DATA

}  // namespace orv
