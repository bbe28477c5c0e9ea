#pragma once
// Hand-built data blocks of every format generation, a model with every class, and a dump of
// every stored property, for the model's persistence tests.
#include "appmodel/HostNode.h"
#include "appmodel/NodeRegistry.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orv::modelfixtures {

inline void WriteGuid(FilerWriter& w, const Guid& g) {
    std::uint8_t b[16];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(g.data1 >> (8 * i));
    b[4] = static_cast<std::uint8_t>(g.data2);
    b[5] = static_cast<std::uint8_t>(g.data2 >> 8);
    b[6] = static_cast<std::uint8_t>(g.data3);
    b[7] = static_cast<std::uint8_t>(g.data3 >> 8);
    for (int i = 0; i < 8; ++i) b[8 + i] = g.data4[static_cast<std::size_t>(i)];
    w.WriteRaw(b);
}

struct Common {
    int version;
    int id;
    Guid guid;
    std::string desc;
    int styleId = 0;
    Guid styleGuid{};
};

// The common part as each generation has it.
inline void WriteCommon(FilerWriter& w, const Common& c) {
    const int g = c.version >> 8;
    w.WriteInteger(c.version);
    w.WriteInteger(c.id);
    if (g >= 4) WriteGuid(w, c.guid);
    w.WriteString("");
    w.WriteString(c.desc);
    if (g >= 1) {
        w.WriteInteger(c.styleId);
        if (g >= 5 && c.styleId > 0) WriteGuid(w, c.styleGuid);
    }
    if (g == 2) w.WriteBoolean(true);
    if (g >= 3) w.WriteInteger(0);
    if (g >= 6) w.WriteInteger(0);
}

inline std::vector<std::uint8_t> CommonBlock(const Common& c) {
    FilerWriter w(FilerStringMode::Bytes);
    WriteCommon(w, c);
    return w.Take();
}

inline void WriteReference(FilerWriter& w, int generation, int id, const Guid& guid) {
    w.WriteInteger(id);
    if (generation >= 5 && id > 0) WriteGuid(w, guid);
}

inline std::vector<std::uint8_t> ScreenBlock(int generation, int id, const Guid& guid, const std::string& desc) {
    FilerWriter w(FilerStringMode::Bytes);
    WriteCommon(w, {generation << 8 | 4, id, guid, desc});
    w.WriteInteger(81);
    for (int i = 0; i < 5; ++i) w.WriteString(std::string(1, static_cast<char>('a' + i)));
    return w.Take();
}

inline std::vector<std::uint8_t> LinkBlock(int generation, int version, int id, const std::string& desc, int targetId,
                                           const Guid& target, int aid) {
    FilerWriter w(FilerStringMode::Bytes);
    WriteCommon(w, {generation << 8 | version, id, Guid::Create(), desc});
    WriteReference(w, generation, targetId, target);
    WriteReference(w, generation, 0, {});
    w.WriteString("");
    w.WriteString("data");
    w.WriteInteger(aid);
    if (version > 1) w.WriteInteger(5);
    if (version > 3) w.WriteInteger(0);
    return w.Take();
}

inline std::vector<std::uint8_t> AppBlock(int generation, int versionWord, int initialId, const Guid& initial) {
    FilerWriter w(FilerStringMode::Bytes);
    WriteCommon(w, {versionWord, 1, Guid::Create(), "App"});
    w.WriteString("first");
    if (generation < 7) {
        w.WriteString("old1");
        w.WriteString("old2");
    }
    w.WriteString("default");
    if (generation >= 2) w.WriteString("second");
    if (generation >= 4) WriteReference(w, generation, initialId, initial);
    w.WriteString("code");
    return w.Take();
}

struct FieldCase {
    int version;
    THTMLType html;
    std::string match;
};

// Each version read gives Row 3, Col 12, Len 8, Eab 'e', Data "Data", test type tfRequired with
// flags 9 (row and data); the HTML type and the match value differ.
inline std::vector<FieldCase> FieldCases() {
    return {{2, THTMLType::htVariable, "Data"},
            {4, THTMLType::htOutput, "Data"},
            {5, THTMLType::htVariable, "Data"},
            {6, THTMLType::htDefault, "Match"}};
}

