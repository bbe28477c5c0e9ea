#include "templates/OrvXmlRuleSet.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "automation/hotspots/HotspotRegex.h"
#include "engine/fields/HostFields.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/profiles/XmlUtils.h"
#include "templates/TemplateText.h"

namespace orv {

namespace {

constexpr std::string_view kEmptyDocument = "<ruleset></ruleset>";
constexpr std::string_view kEndTag = "</rule>";

bool IsRuleFile(const std::string& extension) {
    static constexpr std::string_view kKept[] = {".htm", ".html", ".xsm", ".xml", ".fsm", ".asp", ".xtp"};
    return std::find(std::begin(kKept), std::end(kKept), extension) != std::end(kKept);
}

bool IsScannedFile(const std::string& extension) {
    return extension == ".xtp" || extension == ".xsm" || extension == ".fsm" || extension == ".xml";
}

const HotspotRegex& StartExpression() {
    static const HotspotRegex expression("<rule[ ,>]", RegexDialect::Rule);
    return expression;
}

const HotspotRegex& EndExpression() {
    static const HotspotRegex expression("</rule>", RegexDialect::Rule);
    return expression;
}

std::vector<std::size_t> MatchOffsets(const HotspotRegex& expression, std::string_view text) {
    std::vector<std::size_t> offsets;
    RegexMatch match;
    for (std::size_t start = 0; expression.Search(text, start, match); start = match.Next()) {
        offsets.push_back(match.Offset(0));
    }
    return offsets;
}

// Each k-th start with the k-th end, from the start's "<" to the end tag's ">"; a pair whose
// end lies before its start is skipped.
std::vector<std::string_view> RuleTexts(std::string_view text) {
    const auto starts = MatchOffsets(StartExpression(), text);
    const auto ends = MatchOffsets(EndExpression(), text);
    std::vector<std::string_view> rules;
    for (std::size_t k = 0; k < std::min(starts.size(), ends.size()); ++k) {
        if (ends[k] < starts[k]) continue;
        rules.push_back(text.substr(starts[k], ends[k] - starts[k] + kEndTag.size()));
    }
    return rules;
}

// The file's own name, escaped, so that a name with "&" or a quote keeps the document whole.
std::string WithSource(std::string_view rule, std::string_view fileName) {
    const std::string tag = "<rule source=\"" + EscapeXmlText(fileName) + "\">";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = rule.find("<rule>"); at != std::string_view::npos; at = rule.find("<rule>", from)) {
        out.append(rule.substr(from, at - from));
        out += tag;
        from = at + 6;
    }
    out.append(rule.substr(from));
    return out;
}

std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 40 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)) out += "\r\n";
    return out;
}

std::int32_t NumberOrAbsent(pugi::xml_node match, const char* name) {
    std::int32_t value = 0;
    return ParseDecimal(ReadXmlAttribute(match, name), value) ? value : -1;
}

}  // namespace

std::string ReadXmlAttribute(pugi::xml_node element, const char* name) {
    if (!element) return {};
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? std::string(attribute.value()) : std::string();
}

TOrvXmlRuleSet::TOrvXmlRuleSet(std::string folder) : m_document(std::make_unique<pugi::xml_document>()) {
    const auto cut = folder.find_last_of('/');
    if (cut == std::string::npos) {
        m_name = std::move(folder);
    } else {
        m_parent = folder.substr(0, cut + 1);
        m_name = folder.substr(cut + 1);
    }
    ParseXmlText(*m_document, kEmptyDocument);
}

TOrvXmlRuleSet::~TOrvXmlRuleSet() = default;

std::string TOrvXmlRuleSet::ExtractRules(const std::string& path) const {
    return ExtractRules(ReadTemplateFile(path), std::filesystem::path(path).filename().string());
}

std::string TOrvXmlRuleSet::ExtractRules(std::string_view content, std::string_view fileName) {
    const std::string text = WithCrLf(content);
    if (IsScannedFile(LowerExtension(std::string(fileName)))) {
        std::string rules;
        for (const auto rule : RuleTexts(text)) rules += WithSource(rule, fileName);
        return rules;
    }
    static const HotspotRegex comment("^<!-- +vistrel +rule .+(<rule.+</rule>).+-->", RegexDialect::Rule);
    RegexMatch match;
    if (!comment.Search(text, 0, match)) return {};
    return std::string(match.Group(1));
}

void TOrvXmlRuleSet::SplitRules(std::string_view rules, const std::string& path) {
    static const HotspotRegex idExpression("id=\"([A-F,0-9]+)\"", RegexDialect::Rule);
    // Ids of rules without one never meet a written id (those are hexadecimal digits only).
    static std::atomic<unsigned long long> unnamed{0};
    const std::string fileName = std::filesystem::path(path).filename().string();
    bool first = true;
    for (const auto rule : RuleTexts(rules)) {
        std::string text = first ? std::string(rule) : WithSource(rule, fileName);
        first = false;
        RegexMatch match;
        std::string id = idExpression.Search(text, 0, match) ? std::string(match.Group(1))
                                                              : "{" + std::to_string(++unnamed) + "}";
        const auto same = std::find_if(m_registered.begin(), m_registered.end(),
                                       [&](const Registered& r) { return r.id == id; });
        if (same != m_registered.end()) {
            same->text = std::move(text);
            same->path = path;
        } else {
            m_registered.push_back({std::move(id), std::move(text), path});
        }
    }
}

