/*
 * Turns registry text into a tree of keys and back, and answers lookups and edits on that tree.
 * SplitPath checks a whole path before the tree is walked from m_root, so a bad path throws with
 * the tree unchanged. Parse sends key lines to MakeKey and value lines to a LineReader; Write
 * walks the same maps in sorted order, and Quote produces the escapes that LineReader undoes.
 */
#include "platform/com/RegistryTree.h"
#include "platform/HexText.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace orv::com {
namespace {

constexpr std::string_view kHeader = "orv-registry 1";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// pass as below 0x20.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The views point into the caller's path, so that text must outlive them. A leading, trailing or
// doubled backslash leaves an empty name and throws. After a trailing one, start equals the path's
// size, which substr still accepts, so the empty name is what gets reported.
std::vector<std::string_view> SplitPath(std::string_view path) {
    if (path.empty()) throw RegistryError("A key path is empty");
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (name.empty()) throw RegistryError("Key path \"" + std::string(path) + "\" holds an empty name");
        if (std::any_of(name.begin(), name.end(), IsControl)) {
            throw RegistryError("Key path \"" + std::string(path) + "\" holds a control character");
        }
        names.push_back(name);
        if (names.size() > RegistryTree::kMaxDepth) {
            throw RegistryError("Key path \"" + std::string(path.substr(0, 64)) + "...\" is deeper than " +
                                std::to_string(RegistryTree::kMaxDepth) + " levels");
        }
        if (end == std::string_view::npos) return names;
        start = end + 1;
    }
}

// Keeps a text on one line of the file: a line feed inside it becomes \x0A. Bytes from 0x80 up are
// copied as they are.
void Quote(std::string_view text, std::string& out) {
    out += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (IsControl(c)) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Reads one line of the text form; every failure names what was expected.
class LineReader {
public:
    explicit LineReader(std::string_view line) : m_line(line) {}

    bool AtEnd() const { return m_pos == m_line.size(); }
    bool Take(char c) {
        if (AtEnd() || m_line[m_pos] != c) return false;
        ++m_pos;
        return true;
    }

    std::string Quoted() {
        if (!Take('"')) throw RegistryError("a quoted text is expected");
        std::string text;
        while (!AtEnd()) {
            const char c = m_line[m_pos++];
            if (c == '"') return text;
            if (IsControl(c)) throw RegistryError("a control character must be escaped");
            if (c != '\\') {
                text += c;
                continue;
            }
            text += Escape();
        }
        throw RegistryError("a quoted text is not closed");
    }

private:
    // Entered with the backslash already consumed. Any two hex digits are accepted, so \x41 reads
    // as A, which Quote would later write unescaped.
    char Escape() {
        if (AtEnd()) throw RegistryError("an escape is cut short");
        const char c = m_line[m_pos++];
        if (c == '\\' || c == '"') return c;
        // m_pos never passes the end, so the subtraction cannot wrap; it ensures that both digits
        // exist before they are read.
        if (c != 'x' || m_line.size() - m_pos < 2) throw RegistryError("an unknown escape");
        const int high = HexDigitValue(m_line[m_pos]);
        const int low = HexDigitValue(m_line[m_pos + 1]);
        if (high < 0 || low < 0) throw RegistryError("an escape needs two hex digits");
        m_pos += 2;
        return static_cast<char>(high * 16 + low);
    }

    std::string_view m_line;
    std::size_t m_pos = 0;
};

}  // namespace

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

RegistryTree::RegistryTree() : m_root(std::make_unique<Key>()) {}
// A moved-from tree has a null m_root, which FindKey, MakeKey and Write dereference without a
// test, so assign to it before using it again.
RegistryTree::RegistryTree(RegistryTree&&) noexcept = default;
RegistryTree& RegistryTree::operator=(RegistryTree&&) noexcept = default;
RegistryTree::~RegistryTree() = default;

