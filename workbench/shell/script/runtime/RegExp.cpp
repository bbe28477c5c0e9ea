#include "workbench/shell/script/runtime/RegExp.h"

#include <utility>

namespace orv::script::runtime {

namespace {

enum : com::DISPID { kPattern = 1, kIgnoreCase, kGlobal, kMultiline, kTest, kExecute, kReplace };
enum : com::DISPID { kCount = 1, kFirstIndex = 1, kLength, kSubMatches };

constexpr MemberName kRegExpMembers[] = {{"PATTERN", kPattern}, {"IGNORECASE", kIgnoreCase}, {"GLOBAL", kGlobal},
                                         {"MULTILINE", kMultiline}, {"TEST", kTest, true}, {"EXECUTE", kExecute, true},
                                         {"REPLACE", kReplace, true}};
constexpr MemberName kCollectionMembers[] = {{"ITEM", com::DISPID_VALUE, true}, {"COUNT", kCount},
                                             {"_NEWENUM", com::DISPID_NEWENUM, true}};
constexpr MemberName kMatchMembers[] = {{"VALUE", com::DISPID_VALUE}, {"FIRSTINDEX", kFirstIndex},
                                        {"LENGTH", kLength}, {"SUBMATCHES", kSubMatches}};

// A read-only list of items: Count, Item(index) (the default) and For Each.
class ItemList final : public RuntimeObject {
public:
    ItemList(std::string_view name, std::shared_ptr<const std::vector<com::Variant>> items)
        : m_name(name), m_items(std::move(items)) {}

