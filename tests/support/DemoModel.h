#pragma once
// The demo application as a host-application model, built from the demo host's recorded screens
// (resources/demo/screens/, and the second customer page in resources/demo/models/): "Sign On",
// "Main Menu", "Customer Records" and "Customer Records 2" with their fields, and the screen
// actions a user takes: ENTER from the sign-on to the menu and from the menu to the customer
// pages, PF8 to the second page and PF7 back (the model ends there: PF8 on the second page and
// PF7 on the first show the same page again), PF3 back, and a timed action that follows the
// menu when the host shows it by itself. Header-only.
#include "appmodel/HostNode.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace orv::demomodel {

inline std::string Attribute(const std::string& tag, const std::string& name) {
    const std::size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

inline std::string Unescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::strlen(from), to);
    return text;
}

// The attributes of a recorded field's "attr" tag, as a live screen gives them to the display:
// protection, intensity, display and the numeric shift.
inline TORVFieldAttribute RecordedAttributes(const std::string& attrTag) {
    using A = TORVAttrTypes;
    TORVFieldAttribute attributes{Attribute(attrTag, "prot") == "y" ? A::attProtected : A::attUnProtected,
                                  Attribute(attrTag, "intense") == "y" ? A::attHigh : A::attNormal};
    if (Attribute(attrTag, "display") == "n")
        attributes = attributes + A::attNonDisplay + A::attInvisible;
    else
        attributes = attributes + A::attDisplay;
    if (Attribute(attrTag, "numeric") == "y") attributes = attributes + A::attNumeric;
    return attributes;
}

// A screen node with one field a recorded field: Row and Col from its name, Len its length,
// its recorded attributes, its text.
inline THostScreen* ScreenFromXml(THostNode& parent, const std::string& desc, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("no screen " + path);
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto* screen = new THostScreen(&parent);
    screen->SetParentComponent(&parent);
    screen->SetDesc(desc);
    const std::size_t cursorAt = xml.find("<cursor_pos>");
    if (cursorAt != std::string::npos) screen->SetCursorPos(std::stoi(xml.substr(cursorAt + 12)) + 1);
    for (std::size_t at = xml.find("<field "); at != std::string::npos; at = xml.find("<field ", at + 1)) {
        const std::size_t end = xml.find("</field>", at);
        const std::string block = xml.substr(at, end - at);
        const std::string name = Attribute(block.substr(0, block.find('>')), "name");
        const std::size_t attrAt = block.find("<attr ");
        const std::string attr = block.substr(attrAt, block.find('>', attrAt) - attrAt);
        const std::size_t valueAt = block.find("<value ");
        const std::size_t valueEnd = block.find('>', valueAt);
        const std::string valueTag = block.substr(valueAt, valueEnd - valueAt);
        std::string text;
        if (block[valueEnd - 1] != '/') text = Unescape(block.substr(valueEnd + 1, block.find("</value>") - valueEnd - 1));
        auto* field = new THostScreenField(screen);
        field->SetParentComponent(screen);
        field->SetRow(std::stoi(name.substr(1, 2)));
        field->SetCol(std::stoi(name.substr(4, 2)));
        field->SetLen(std::max(1, std::min(80, std::stoi(Attribute(valueTag, "maxlen")))));
        field->SetAttr(RecordedAttributes(attr));
        field->SetData(text);
        field->SetDesc("R" + std::to_string(field->Row()) + "C" + std::to_string(field->Col()));
    }
    return screen;
}

inline THostScreenLink* Link(THostScreen& from, const std::string& desc, THostScreen& to, TAidKey aid, int asyncTime = 0) {
    auto* link = new THostScreenLink(&from);
    link->SetParentComponent(&from);
    link->SetDesc(desc);
    link->SetTargetScreen(&to);
    link->SetAidKey(aid);
    link->SetAsyncTime(asyncTime);
    return link;
}

inline void BuildDemoModel(THostApp& app, const std::string& sourceDir) {
    app.SetDesc("Demo");
    const std::string screens = sourceDir + "/resources/demo/screens/";
    THostScreen* signOn = ScreenFromXml(app, "Sign On", screens + "001.xml");
    THostScreen* menu = ScreenFromXml(app, "Main Menu", screens + "002.xml");
    THostScreen* customers = ScreenFromXml(app, "Customer Records", screens + "003.xml");
    // Recorded from the demo host as the others, after PF8 on the first page and on the second;
    // the last ends the list with "Bottom" where the others show "More...".
    THostScreen* nextPage =
        ScreenFromXml(app, "Customer Records 2", sourceDir + "/resources/demo/models/records-page2.xml");
    THostScreen* lastPage =
        ScreenFromXml(app, "Customer Records 3", sourceDir + "/resources/demo/models/records-page3.xml");
    app.SetInitialScreen(signOn);
    Link(*signOn, "Sign on", *menu, TAidKey::ENTER)->SetActionFieldData("JOE");
    Link(*signOn, "Menu shown", *menu, TAidKey::NONE, 3000);
    Link(*menu, "Customer records", *customers, TAidKey::ENTER)->SetActionFieldData("1");
    Link(*menu, "Sign off", *signOn, TAidKey::PF03);
    Link(*customers, "Back", *menu, TAidKey::PF03);
    Link(*customers, "Backward", *customers, TAidKey::PF07);
    Link(*customers, "Forward", *nextPage, TAidKey::PF08);
    Link(*nextPage, "Back", *menu, TAidKey::PF03);
    Link(*nextPage, "Backward", *customers, TAidKey::PF07);
    Link(*nextPage, "Forward", *lastPage, TAidKey::PF08);
    Link(*lastPage, "Back", *menu, TAidKey::PF03);
    Link(*lastPage, "Backward", *nextPage, TAidKey::PF07);
}

}  // namespace orv::demomodel
