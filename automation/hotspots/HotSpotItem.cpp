#include "automation/hotspots/HotSpotItem.h"

#include <string_view>

#include "automation/hotspots/HotspotXml.h"
#include "engine/base/Variant.h"
#include "platform/Format.h"

namespace orv {

namespace {

// The characters that mean something in an expression, less the vertical bar (see
// EscapeLiteral).
constexpr std::string_view kSpecial = "#$()*+.?[\\]^{}";

bool FlagOr(const TXMLHotspotSubItemType& node, const char* name, bool missing,
            bool (TXMLHotspotSubItemType::*read)() const) {
    return node.HasAttribute(name) ? (node.*read)() : missing;
}

}  // namespace

std::string EscapeLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (kSpecial.find(c) != std::string_view::npos) {
            out += Format("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

THotSpotItem THotSpotItem::Create(const TXMLHotspotSubItemType& node) {
    THotSpotItem item;
    item.Pattern = node.Pattern();
    item.Action = node.Action();
    item.ActionVT = node.ActionVT();
    const auto type = ParseInt32(node.GetText("Type"), IntegerSyntax{});
    item.Type = type.value_or(0);
    item.CaseSensitive = FlagOr(node, "CaseSensitive", true, &TXMLHotspotSubItemType::CaseSensitive);
    item.LeadingSpace = FlagOr(node, "LeadingSpace", true, &TXMLHotspotSubItemType::LeadingSpace);
    item.TrailingSpace = FlagOr(node, "TrailingSpace", false, &TXMLHotspotSubItemType::TrailingSpace);
    item.IsRegExp = FlagOr(node, "IsRegExp", true, &TXMLHotspotSubItemType::IsRegExp);
    return item;
}

void THotSpotItem::Save(TXMLHotspotSubItemType& node) const {
    node.SetPattern(Pattern);
    node.SetAction(Action);
    node.SetActionVT(ActionVT);
    node.SetType(Type);
    if (!CaseSensitive) node.SetCaseSensitive(false);
    if (!LeadingSpace) node.SetLeadingSpace(false);
    if (TrailingSpace) node.SetTrailingSpace(true);
    if (!IsRegExp) node.SetIsRegExp(false);
}

std::string THotSpotItem::Expression() const {
    std::string expression;
    if (!CaseSensitive) expression += "(?i)";
    if (LeadingSpace) expression += "\\s";
    expression += IsRegExp ? Pattern : EscapeLiteral(Pattern);
    if (TrailingSpace) expression += "\\s";
    if (!CaseSensitive) expression += "(?-i)";
    return expression;
}

}  // namespace orv