// Moves the children into a flat list and frees them one at a time, so the stack does not grow
// with the depth of the tree.
RegistryTree::Key::~Key() {
    std::vector<std::unique_ptr<Key>> doomed;
    const auto takeChildren = [&doomed](Key& key) {
        for (auto& entry : key.subKeys) doomed.push_back(std::move(entry.second));
        key.subKeys.clear();
    };
    takeChildren(*this);
    while (!doomed.empty()) {
        std::unique_ptr<Key> key = std::move(doomed.back());
        doomed.pop_back();
        takeChildren(*key);
    }  // each key dies with no children left, so its own destructor finds nothing to walk
}

namespace {

// A template because Key is a private type of RegistryTree: a free function can deduce it but not
// name it. The recursion is as deep as the tree, which SplitPath holds to kMaxDepth.
template <class Key>
std::unique_ptr<Key> CopyKey(const Key& key) {
    auto copy = std::make_unique<Key>();
    copy->values = key.values;
    for (const auto& [name, sub] : key.subKeys) copy->subKeys.emplace(name, CopyKey(*sub));
    return copy;
}

// Both trees are sorted by the same rule, so they can be walked in step once the sizes match.
// Spelling counts here: keys named Toy and toy make two trees unequal, although a lookup treats
// them alike.
template <class Key>
bool SameKey(const Key& a, const Key& b) {
    if (a.values != b.values || a.subKeys.size() != b.subKeys.size()) return false;
    for (auto x = a.subKeys.begin(), y = b.subKeys.begin(); x != a.subKeys.end(); ++x, ++y) {
        if (x->first != y->first || !SameKey(*x->second, *y->second)) return false;
    }
    return true;
}

// An empty path stands for the root, which gets no line; SplitPath refuses that path, so no value
// can have been set there. A key without values still gets its line, ahead of its subkeys.
template <class Key>
void WriteKey(const std::string& path, const Key& key, std::string& out) {
    if (!path.empty()) {
        out += "\n[" + path + "]\n";
        for (const auto& [name, value] : key.values) {
            if (name.empty()) {
                out += '@';
            } else {
                Quote(name, out);
            }
            out += '=';
            Quote(value, out);
            out += '\n';
        }
    }
    for (const auto& [name, sub] : key.subKeys) WriteKey(path.empty() ? name : path + "\\" + name, *sub, out);
}

}  // namespace

RegistryTree::RegistryTree(const RegistryTree& other) : m_root(CopyKey(*other.m_root)) {}

RegistryTree& RegistryTree::operator=(const RegistryTree& other) {
    // The copy is complete before the old root is released, so a failed allocation leaves this
    // tree as it was.
    if (this != &other) m_root = CopyKey(*other.m_root);
    return *this;
}

bool operator==(const RegistryTree& a, const RegistryTree& b) { return SameKey(*a.m_root, *b.m_root); }

RegistryTree RegistryTree::Parse(std::string_view text) {
    if (text.size() > kMaxTextSize) throw RegistryError("The registry file is larger than 16 MiB");
    RegistryTree tree;
    Key* current = nullptr;
    std::set<std::string, NoCaseLess> written;  // a parent may come implicitly before its own line
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    try {
        while (start < text.size()) {
            ++lineNumber;
            const std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) throw RegistryError("the last line does not end");
            const std::string_view line = text.substr(start, end - start);
            start = end + 1;
            if (lineNumber == 1) {
                if (line != kHeader) throw RegistryError("the file does not start with \"" + std::string(kHeader) + "\"");
                continue;
            }
            // Skipped lines leave nothing in the tree, so writing a parsed text again drops its
            // comments.
            if (line.empty() || line.front() == '#') continue;
            if (line.front() == '[') {
                if (line.size() < 3 || line.back() != ']') throw RegistryError("a key line must end with \"]\"");
                const std::string_view path = line.substr(1, line.size() - 2);
                // The set ignores case, so [CLSID] followed by [clsid] is refused, while [A\B]
                // followed by [A] passes because A had no line yet.
                if (!written.emplace(path).second) throw RegistryError("the key is written twice");
                current = &tree.MakeKey(path);
                continue;
            }
            if (!current) throw RegistryError("a value comes before the first key");
            LineReader reader(line);
            // A quoted empty name means the same as @, so a key holding both is refused below as a
            // duplicate.
            const std::string name = reader.Take('@') ? std::string() : reader.Quoted();
            if (!reader.Take('=')) throw RegistryError("\"=\" is expected after the value name");
            std::string value = reader.Quoted();
            if (!reader.AtEnd()) throw RegistryError("the line goes on after the value");
            if (!current->values.emplace(name, std::move(value)).second) throw RegistryError("the value is written twice");
        }
        if (lineNumber == 0) throw RegistryError("the file is empty");
    } catch (const RegistryError& error) {
        throw RegistryError("line " + std::to_string(lineNumber) + ": " + error.what());
    }
    return tree;
}

