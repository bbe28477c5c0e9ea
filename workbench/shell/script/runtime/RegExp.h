#pragma once
// VBScript.RegExp: Pattern, IgnoreCase, Global, Multiline, Test, Execute and Replace, with the
// Matches collection (Count, Item, For Each) of Match objects (Value, FirstIndex, Length,
// SubMatches). Positions count UTF-16 units from 0, as FirstIndex does in the language.
// Patterns are those of ScriptRegex.h; a pattern that does not compile fails the call that
// uses it. One Execute or Replace finds at most kMaxMatches matches ("Out of memory" past).
#include <cstddef>
#include <memory>
#include <string>

#include "workbench/shell/script/runtime/RuntimeObject.h"
#include "workbench/shell/script/runtime/ScriptRegex.h"

namespace orv::script::runtime {

inline constexpr std::size_t kMaxMatches = std::size_t{1} << 20;

class RegExp final : public RuntimeObject {
protected:
    std::string_view ClassName() const override { return "IRegExp2"; }
    std::span<const MemberName> Members() const override;
    com::Variant Run(Call& call) override;

private:
    const ScriptRegex& Compiled();
    // Every match (Global) or the first, in order.
    std::vector<RegexFound> FindAll(std::u16string_view subject, bool global);
    com::Variant Execute(const std::u16string& subject);
    com::Variant Replace(const std::u16string& subject, const std::u16string& replacement);

    std::u16string m_pattern;
    RegexOptions m_options;
    bool m_global = false;
    std::unique_ptr<ScriptRegex> m_compiled;  // for m_pattern and m_options, made on first use
};

// The replacement text for one match: "$&" the match, "$`" the text before it, "$'" the
// text after it, "$1" to "$99" a group (empty when it took no part), "$$" one "$"; any other
// "$" stays as it is.
std::u16string ExpandReplacement(std::u16string_view replacement, std::u16string_view subject,
                                 const RegexFound& found);

}  // namespace orv::script::runtime
