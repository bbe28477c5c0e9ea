#include "appmodel/ModelDump.h"

#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvExceptions.h"

namespace orv {

namespace modeldump {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Ref(const THostNode* target) { return target ? Quoted(target->Desc()) : std::string("-"); }

void DumpNode(THostNode& node, bool fields, int level, std::string& out) {
    const std::string indent(static_cast<std::size_t>(level) * 2, ' ');
    out += indent + node.ClassInfo().name + " " + Quoted(node.Desc());
    if (auto* app = dynamic_cast<THostApp*>(&node)) out += " InitialScreen=" + Ref(app->InitialScreen());
    if (auto* screen = dynamic_cast<THostScreen*>(&node)) out += " CursorPos=" + std::to_string(screen->CursorPos());
    if (auto* link = dynamic_cast<THostScreenLink*>(&node)) {
        out += " TargetScreen=" + Ref(link->TargetScreen());
        out += " AidKey=" + std::string(AidKeyName(link->AidKey()));
        out += " ActionFieldData=" + Quoted(link->ActionFieldData());
        out += " AsyncTime=" + std::to_string(link->AsyncTime());
    }
    out += "\n";
    if (auto* screen = dynamic_cast<THostScreen*>(&node); screen && fields) {
        // In private mode the fields come on demand; a file that cannot give them is shown, not fatal.
        if (screen->LoadMode() == 2) {
            try {
                screen->GetFields();
            } catch (const ECDStorageError& e) {
                out += indent + "  fields not loaded: " + e.what() + "\n";
            }
        }
        for (THostNode* child : node.Children())
            if (auto* f = dynamic_cast<THostScreenField*>(child))
                out += indent + "  " + f->ClassInfo().name + " " + Quoted(f->Desc()) + " Row=" + std::to_string(f->Row()) +
                       " Col=" + std::to_string(f->Col()) + " Len=" + std::to_string(f->Len()) +
                       " Attr=" + std::to_string(FieldAttrToInt(f->Attr())) + " Data=" + Quoted(f->Data()) + "\n";
    }
    for (THostNode* child : node.Children())
        if (!child->IsKind(THostScreenField::Class())) DumpNode(*child, fields, level + 1, out);
}

}  // namespace modeldump

std::string_view AidKeyName(TAidKey key) {
    const auto number = AttentionKeyOf(key);
    return number ? AttentionKeyName(*number, KeyReader::Recorded) : std::string_view("NONE");
}

std::string DumpModel(THostNode& root, bool fields) {
    std::string out;
    modeldump::DumpNode(root, fields, 0, out);
    return out;
}

}  // namespace orv