std::string RegistryTree::Write() const {
    std::string out(kHeader);
    out += '\n';
    WriteKey(std::string(), *m_root, out);
    return out;
}

// Gives null at the first missing name and creates nothing. A malformed path throws, so HasKey and
// GetValue can throw instead of answering no.
RegistryTree::Key* RegistryTree::FindKey(std::string_view path) const {
    Key* key = m_root.get();
    for (const std::string_view name : SplitPath(path)) {
        const auto found = key->subKeys.find(name);
        if (found == key->subKeys.end()) return nullptr;
        key = found->second.get();
    }
    return key;
}

// Existing names keep their spelling: once CLSID exists, clsid\X adds X below it.
RegistryTree::Key& RegistryTree::MakeKey(std::string_view path) {
    Key* key = m_root.get();
    for (const std::string_view name : SplitPath(path)) {
        auto found = key->subKeys.find(name);
        if (found == key->subKeys.end()) found = key->subKeys.emplace(std::string(name), std::make_unique<Key>()).first;
        key = found->second.get();
    }
    return *key;
}

void RegistryTree::SetValue(std::string_view path, std::string_view name, std::string_view value) {
    auto& values = MakeKey(path).values;
    if (const auto found = values.find(name); found != values.end()) {
        found->second = value;  // the name keeps its first spelling
    } else {
        values.emplace(std::string(name), std::string(value));
    }
}

void RegistryTree::CreateKey(std::string_view path) { MakeKey(path); }

// Walks only to the parent, since erasing needs the map that holds the key. The empty path throws,
// so the root cannot be deleted, and a parent left empty stays.
bool RegistryTree::DeleteKey(std::string_view path) {
    const auto names = SplitPath(path);
    Key* parent = m_root.get();
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const auto found = parent->subKeys.find(names[i]);
        if (found == parent->subKeys.end()) return false;
        parent = found->second.get();
    }
    const auto found = parent->subKeys.find(names.back());
    if (found == parent->subKeys.end()) return false;
    parent->subKeys.erase(found);
    return true;
}

// A missing key and a missing value both give nullopt; a value set to empty text gives an empty
// string.
std::optional<std::string> RegistryTree::GetValue(std::string_view path, std::string_view name) const {
    const Key* key = FindKey(path);
    if (!key) return std::nullopt;
    const auto found = key->values.find(name);
    if (found == key->values.end()) return std::nullopt;
    return found->second;
}

bool RegistryTree::HasKey(std::string_view path) const { return FindKey(path) != nullptr; }

bool RegistryTree::IsEmptyKey(std::string_view path) const {
    const Key* key = FindKey(path);
    return !key || (key->values.empty() && key->subKeys.empty());
}

std::vector<std::string> RegistryTree::SubKeyNames(std::string_view path) const {
    std::vector<std::string> names;
    // The empty path means the root here, whereas FindKey throws for it; this is how the top-level
    // keys are listed.
    const Key* key = path.empty() ? m_root.get() : FindKey(path);
    if (!key) return names;
    for (const auto& entry : key->subKeys) names.push_back(entry.first);
    return names;
}

}  // namespace orv::com
