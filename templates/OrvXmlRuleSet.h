#pragma once
// The identification rules of one template folder, collected in memory from the folder's
// files, and the identification of a screen by them: the first rule whose matches all fit the
// screen's text names the template file that describes the screen.
//
// The rule document is built at the first identification (and again while it holds no rule);
// nothing is read or written as a rule file of its own. Files are read as 8-bit text
// (ReadTemplateFile), the same way templates are loaded, so rules and templates agree.
//
// Faults: a folder file that cannot be read, is larger than kMaxTemplateFileSize (logged at
// level 1) or is a folder is skipped. Joined rules that are not well-formed raise
// ETemplateError naming the file at fault; the old document stays. A match text that is not an
// expression, or an empty one tested against a piece that is not blank, raises ETemplateError
// naming the rule's file, with the compiler's text. A search that reaches its bound is no match (logged at level 1).
//
// Threads: one thread at a time.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "templates/OrvXmlRule.h"

namespace orv {

class THostFields;
class HotspotRegex;

class TOrvXmlRuleSet final {
public:
    explicit TOrvXmlRuleSet(std::string folder);
    ~TOrvXmlRuleSet();
    TOrvXmlRuleSet(const TOrvXmlRuleSet&) = delete;
    TOrvXmlRuleSet& operator=(const TOrvXmlRuleSet&) = delete;

    // The first rule that fits the screen of fields, or null; it becomes the current rule.
    const TOrvXmlRule* Identify(const THostFields& fields);
    // The same over a screen text of rows rows of cols characters.
    const TOrvXmlRule* IdentifyText(std::string_view screen, int rows, int cols);
    void Rebuild();

    // The rule texts of one file (by its extension: scanned elements, or a leading comment).
    // An unreadable file raises ETemplateError.
    std::string ExtractRules(const std::string& path) const;
    // The rule texts of a file's 8-bit content; fileName (without folder) picks the form and
    // is the source given to "<rule>".
    static std::string ExtractRules(std::string_view text, std::string_view fileName);
    // Splits one file's rule texts into rules and registers each by its id: a rule whose id
    // was registered before replaces that one in its place.
    void SplitRules(std::string_view rules, const std::string& path);

    std::string GetFolder() const { return m_parent + m_name; }
    pugi::xml_node GetRoot() const { return m_document->document_element(); }
    const TOrvXmlRule* CurrentRule() const { return m_current ? &*m_current : nullptr; }

private:
    struct Registered {
        std::string id;
        std::string text;
        std::string path;
    };

    bool RuleFits(pugi::xml_node rule, std::string_view screen, int rows, int cols);
    bool MatchFits(pugi::xml_node match, std::string_view screen, int rows, int cols);
    bool ExpressionFinds(const std::string& expression, std::string_view piece, pugi::xml_node rule);
    // The file a rule came from (its source in the folder), else the folder.
    std::string RuleFile(pugi::xml_node rule) const;
    [[noreturn]] void RaiseParseFault(std::size_t offset, const char* why);

    std::string m_parent;
    std::string m_name;
    std::unique_ptr<pugi::xml_document> m_document;
    std::optional<TOrvXmlRule> m_current;
    std::vector<Registered> m_registered;  // during a rebuild
    // Compiled once per rule document; dropped with it.
    std::map<std::string, std::unique_ptr<HotspotRegex>, std::less<>> m_expressions;
};

}  // namespace orv
