#include "platform/IniFile.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>

namespace orv {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

IniFile::IniFile(std::string_view text) {
    Section* current = nullptr;
    bool currentIsDuplicate = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos) continue;
            const auto name = Trim(line.substr(1, close - 1));
            currentIsDuplicate = m_sectionIndex.contains(Lower(name));
            current = currentIsDuplicate ? nullptr : &AddSection(name);
            continue;
        }
        const auto eq = line.find('=');
        if (!current || currentIsDuplicate || eq == std::string_view::npos) continue;
        const auto key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        const auto [it, inserted] = current->index.try_emplace(Lower(key), current->entries.size());
        if (inserted) current->entries.push_back({std::string(key), std::string(Unquote(Trim(line.substr(eq + 1))))});
    }
}

IniFile::Section& IniFile::AddSection(std::string_view name) {
    m_sectionIndex.emplace(Lower(name), m_sections.size());
    m_sections.push_back({std::string(name), {}, {}});
    return m_sections.back();
}

std::optional<IniFile> IniFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char chunk[8192];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxFileSize) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return IniFile(text);
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
    const auto s = m_sectionIndex.find(Lower(Trim(section)));
    return s == m_sectionIndex.end() ? nullptr : &m_sections[s->second];
}

const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    const auto k = s->index.find(Lower(Trim(key)));
    return k == s->index.end() ? nullptr : &s->entries[k->second].value;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section)) {
        for (const auto& entry : s->entries) keys.push_back(entry.key);
    }
    return keys;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const auto found = m_sectionIndex.find(Lower(Trim(section)));
    Section& s = found == m_sectionIndex.end() ? AddSection(Trim(section)) : m_sections[found->second];
    const auto [it, inserted] = s.index.try_emplace(Lower(Trim(key)), s.entries.size());
    if (inserted) {
        s.entries.push_back({std::string(Trim(key)), std::string(value)});
    } else {
        s.entries[it->second].value = value;
    }
}

std::string IniFile::Text() const {
    std::string text;
    for (const auto& section : m_sections) {
        if (!text.empty()) text += "\r\n";
        text += "[" + section.name + "]\r\n";
        for (const auto& entry : section.entries) text += entry.key + "=" + entry.value + "\r\n";
    }
    return text;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const std::string* value = Find(section, key);
    return value ? *value : std::string(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const std::string* value = Find(section, key);
    if (!value) return def;
    std::string_view text = Trim(*value);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    long long number = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc{} || ptr == text.data()) return def;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(number);
}

}  // namespace orv