inline std::vector<std::uint8_t> FieldBlock(int version) {
    FilerWriter w(FilerStringMode::Bytes);
    WriteCommon(w, {0x700 | version, 77, Guid::Create(), "Field"});
    w.WriteInteger(3);
    w.WriteInteger(12);
    w.WriteInteger(8);
    w.WriteInteger(FieldAttrToInt({TORVAttrTypes::attProtected}));
    w.WriteString("e");
    if (version >= 5)
        w.WriteInteger(version == 5 ? 1 : 0);
    else
        w.WriteBoolean(true);
    w.WriteString("Data");
    if (version < 3) {
        WriteReference(w, 7, 4, Guid::Create());
        w.WriteInteger(0);
        if (version == 2) WriteReference(w, 7, 0, {});
    }
    w.WriteInteger(1);
    w.WriteInteger(9);
    if (version == 4) w.WriteBoolean(true);
    if (version >= 6) w.WriteString("Match");
    return w.Take();
}

// Where the Row of a FieldBlock lies (its tag-2 value byte).
inline std::size_t FieldRowOffset(const std::vector<std::uint8_t>& block) {
    (void)block;
    return CommonBlock({0x706, 77, {}, "Field"}).size() + 1;
}

inline std::vector<std::uint8_t> StyleBlock(int version, int classId, const Guid& classGuid) {
    FilerWriter w(FilerStringMode::Bytes);
    WriteCommon(w, {0x700 | version, 50 + version, Guid::Create(), "Style"});
    WriteReference(w, 7, classId, classGuid);
    w.WriteInteger(0);
    w.WriteString("Take");
    w.WriteString("Gen");
    w.WriteString("Process");
    if (version == 2 || version == 3) {
        w.WriteBoolean(true);
        w.WriteString("old");
        for (int i = 0; i < 4; ++i) w.WriteInteger(i);
        if (version == 3) w.WriteInteger(9);
    }
    if (version > 4) w.WriteString("part");
    return w.Take();
}

// A node stream of a root with a chain of depth groups below it.
inline std::vector<std::uint8_t> NestedGroups(int depth) {
    FilerWriter w(FilerStringMode::Bytes);
    w.WriteInteger(1);
    w.WriteRaw(AppBlock(7, 0x708, 0, {}));
    for (int i = 0; i < depth; ++i) {
        w.WriteInteger(1);
        w.WriteString("THostGroup");
        w.WriteInteger(1);
        w.WriteRaw(CommonBlock({0x701, i + 2, Guid::Create(), "G" + std::to_string(i)}));
    }
    w.WriteInteger(0);
    for (int i = 0; i < depth; ++i) {
        w.WriteBoolean(false);
        w.WriteInteger(0);
    }
    return w.Take();
}

// Styles come with plug-ins: the built-in registry has none.
inline void RegisterStyleClasses() {
    RegisterNodeClass(THostStyleClass::Class(), "Plug-in Class", {&THostApp::Class()});
    RegisterNodeClass(THostStyle::Class(), "Plug-in", {&THostApp::Class()});
}

template <class T>
T* AddNode(THostNode* parent, const std::string& desc) {
    auto* node = new T(parent);
    node->SetParentComponent(parent);
    node->SetDesc(desc);
    return node;
}