    std::string_view ClassName() const override { return m_name; }
    std::span<const MemberName> Members() const override { return kCollectionMembers; }
    com::Variant Item(const Call& call) const {
        call.Expect(1, 1);
        const std::int32_t index = LongOf(call.args[0]);
        if (index < 0 || static_cast<std::size_t>(index) >= m_items->size()) Raise(rterr::kInvalidCall);
        return (*m_items)[static_cast<std::size_t>(index)];
    }

protected:
    com::Variant Run(Call& call) override {
        if (call.IsPut()) throw BadCall{DISP_E_MEMBERNOTFOUND};
        switch (call.id) {
        case com::DISPID_VALUE: return Item(call);
        case kCount:
            call.Expect(0, 0);
            return com::Variant(static_cast<std::int32_t>(m_items->size()));
        case com::DISPID_NEWENUM:
            call.Expect(0, 0);
            return EnumeratorOver(*m_items);
        default: throw BadCall{DISP_E_MEMBERNOTFOUND};
        }
    }

private:
    std::string_view m_name;
    std::shared_ptr<const std::vector<com::Variant>> m_items;
};

class Match final : public RuntimeObject {
public:
    Match(std::u16string value, std::size_t firstIndex, std::shared_ptr<const std::vector<com::Variant>> groups)
        : m_value(std::move(value)), m_firstIndex(firstIndex), m_groups(std::move(groups)) {}

protected:
    std::string_view ClassName() const override { return "IMatch2"; }
    std::span<const MemberName> Members() const override { return kMatchMembers; }
    com::Variant Run(Call& call) override {
        if (call.IsPut()) throw BadCall{DISP_E_MEMBERNOTFOUND};
        // SubMatches(i) reads the collection's item, as the language lets a script write it.
        call.Expect(0, call.id == kSubMatches ? 1 : 0);
        switch (call.id) {
        case com::DISPID_VALUE: return MakeText(m_value);
        case kFirstIndex: return com::Variant(static_cast<std::int32_t>(m_firstIndex));
        case kLength: return com::Variant(static_cast<std::int32_t>(m_value.size()));
        case kSubMatches: {
            auto list = com::New<ItemList>("ISubMatches", m_groups);
            if (call.Has(0)) {
                call.id = com::DISPID_VALUE;
                return list->Item(call);
            }
            return com::Variant(static_cast<com::IDispatch*>(list.Get()));
        }
        default: throw BadCall{DISP_E_MEMBERNOTFOUND};
        }
    }

private:
    std::u16string m_value;
    std::size_t m_firstIndex;
    std::shared_ptr<const std::vector<com::Variant>> m_groups;  // Empty for a group that took no part
};

std::u16string_view Piece(std::u16string_view subject, const RegexFound::Span& span) {
    return subject.substr(span.start, span.end - span.start);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::span<const MemberName> RegExp::Members() const { return kRegExpMembers; }

const ScriptRegex& RegExp::Compiled() {
    if (!m_compiled) m_compiled = std::make_unique<ScriptRegex>(m_pattern, m_options);
    return *m_compiled;
}

std::vector<RegexFound> RegExp::FindAll(std::u16string_view subject, bool global) {
    const ScriptRegex& regex = Compiled();
    std::vector<RegexFound> all;
    std::size_t from = 0;
    while (auto found = regex.Search(subject, from)) {
        if (all.size() == kMaxMatches) Raise(rterr::kOutOfMemory);
        const bool empty = found->whole.end == found->whole.start;
        from = found->whole.end + (empty ? 1 : 0);
        all.push_back(std::move(*found));
        if (!global || from > subject.size()) break;
    }
    return all;
}

com::Variant RegExp::Execute(const std::u16string& subject) {
    std::vector<com::Variant> matches;
    for (const RegexFound& found : FindAll(subject, m_global)) {
        auto groups = std::make_shared<std::vector<com::Variant>>();
        for (const auto& group : found.groups) groups->push_back(group ? MakeText(Piece(subject, *group)) : com::Variant());
        auto match = com::New<Match>(std::u16string(Piece(subject, found.whole)), found.whole.start, std::move(groups));
        matches.emplace_back(static_cast<com::IDispatch*>(match.Get()));
    }
    auto list = com::New<ItemList>("IMatchCollection2", std::make_shared<const std::vector<com::Variant>>(std::move(matches)));
    return com::Variant(static_cast<com::IDispatch*>(list.Get()));
}

com::Variant RegExp::Replace(const std::u16string& subject, const std::u16string& replacement) {
    std::u16string out;
    std::size_t copied = 0;
    for (const RegexFound& found : FindAll(subject, m_global)) {
        out.append(subject, copied, found.whole.start - copied);
        out += ExpandReplacement(replacement, subject, found);
        copied = found.whole.end;
        if (out.size() > kMaxTextLength) Raise(rterr::kOutOfMemory);
    }
    out.append(subject, copied);
    return MakeText(out);
}

com::Variant RegExp::Run(Call& call) {
    const auto flag = [&](bool& field, bool resets) {
        return Property(call, com::Variant(field), [&](const com::Variant& value) {
            field = BoolOf(value);
            if (resets) m_compiled.reset();
        });
    };
    switch (call.id) {
    case kPattern:
        return Property(call, MakeText(m_pattern), [&](const com::Variant& value) {
            m_pattern = TextOf(value);
            m_compiled.reset();
        });
    case kIgnoreCase: return flag(m_options.ignoreCase, true);
    case kGlobal: return flag(m_global, false);
    case kMultiline: return flag(m_options.multiline, true);
    default: break;
    }
    if (call.IsPut()) throw BadCall{DISP_E_MEMBERNOTFOUND};
    switch (call.id) {
    case kTest: {
        call.Expect(1, 1);
        const std::u16string subject = TextOf(call.args[0]);
        return com::Variant(Compiled().Search(subject, 0).has_value());
    }
    case kExecute:
        call.Expect(1, 1);
        return Execute(TextOf(call.args[0]));
    case kReplace:
        call.Expect(2, 2);
        return Replace(TextOf(call.args[0]), TextOf(call.args[1]));
    default: throw BadCall{DISP_E_MEMBERNOTFOUND};
    }
}

std::u16string ExpandReplacement(std::u16string_view replacement, std::u16string_view subject,
                                 const RegexFound& found) {
    std::u16string out;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char16_t c = replacement[i];
        if (c != u'$' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        const char16_t next = replacement[i + 1];
        if (next == u'$') {
            out += u'$';
            ++i;
        } else if (next == u'&') {
            out += Piece(subject, found.whole);
            ++i;
        } else if (next == u'`') {
            out += subject.substr(0, found.whole.start);
            ++i;
        } else if (next == u'\'') {
            out += subject.substr(found.whole.end);
            ++i;
        } else if (IsDigit(next)) {
            // Two digits when they name a group, else one.
            std::size_t number = static_cast<std::size_t>(next - u'0');
            std::size_t length = 1;
            if (i + 2 < replacement.size() && IsDigit(replacement[i + 2])) {
                const std::size_t two = number * 10 + static_cast<std::size_t>(replacement[i + 2] - u'0');
                if (two >= 1 && two <= found.groups.size()) {
                    number = two;
                    length = 2;
                }
            }
            if (number < 1 || number > found.groups.size()) {
                out += c;
                continue;
            }
            if (const auto& group = found.groups[number - 1]) out += Piece(subject, *group);
            i += length;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace orv::script::runtime