void TOrvXmlRuleSet::Rebuild() {
    m_registered.clear();
    // By name, so that which of two rules with one id wins does not depend on the file system.
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(GetFolder(), error), end; !error && it != end; it.increment(error)) {
        if (IsRuleFile(LowerExtension(it->path().filename().string()))) entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        std::error_code kindError;
        if (!std::filesystem::is_regular_file(entry, kindError)) continue;
        const auto size = std::filesystem::file_size(entry, kindError);
        if (kindError) continue;
        if (size > kMaxTemplateFileSize) {
            LogText(1, "Template rules: " + entry.string() + " skipped, larger than " +
                           std::to_string(kMaxTemplateFileSize) + " bytes");
            continue;
        }
        try {
            SplitRules(ExtractRules(entry.string()), entry.string());
        } catch (const std::exception&) {
            // An unreadable file contributes nothing, as a file without rules.
        }
    }
    std::string joined = "<ruleset>";
    for (const auto& rule : m_registered) joined += rule.text;
    joined += "</ruleset>";
    auto document = std::make_unique<pugi::xml_document>();
    const auto result = ParseXmlText(*document, joined);
    if (!result) RaiseParseFault(static_cast<std::size_t>(result.offset), result.description());
    m_document = std::move(document);
    m_expressions.clear();
    m_registered.clear();
}

void TOrvXmlRuleSet::RaiseParseFault(std::size_t offset, const char* why) {
    // The first rule that does not parse alone is the culprit; else the one the offset falls in.
    const Registered* culprit = nullptr;
    for (const auto& rule : m_registered) {
        pugi::xml_document alone;
        if (!ParseXmlText(alone, rule.text)) {
            culprit = &rule;
            break;
        }
    }
    std::size_t at = std::string_view("<ruleset>").size();
    for (const auto& rule : m_registered) {
        if (culprit) break;
        if (offset < at + rule.text.size()) culprit = &rule;
        at += rule.text.size();
    }
    const std::string where = culprit ? culprit->path : GetFolder();
    std::string message = where + ": the rules do not parse (" + why + ")";
    m_registered.clear();
    throw ETemplateError(message);
}

const TOrvXmlRule* TOrvXmlRuleSet::Identify(const THostFields& fields) {
    const int rows = fields.Rows();
    const int cols = fields.Cols();
    std::string screen;
    screen.reserve(static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(cols, 0)));
    for (int row = 1; row <= rows; ++row) screen += fields.GetRowText(row);
    return IdentifyText(screen, rows, cols);
}

const TOrvXmlRule* TOrvXmlRuleSet::IdentifyText(std::string_view screen, int rows, int cols) {
    m_current.reset();
    if (!GetRoot().first_child()) Rebuild();
    for (pugi::xml_node rule = GetRoot().first_child(); rule; rule = rule.next_sibling()) {
        if (rule.type() != pugi::node_element) continue;
        if (RuleFits(rule, screen, rows, cols)) {
            m_current.emplace(rule);
            return &*m_current;
        }
    }
    return nullptr;
}

bool TOrvXmlRuleSet::RuleFits(pugi::xml_node rule, std::string_view screen, int rows, int cols) {
    if (!rule.first_child()) return TrimControl(screen).empty();
    for (pugi::xml_node match = rule.first_child(); match; match = match.next_sibling()) {
        if (!MatchFits(match, screen, rows, cols)) return false;
    }
    return true;
}

bool TOrvXmlRuleSet::MatchFits(pugi::xml_node match, std::string_view screen, int rows, int cols) {
    const std::string text = ReadXmlAttribute(match, "text");
    const std::string_view piece = TrimControlRight(ScreenPiece(
        screen, rows, cols, NumberOrAbsent(match, "row"), NumberOrAbsent(match, "col"), NumberOrAbsent(match, "len")));
    if (TrimControl(piece) == TrimControl(text)) return true;
    return ExpressionFinds(text, piece, match.parent());
}

std::string TOrvXmlRuleSet::RuleFile(pugi::xml_node rule) const {
    const std::string source = ReadXmlAttribute(rule, "source");
    const std::string folder = GetFolder();
    return source.empty() ? folder : InFolder(folder, source);
}

bool TOrvXmlRuleSet::ExpressionFinds(const std::string& expression, std::string_view piece, pugi::xml_node rule) {
    if (expression.empty()) throw ETemplateError(RuleFile(rule) + ": template rules: empty expression");
    auto found = m_expressions.find(expression);
    if (found == m_expressions.end()) {
        found = m_expressions.emplace(expression, std::make_unique<HotspotRegex>(expression, RegexDialect::Rule)).first;
    }
    const HotspotRegex& compiled = *found->second;
    if (!compiled.Valid()) {
        throw ETemplateError(RuleFile(rule) + ": template rules: \"" + expression + "\": " + compiled.Error());
    }
    RegexMatch match;
    if (compiled.Search(piece, 0, match)) return true;
    if (match.LimitReached()) LogText(1, "Template rules: \"" + expression + "\" reached its search bound; no match");
    return false;
}

}  // namespace orv
