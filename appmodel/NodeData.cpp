// Data blocks, node streams and "BGuid" of the host-application model's nodes.
#include "appmodel/HostNode.h"
#include "appmodel/NodeRegistry.h"

#include "platform/Format.h"

#include <algorithm>
#include <cctype>

namespace orv {

namespace nodedata {

// The class version written for the classes that have moved past their first layout.
int WrittenVersionOf(const NodeClass& cls) {
    struct Row {
        const NodeClass* cls;
        int version;
    };
    static const Row rows[] = {
        {&THostApp::Class(), 8},        {&THostRule::Class(), 4},       {&THostScreen::Class(), 4},
        {&THostScreenField::Class(), 6}, {&THostScreenLink::Class(), 4}, {&THostHotSpot::Class(), 4},
        {&THostNavigator::Class(), 2},   {&THostScript::Class(), 2},     {&THostStyle::Class(), 5},
    };
    for (const Row& row : rows)
        if (row.cls == &cls) return row.version;
    return -1;
}

constexpr int kGeneration = 7;

void WriteGuid(FilerWriter& w, const Guid& g) {
    std::uint8_t bytes[16];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(g.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<std::uint8_t>(g.data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<std::uint8_t>(g.data3 >> (8 * i));
    std::copy(g.data4.begin(), g.data4.end(), bytes + 8);
    w.WriteRaw(bytes);
}

Guid GuidFromBytes(std::span<const std::uint8_t> b) {
    Guid g;
    g.data1 = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
              static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    g.data2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    g.data3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    std::copy(b.begin() + 8, b.begin() + 16, g.data4.begin());
    return g;
}

Guid ReadGuid(FilerReader& r) {
    const auto bytes = r.ReadRaw(16);
    return GuidFromBytes(bytes);
}

// A Char: a String of at most one character (an empty one reads as 0).
std::uint8_t ReadChar(FilerReader& r) {
    const std::string text = r.ReadString();
    if (text.size() > 1) throw EReadError(kInvalidPropertyValue);
    return text.empty() ? 0 : static_cast<std::uint8_t>(text[0]);
}

void WriteChar(FilerWriter& w, std::uint8_t c) { w.WriteString(std::string(1, static_cast<char>(c))); }

int ReadRanged(FilerReader& r, int low, int high) {
    const std::int32_t value = r.ReadInteger();
    if (value < low || value > high) throw EReadError(kInvalidPropertyValue);
    return value;
}

std::uint8_t ReadByte(FilerReader& r) { return static_cast<std::uint8_t>(ReadRanged(r, 0, 255)); }

void EnsureGuid(THostNode& node) {
    if (node.GetGuid().IsNull()) node.SetGuid(Guid::Create());
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string CellName(int row, int col) { return "R" + std::to_string(row) + "C" + std::to_string(col); }

}  // namespace nodedata

// Reads node streams with a depth count and a stop flag that an unregistered class sets.
struct NodeStreamReader {
    FilerReader& reader;
    bool stopped = false;

    void Read(THostNode& node, int depth) {
        if (depth > THostNode::kMaxNodeDepth) throw EReadError("Node stream nested too deeply");
        const TNodeRegistry* registry = NodeRegistry();
        struct Flag {
            THostNode& n;
            explicit Flag(THostNode& node) : n(node) { n.SetReading(true); }
            ~Flag() {
                n.SetReading(false);
                n.SetCurrentBlock(0);
            }
        } flag(node);
        const std::int32_t blocks = reader.ReadInteger();
        // Every block takes at least one byte.
        if (blocks < 0 || static_cast<std::size_t>(blocks) > Remaining()) throw EReadError(kInvalidPropertyValue);
        for (int i = 0; i < blocks; ++i) {
            node.SetCurrentBlock(i);
            node.ReadData(reader);
        }
        node.SetCurrentBlock(0);
        const std::int32_t children = reader.ReadInteger();
        if (children < 0 || static_cast<std::size_t>(children) > Remaining()) throw EReadError(kInvalidPropertyValue);
        for (int i = 0; i < children && !stopped; ++i) {
            const std::string name = reader.ReadString();
            const NodeClass* cls = registry ? registry->FindClass(name) : nullptr;
            // A model root below a node would free that node's first child: read as unknown.
            if (!cls || cls->InheritsFrom(THostApp::Class())) {
                stopped = true;
                return;
            }
            THostNode* child = cls->create(&node);
            child->SetParentComponent(&node);
            child->SetModelRoot(node.ModelRoot());
            child->SetAdmin(node.Admin());
            Read(*child, depth + 1);
            if (stopped) return;
            if (reader.ReadBoolean()) {
                std::string handler = reader.ReadString();
                auto* handlers = node.Admin() ? dynamic_cast<INodeHandlers*>(node.Admin()->Owner()) : nullptr;
                if (handlers)
                    if (auto fn = handlers->FindHandler(handler)) {
                        child->OnSelect = std::move(fn);
                        child->OnSelectName = std::move(handler);
                    }
            }
        }
    }

    std::size_t Remaining() const { return reader.Remaining(); }
};

// ---- common part, references ----

int THostNode::WrittenClassVersion() const {
    const int version = nodedata::WrittenVersionOf(ClassInfo());
    return version >= 0 ? version : (m_version & 0xFF);
}

void THostNode::WriteReference(FilerWriter& w, THostNode* target) {
    if (!target) {
        w.WriteInteger(0);
        return;
    }
    nodedata::EnsureGuid(*target);
    w.WriteInteger(static_cast<std::int32_t>(target->Id() ? target->Id() : 1));
    nodedata::WriteGuid(w, target->GetGuid());
}

void THostNode::ReadReference(FilerReader& r, THostNode** slot, const NodeClass& kind, bool bind) {
    const std::int32_t id = r.ReadInteger();
    if (id <= 0) return;
    const int generation = Generation();
    if (generation >= 5) {
        const Guid guid = nodedata::ReadGuid(r);
        if (!bind || !slot) return;
        if (*slot) SetReference(*slot, nullptr);
        if (m_root) m_root->PendingFixups().push_back({this, guid, slot});
        return;
    }
    if (!bind || !slot) return;
    if (*slot) SetReference(*slot, nullptr);
    m_idRefs.push_back({slot, static_cast<std::uint32_t>(id), &kind});
    if (m_root) {
        auto& pending = m_root->PendingNodes();
        if (pending.empty() || pending.back() != this) pending.push_back(this);
    }
}

void THostNode::WriteData(FilerWriter& w) {
    if (m_currentBlock != 0) return;
    nodedata::EnsureGuid(*this);
    m_version = static_cast<std::uint16_t>((nodedata::kGeneration << 8) | WrittenClassVersion());
    w.WriteInteger(m_version);
    w.WriteInteger(static_cast<std::int32_t>(m_id));
    nodedata::WriteGuid(w, m_guid);
    w.WriteString("");
    w.WriteString(m_desc);
    WriteReference(w, m_style);
    w.WriteInteger(0);
    w.WriteInteger(static_cast<std::int32_t>(m_referrers.size()));
}

void THostNode::ReadData(FilerReader& r) {
    if (m_currentBlock != 0) return;
    m_version = static_cast<std::uint16_t>(r.ReadInteger() & 0xFFFF);
    m_idRefs.clear();
    const int generation = Generation();
    m_id = static_cast<std::uint32_t>(r.ReadInteger());
    Guid guid;
    if (generation >= 4) guid = nodedata::ReadGuid(r);
    r.ReadString();
    m_desc = r.ReadString();
    if (generation >= 1) ReadReference(r, &m_style, THostStyle::Class());
    if (generation == 2) r.ReadBoolean();
    if (generation >= 3) {
        const std::int32_t second = r.ReadInteger();
        if (second > 0 && generation < 5 && m_root) {
            auto& pending = m_root->PendingNodes();
            if (pending.empty() || pending.back() != this) pending.push_back(this);
        }
    }
    if (generation >= 6) r.ReadInteger();
    if (generation < 6 && m_root) m_root->LegacyCandidates().push_back(this);
    SetGuid(guid.data1 != 0 ? guid : Guid::Create());
}

// ---- node streams ----

void THostNode::WriteNode(FilerWriter& w) {
    struct Flag {
        THostNode& n;
        explicit Flag(THostNode& node) : n(node) { n.SetWriting(true); }
        ~Flag() {
            n.SetWriting(false);
            n.SetCurrentBlock(0);
        }
    } flag(*this);
    w.WriteInteger(m_blockCount);
    for (int i = 0; i < m_blockCount; ++i) {
        m_currentBlock = i;
        WriteData(w);
    }
    m_currentBlock = 0;
    std::vector<THostNode*> children;
    for (THostNode* child : m_children)
        if (!child->IsKind(THostScreenField::Class())) children.push_back(child);
    w.WriteInteger(static_cast<std::int32_t>(children.size()));
    for (THostNode* child : children) {
        w.WriteString(child->ClassInfo().name);
        child->WriteNode(w);
        w.WriteBoolean(static_cast<bool>(child->OnSelect));
        if (child->OnSelect) w.WriteString(child->OnSelectName);
    }
}

void THostNode::ReadNode(FilerReader& r) {
    NodeStreamReader reader{r};
    reader.Read(*this, 0);
}

void THostNode::SaveToStream(MemoryStream& stream) {
    FilerWriter w(FilerStringMode::Bytes);
    WriteNode(w);
    stream.Write(w.Bytes());
}

void THostNode::LoadFromStream(MemoryStream& stream) {
    const auto rest = stream.Rest();
    FilerReader r(rest);
    struct Advance {
        MemoryStream& s;
        FilerReader& reader;
        ~Advance() { s.SetPosition(s.Position() + reader.Position()); }
    } advance{stream, r};
    ReadNode(r);
}

// ---- "BGuid" ----

std::vector<std::uint8_t> THostNode::WriteGuids() {
    FilerWriter w(FilerStringMode::Bytes);
    for (THostNode** slot : OwnReferenceSlots()) nodedata::WriteGuid(w, *slot ? (*slot)->GetGuid() : Guid{});
    nodedata::WriteGuid(w, m_guid);
    nodedata::WriteGuid(w, m_style ? m_style->GetGuid() : Guid{});
    return w.Take();
}

void THostNode::ReadGuids(std::span<const std::uint8_t> bytes) {
    std::vector<THostNode**> slots = OwnReferenceSlots();
    if (bytes.size() != 16 * (slots.size() + 2)) throw EReadError(kInvalidPropertyValue);
    auto guidAt = [&](std::size_t i) { return nodedata::GuidFromBytes(bytes.subspan(16 * i, 16)); };
    slots.push_back(&m_style);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Guid g = guidAt(i < slots.size() - 1 ? i : i + 1);
        if (g.IsNull() || !m_root) continue;
        m_root->PendingFixups().push_back({this, g, slots[i]});
    }
    SetGuid(guidAt(slots.size() - 1));
}

// ---- the classes' fields ----

void THostApp::WriteData(FilerWriter& w) {
    THostNode::WriteData(w);
    if (CurrentBlock() != 0) return;
    w.WriteString(m_text1);
    w.WriteString(m_defaultReference);
    w.WriteString(m_text2);
    WriteReference(w, m_initialScreen);
    w.WriteString(m_code);
}

void THostApp::ReadData(FilerReader& r) {
    THostNode::ReadData(r);
    if (CurrentBlock() != 0) return;
    const int g = Generation();
    m_text1 = r.ReadString();
    if (g < 7) {
        r.ReadString();
        r.ReadString();
    }
    m_defaultReference = r.ReadString();
    if (g >= 2) m_text2 = r.ReadString();
    // A generation-4 id names no node that can still be found: it is read and left unbound.
    if (g >= 4) ReadReference(r, &m_initialScreen, THostScreenBase::Class(), g >= 5);
    if (!r.AtEnd()) {
        const FilerTag tag = r.NextTag();
        if (tag == FilerTag::String || tag == FilerTag::LString) m_code = r.ReadString();
    }
}

void THostRule::WriteData(FilerWriter& w) {
    THostNode::WriteData(w);
    if (CurrentBlock() != 0) return;
    w.WriteInteger(m_area->StartRow);
    w.WriteInteger(m_area->EndRow);
    w.WriteInteger(m_area->StartCol);
    w.WriteInteger(m_area->EndCol);
    w.WriteInteger(static_cast<std::int32_t>(m_ruleType));
    w.WriteString(m_pattern);
    w.WriteBoolean(m_identifyContext);
    w.WriteInteger(m_priority);
    w.WriteInteger(m_origin->StartRow);
    w.WriteInteger(m_origin->StartCol);
}

void THostRule::ReadData(FilerReader& r) {
    THostNode::ReadData(r);
    if (CurrentBlock() != 0) return;
    const int c = ClassVersion();
    m_area->StartRow = nodedata::ReadByte(r);
    m_area->EndRow = nodedata::ReadByte(r);
    m_area->StartCol = nodedata::ReadByte(r);
    m_area->EndCol = nodedata::ReadByte(r);
    m_ruleType = static_cast<THostRuleType>(nodedata::ReadRanged(r, 0, 1));
    m_pattern = r.ReadString();
    if (c > 1) m_identifyContext = r.ReadBoolean();
    if (c > 2) m_priority = r.ReadInteger();
    if (c > 3) {
        m_origin->StartRow = nodedata::ReadByte(r);
        m_origin->StartCol = nodedata::ReadByte(r);
    }
}

void THostDictData::WriteData(FilerWriter& w) {
    THostNode::WriteData(w);
    if (CurrentBlock() != 0) return;
    w.WriteInteger(m_col);
    w.WriteInteger(m_row);
    w.WriteInteger(m_len);
}

void THostDictData::ReadData(FilerReader& r) {
    THostNode::ReadData(r);
    if (CurrentBlock() != 0) return;
    m_col = nodedata::ReadByte(r);
    m_row = nodedata::ReadByte(r);
    m_len = nodedata::ReadByte(r);
}

void THostScreen::WriteData(FilerWriter& w) {
    const int block = CurrentBlock();
    if (block == 0) {
        THostNode::WriteData(w);
        w.WriteInteger(m_cursorPos);
        for (std::uint8_t b : m_header) nodedata::WriteChar(w, b);
        return;
    }
    // A node stream carries every field in block 1 and nothing for blocks 2 and 3.
    if (block > 1 && Writing()) return;
    w.WriteListBegin();
    for (THostNode* child : Children()) {
        auto* field = dynamic_cast<THostScreenField*>(child);
        if (!field) continue;
        if (block == 2 && (field->TestFieldType() == THostTestFieldType::tfNone || field->TestFlags().Empty()))
            continue;
        if (block == 3 && nodedata::SameText(field->Desc(), nodedata::CellName(field->Row(), field->Col())) &&
            !field->Style())
            continue;
        const int fieldBlock = field->CurrentBlock();
        field->SetCurrentBlock(0);
        field->WriteData(w);
        field->SetCurrentBlock(fieldBlock);
    }
    w.WriteListEnd();
}

void THostScreen::ReadData(FilerReader& r) {
    const int block = CurrentBlock();
    if (block == 0) {
        THostNode::ReadData(r);
        const int c = ClassVersion();
        if (c > 1) SetCursorPos(r.ReadInteger());
        if (c >= 3)
            for (std::uint8_t& b : m_header) b = nodedata::ReadChar(r);
        return;
    }
    // Block 1 in a node stream, in design mode or when the fields are loaded on demand; blocks
    // 2 and 3 serve the shared mode only, which nothing reaches.
    if (block != 1 || !(Reading() || LoadMode() == 0 || (LoadMode() == 2 && m_lazyLoad))) return;
    r.ReadListBegin();
    while (!r.EndOfList()) {
        auto* field = new THostScreenField(this);
        field->SetParentComponent(this);
        field->SetModelRoot(ModelRoot());
        field->SetAdmin(Admin());
        try {
            field->ReadData(r);
        } catch (const std::exception&) {
            // The list stops at its first bad entry; the fields before it stay.
            delete field;
            return;
        }
    }
    r.ReadListEnd();
    m_fieldsLoaded = true;
}

void THostScreenField::WriteData(FilerWriter& w) {
    THostNode::WriteData(w);
    if (CurrentBlock() != 0) return;
    w.WriteInteger(m_row);
    w.WriteInteger(m_col);
    w.WriteInteger(m_len);
    w.WriteInteger(FieldAttrToInt(m_attr));
    nodedata::WriteChar(w, static_cast<std::uint8_t>(m_eab));
    w.WriteInteger(static_cast<std::int32_t>(m_htmlType));
    w.WriteString(m_data);
    w.WriteInteger(static_cast<std::int32_t>(m_testFieldType));
    w.WriteInteger(TestFlagsToInt(m_testFlags));
    w.WriteString(m_matchValue);
}

void THostScreenField::ReadData(FilerReader& r) {
    THostNode::ReadData(r);
    if (CurrentBlock() != 0) return;
    const int c = ClassVersion();
    SetRow(r.ReadInteger());
    SetCol(r.ReadInteger());
    SetLen(r.ReadInteger());
    SetAttr(IntToFieldAttr(r.ReadInteger() & 0x7FFFFFFF));
    m_eab = static_cast<char>(nodedata::ReadChar(r));
    if (c >= 5) {
        m_htmlType = static_cast<THTMLType>(nodedata::ReadRanged(r, 0, 2));
    } else if (r.ReadBoolean() && m_attr.Contains(TORVAttrTypes::attProtected)) {
        m_htmlType = THTMLType::htVariable;
    }
    m_data = r.ReadString();
    if (c < 3) {
        ReadReference(r, nullptr, THostNode::Class(), false);
        r.ReadInteger();
        if (c == 2) ReadReference(r, nullptr, THostNode::Class(), false);
    }
    const auto type = static_cast<THostTestFieldType>(nodedata::ReadRanged(r, 0, 2));
    StoreTest(type, IntToTestFlags(r.ReadInteger() & 0x1F));
    if (c == 4 && r.ReadBoolean()) m_htmlType = THTMLType::htOutput;
    m_matchValue = c >= 6 ? r.ReadString() : m_data;
}

void THostHTMLModel::WriteData(FilerWriter& w) {
    THostNode::WriteData(w);
    if (CurrentBlock() == 0) w.WriteString(m_htmlFile);
}

void THostHTMLModel::ReadData(FilerReader& r) {
    THostNode::ReadData(r);
    if (CurrentBlock() == 0) m_htmlFile = r.ReadString();
}

void THostPart::WriteData(FilerWriter& w) {
    THostNode::WriteData(w);
    if (CurrentBlock() == 0) w.WriteString(m_pathInfo);
}

void THostPart::ReadData(FilerReader& r) {
    THostNode::ReadData(r);
    if (CurrentBlock() == 0) m_pathInfo = r.ReadString();
}

void THostHTMLPart::WriteData(FilerWriter& w) {
    THostPart::WriteData(w);
    if (CurrentBlock() == 0) w.WriteString(m_htmlFile);
}

void THostHTMLPart::ReadData(FilerReader& r) {
    THostPart::ReadData(r);
    if (CurrentBlock() == 0) m_htmlFile = r.ReadString();
}

void TWebMethod::WriteData(FilerWriter& w) {
    THostPart::WriteData(w);
    if (CurrentBlock() != 0) return;
    w.WriteString(m_reference);
    w.WriteString(m_targetPathInfo);
}

void TWebMethod::ReadData(FilerReader& r) {
    THostPart::ReadData(r);
    if (CurrentBlock() != 0) return;
    m_reference = r.ReadString();
    m_targetPathInfo = r.ReadString();
}

void TWebEvent::WriteData(FilerWriter& w) {
    THostPart::WriteData(w);
    if (CurrentBlock() != 0) return;
    w.WriteString(m_reference);
    w.WriteInteger(static_cast<std::int32_t>(m_event));
}

void TWebEvent::ReadData(FilerReader& r) {
    THostPart::ReadData(r);
    if (CurrentBlock() != 0) return;
    m_reference = r.ReadString();
    m_event = static_cast<TOrvBrokerEvent>(nodedata::ReadRanged(r, 0, 3));
}

void THostScript::WriteData(FilerWriter& w) {
    THostPart::WriteData(w);
    if (CurrentBlock() != 0) return;
    w.WriteInteger(static_cast<std::int32_t>(m_event));
    w.WriteString(m_script);
    w.WriteInteger(static_cast<std::int32_t>(m_language));
}

void THostScript::ReadData(FilerReader& r) {
    THostPart::ReadData(r);
    if (CurrentBlock() != 0) return;
    m_event = static_cast<TScriptEvent>(nodedata::ReadRanged(r, 0, 1));
    if (ClassVersion() > 1) {
        m_script = r.ReadString();
        m_language = static_cast<TScriptType>(nodedata::ReadRanged(r, 0, 1));
    }
}

void THostScreenLink::WriteData(FilerWriter& w) {
    THostNode::WriteData(w);
    if (CurrentBlock() != 0) return;
    WriteReference(w, m_targetScreen);
    WriteReference(w, m_actionField);
    const auto* field = dynamic_cast<const THostScreenField*>(m_actionField);
    w.WriteString(field ? nodedata::CellName(field->Row(), field->Col()) : std::string());
    w.WriteString(m_actionFieldData);
    w.WriteInteger(static_cast<std::int32_t>(m_aidKey));
    w.WriteInteger(m_cursorPos);
    w.WriteInteger(m_asyncTime);
}

void THostScreenLink::ReadData(FilerReader& r) {
    THostNode::ReadData(r);
    if (CurrentBlock() != 0) return;
    const int c = ClassVersion();
    ReadReference(r, &m_targetScreen, THostScreenBase::Class());
    ReadReference(r, &m_actionField, THostScreenField::Class());
    m_actionFieldName = r.ReadString();
    m_actionFieldData = r.ReadString();
    int aid = r.ReadInteger();
    // Class versions below 3 lacked a key after PF13.
    if (c < 3 && aid > 13) ++aid;
    if (aid < 0 || aid > static_cast<int>(TAidKey::NONE)) throw EReadError(kInvalidPropertyValue);
    m_aidKey = static_cast<TAidKey>(aid);
    if (c > 1) m_cursorPos = r.ReadInteger();
    if (c > 3) m_asyncTime = r.ReadInteger();
}

void THostHotSpot::WriteData(FilerWriter& w) {
    THostScreenLink::WriteData(w);
    if (CurrentBlock() != 0) return;
    w.WriteInteger(m_area->StartRow);
    w.WriteInteger(m_area->EndRow);
    w.WriteInteger(m_area->StartCol);
    w.WriteInteger(m_area->EndCol);
    w.WriteString(m_pattern);
}

void THostHotSpot::ReadData(FilerReader& r) {
    THostScreenLink::ReadData(r);
    if (CurrentBlock() != 0) return;
    m_area->StartRow = nodedata::ReadByte(r);
    m_area->EndRow = nodedata::ReadByte(r);
    m_area->StartCol = nodedata::ReadByte(r);
    m_area->EndCol = nodedata::ReadByte(r);
    m_pattern = r.ReadString();
}

void THostNavigator::WriteData(FilerWriter& w) {
    THostNode::WriteData(w);
    if (CurrentBlock() != 0) return;
    WriteReference(w, m_next);
    WriteReference(w, m_endScreen);
    WriteReference(w, m_screenLink);
    w.WriteInteger(m_maxPages);
    w.WriteInteger(m_stored1);
    w.WriteInteger(m_stored2);
    w.WriteString(m_screenLinks);
}

void THostNavigator::ReadData(FilerReader& r) {
    THostNode::ReadData(r);
    if (CurrentBlock() != 0) return;
    ReadReference(r, &m_next, THostNavigator::Class());
    ReadReference(r, &m_endScreen, THostScreenBase::Class());
    ReadReference(r, &m_screenLink, THostScreenLink::Class());
    m_maxPages = r.ReadInteger();
    m_stored1 = r.ReadInteger();
    m_stored2 = r.ReadInteger();
    if (ClassVersion() > 1) m_screenLinks = r.ReadString();
}

void THostStyle::WriteData(FilerWriter& w) {
    THostNode::WriteData(w);
    if (CurrentBlock() != 0) return;
    WriteReference(w, m_styleClass);
    if (m_storedReference.IsNull()) {
        w.WriteInteger(0);
    } else {
        w.WriteInteger(1);
        nodedata::WriteGuid(w, m_storedReference);
    }
    w.WriteString(m_onTakeAction);
    w.WriteString(m_onGenResponse);
    w.WriteString(m_onProcessRequest);
    w.WriteString(m_part);
}

void THostStyle::ReadData(FilerReader& r) {
    THostNode::ReadData(r);
    if (CurrentBlock() != 0) return;
    const int g = Generation();
    const int c = ClassVersion();
    ReadReference(r, &m_styleClass, THostStyleClass::Class());
    if (g >= 6) {
        if (r.ReadInteger() > 0) m_storedReference = nodedata::ReadGuid(r);
        m_onTakeAction = r.ReadString();
        m_onGenResponse = r.ReadString();
        m_onProcessRequest = r.ReadString();
    }
    if (c == 2 || c == 3) {
        r.ReadBoolean();
        r.ReadString();
        for (int i = 0; i < 4; ++i) r.ReadInteger();
        if (c == 3) r.ReadInteger();
    }
    if (c > 4) m_part = r.ReadString();
}

}  // namespace orv