// A model with every class, every stored property away from its default.
inline void BuildEveryClass(THostApp& app) {
    app.SetText1("t1");
    app.SetText2("t2");
    app.SetDefaultReference("ref");
    app.SetCode("code\xE9");
    auto* styleClass = AddNode<THostStyleClass>(&app, "Grid");
    auto* style = AddNode<THostStyle>(&app, "Style");
    style->SetStyleClass(styleClass);
    style->SetOnTakeAction("take");
    style->SetOnGenResponse("gen");
    style->SetOnProcessRequest("proc");
    style->SetPart("part");
    style->SetStoredReference(Guid::Create());
    auto* group = AddNode<THostGroup>(&app, "Group");
    auto* screen = AddNode<THostScreen>(group, "Menu");
    screen->SetCursorPos(170);
    for (int i = 0; i < 5; ++i) screen->SetHeaderByte(i, static_cast<std::uint8_t>(10 + i));
    screen->SetStyle(style);
    auto* field = AddNode<THostScreenField>(screen, "Choice");
    field->SetRow(3);
    field->SetCol(9);
    field->SetLen(2);
    field->SetAttr({TORVAttrTypes::attUnProtected, TORVAttrTypes::attNumeric});
    field->SetEab('x');
    field->SetData("01");
    field->SetHTMLType(THTMLType::htOutput);
    field->StoreTest(THostTestFieldType::tfNotRequired, {HostTestFlag::tfData, HostTestFlag::tfType});
    field->SetMatchValue("0?");
    auto* plain = AddNode<THostScreenField>(screen, "R5C1");
    plain->SetRow(5);
    app.SetInitialScreen(screen);
    auto* other = AddNode<THostScreen>(&app, "Other");
    auto* rule = AddNode<THostRule>(&app, "Rule");
    rule->Area() = {1, 2, 3, 4};
    rule->SetRuleType(THostRuleType::hrExclude);
    rule->SetPattern("MENU");
    rule->SetIdentifyContext(true);
    rule->SetPriority(7);
    rule->Origin() = {5, 6};
    auto* id = AddNode<THostScreenId>(rule, "Id");
    id->SetRow(2);
    id->SetCol(3);
    id->SetLen(4);
    AddNode<THostHTMLModel>(&app, "Model")->SetHtmlFile("m.html");
    auto* part = AddNode<THostHTMLPart>(&app, "Part");
    part->SetPathInfo("/p");
    part->SetHtmlFile("p.html");
    auto* method = AddNode<TWebMethod>(&app, "Method");
    method->SetPathInfo("/m");
    method->SetReference("mref");
    method->SetTargetPathInfo("/t");
    auto* event = AddNode<TWebEvent>(&app, "Event");
    event->SetReference("eref");
    event->SetEvent(TOrvBrokerEvent::beAttachData);
    auto* script = AddNode<THostScript>(&app, "Script");
    script->SetScript("begin end");
    script->SetLanguage(TScriptType::alBasic);
    script->SetEvent(TScriptEvent::seHandleRequest);
    auto* link = AddNode<THostScreenLink>(screen, "Next");
    link->SetTargetScreen(other);
    link->SetActionField(field);
    link->SetActionFieldData("x");
    link->SetAidKey(TAidKey::PF08);
    link->SetCursorPos(99);
    link->SetAsyncTime(250);
    auto* hot = AddNode<THostHotSpot>(other, "Hot");
    hot->SetTargetScreen(screen);
    hot->Area() = {4, 3, 2, 1};
    hot->SetPattern("F3");
    auto* navigator = AddNode<THostNavigator>(&app, "Nav");
    auto* navigator2 = AddNode<THostNavigator>(&app, "Nav2");
    navigator->SetNextNavigator(navigator2);
    navigator->SetEndScreen(other);
    navigator->SetScreenLink(link);
    navigator->SetMaxPages(12);
    navigator->SetStored1(-3);
    navigator->SetStored2(70000);
    navigator->SetScreenLinks("Next;More");
}

inline std::string RefText(const THostNode* n) { return n ? "\"" + n->Desc() + "\"" : "-"; }

