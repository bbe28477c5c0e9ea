#pragma once
// One pattern item of a hotspot: a text to find and the key string to send when it matched.
// Items come only from the XML form ("Item" elements).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class TXMLHotspotSubItemType;

// Every character of 32..127 that the expression syntax gives a meaning becomes "\xHH". The
// vertical bar is left alone, so a literal "A|B" still finds A or B: stored sets rely on it.
std::string EscapeLiteral(std::string_view text);

struct THotSpotItem {
    std::string Pattern;
    std::string Action;    // may refer to the item expression's groups: "PF$1"
    std::string ActionVT;  // only stored
    std::int32_t Type = 0; // 0: an AID name as Action is sent in braces
    bool CaseSensitive = true;
    bool LeadingSpace = true;
    bool TrailingSpace = false;
    bool IsRegExp = true;

    // An item from its element; a missing "Pattern", "Action", "ActionVT" or "Type" reads empty
    // or 0, a missing flag as its default above. A flag that is no boolean raises
    // EXmlConversionError.
    static THotSpotItem Create(const TXMLHotspotSubItemType& node);
    // Writes every attribute the element keeps (flags only where they differ from their
    // defaults, except TrailingSpace, written only when true).
    void Save(TXMLHotspotSubItemType& node) const;

    // "(?i)" unless case-sensitive, "\s" when LeadingSpace, the pattern (escaped unless a
    // regular expression), "\s" when TrailingSpace, "(?-i)" unless case-sensitive.
    std::string Expression() const;
};

// The pattern items of a hotspot, which owns them.
using THotspotItemList = std::vector<std::unique_ptr<THotSpotItem>>;

}  // namespace orv
