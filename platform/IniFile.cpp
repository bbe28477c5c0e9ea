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
            auto [it, inserted] = m_sections.try_emplace(Lower(Trim(line.substr(1, close - 1))));
            current = &it->second;
            currentIsDuplicate = !inserted;
            continue;
        }
        const auto eq = line.find('=');
        if (!current || currentIsDuplicate || eq == std::string_view::npos) continue;
        const auto key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        current->try_emplace(Lower(key), Unquote(Trim(line.substr(eq + 1))));
    }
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

const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
    const auto s = m_sections.find(Lower(Trim(section)));
    if (s == m_sections.end()) return nullptr;
    const auto k = s->second.find(Lower(Trim(key)));
    return k == s->second.end() ? nullptr : &k->second;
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