// Every stored property, children sorted by Desc (the file order differs from the tree's).
inline void FullDumpNode(THostNode& node, int level, std::string& out) {
    std::string line(static_cast<std::size_t>(level) * 2, ' ');
    line += std::string(node.ClassInfo().name) + " \"" + node.Desc() + "\" style=" + RefText(node.Style());
    if (auto* a = dynamic_cast<THostApp*>(&node))
        line += " " + a->Text1() + "," + a->Text2() + "," + a->DefaultReference() + "," + a->Code() + " init=" +
                RefText(a->InitialScreen());
    if (auto* s = dynamic_cast<THostScreen*>(&node)) {
        line += " cursor=" + std::to_string(s->CursorPos()) + " header=";
        for (int i = 0; i < 5; ++i) line += std::to_string(s->HeaderByte(i)) + ",";
    }
    if (auto* f = dynamic_cast<THostScreenField*>(&node))
        line += " " + std::to_string(f->Row()) + "," + std::to_string(f->Col()) + "," + std::to_string(f->Len()) +
                " attr=" + std::to_string(FieldAttrToInt(f->Attr())) + " eab=" + std::to_string(f->Eab()) + " data=" +
                f->Data() + " html=" + std::to_string(static_cast<int>(f->HTMLType())) + " test=" +
                std::to_string(static_cast<int>(f->TestFieldType())) + "/" + std::to_string(TestFlagsToInt(f->TestFlags())) +
                " match=" + f->MatchValue();
    if (auto* r = dynamic_cast<THostRule*>(&node))
        line += " area=" + std::to_string(r->Area().StartRow) + std::to_string(r->Area().StartCol) +
                std::to_string(r->Area().EndRow) + std::to_string(r->Area().EndCol) +
                " type=" + std::to_string(static_cast<int>(r->RuleType())) + " pattern=" + r->Pattern() +
                " ctx=" + std::to_string(r->IdentifyContext()) + " prio=" + std::to_string(r->Priority()) +
                " origin=" + std::to_string(r->Origin().StartRow) + std::to_string(r->Origin().StartCol);
    if (auto* d = dynamic_cast<THostDictData*>(&node))
        line += " " + std::to_string(d->Row()) + "," + std::to_string(d->Col()) + "," + std::to_string(d->Len());
    if (auto* m = dynamic_cast<THostHTMLModel*>(&node)) line += " html=" + m->HtmlFile();
    if (auto* p = dynamic_cast<THostPart*>(&node)) line += " path=" + p->PathInfo();
    if (auto* p = dynamic_cast<THostHTMLPart*>(&node)) line += " html=" + p->HtmlFile();
    if (auto* m = dynamic_cast<TWebMethod*>(&node)) line += " " + m->Reference() + "," + m->TargetPathInfo();
    if (auto* e = dynamic_cast<TWebEvent*>(&node))
        line += " " + e->Reference() + "," + std::to_string(static_cast<int>(e->Event()));
    if (auto* s = dynamic_cast<THostScript*>(&node))
        line += " " + s->Script() + "," + std::to_string(static_cast<int>(s->Language())) + "," +
                std::to_string(static_cast<int>(s->Event()));
    if (auto* l = dynamic_cast<THostScreenLink*>(&node))
        line += " target=" + RefText(l->TargetScreen()) + " field=" + RefText(l->ActionField()) + " data=" +
                l->ActionFieldData() + " aid=" + std::to_string(static_cast<int>(l->AidKey())) + " cursor=" +
                std::to_string(l->CursorPos()) + " async=" + std::to_string(l->AsyncTime());
    if (auto* h = dynamic_cast<THostHotSpot*>(&node))
        line += " area=" + std::to_string(h->Area().StartRow) + std::to_string(h->Area().StartCol) +
                std::to_string(h->Area().EndRow) + std::to_string(h->Area().EndCol) + " pattern=" + h->Pattern();
    if (auto* n = dynamic_cast<THostNavigator*>(&node))
        line += " next=" + RefText(n->NextNavigator()) + " end=" + RefText(n->EndScreen()) + " link=" +
                RefText(n->ScreenLink()) + " max=" + std::to_string(n->MaxPages()) + " stored=" +
                std::to_string(n->Stored1()) + "," + std::to_string(n->Stored2()) + " links=" + n->ScreenLinks();
    if (auto* s = dynamic_cast<THostStyle*>(&node))
        line += " class=" + RefText(s->StyleClass()) + " " + s->OnTakeAction() + "," + s->OnGenResponse() + "," +
                s->OnProcessRequest() + "," + s->Part() + " stored=" + s->StoredReference().ToString();
    out += line + " guid=" + node.GetGuid().ToString() + "\n";
    std::vector<THostNode*> children = node.Children();
    std::stable_sort(children.begin(), children.end(),
                     [](const THostNode* a, const THostNode* b) { return a->Desc() < b->Desc(); });
    for (THostNode* child : children) FullDumpNode(*child, level + 1, out);
}

inline std::string FullDump(THostNode& root) {
    std::string out;
    FullDumpNode(root, 0, out);
    return out;
}

}  // namespace orv::modelfixtures
