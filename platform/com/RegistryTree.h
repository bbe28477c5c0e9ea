#pragma once
// The classes key of the registry as a tree in memory, and its text form.
//
// Key names and value names compare ignoring ASCII case and keep the spelling they were
// first written with. A key holds text values; the value named "" is its default value.
// Paths name keys below the root with "\" between the names ("CLSID\{...}\InprocServer32").
//
// The text form, which RegistryFile keeps on disk:
//   orv-registry 1
//   [CLSID\{...}]
//   @="Toy Object"
//   "ThreadingModel"="Apartment"
// The first line names the format; then each key as "[path]" followed by its values, "@" for
// the default value. Texts are quoted; inside them "\\", "\"" and "\xHH" (for control bytes)
// are the only escapes. Lines end in LF; blank lines and lines starting with "#" are skipped.
// Every key is written, parents before children, so that empty keys survive. Reading is
// strict: anything else is refused with its line number, never half-read.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv::com {

class RegistryError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

class RegistryTree final {
public:
    // Larger files are refused: a class registry is small, and a stray huge file must not be
    // pulled into memory whole.
    static constexpr std::size_t kMaxTextSize = 16 * 1024 * 1024;
    // Deeper keys are refused: class registrations are a few levels deep, and the tree's
    // copy, compare and write walk it recursively.
    static constexpr std::size_t kMaxDepth = 512;

    RegistryTree();
    RegistryTree(const RegistryTree& other);
    RegistryTree& operator=(const RegistryTree& other);
    RegistryTree(RegistryTree&&) noexcept;
    RegistryTree& operator=(RegistryTree&&) noexcept;
    ~RegistryTree();

    // Throws RegistryError ("line N: what") for text that is not in the form above.
    static RegistryTree Parse(std::string_view text);
    std::string Write() const;

    // Creates the key and its parents as needed. Throws RegistryError for an empty path, a
    // key name that is empty or holds a control byte, or a path deeper than kMaxDepth.
    void SetValue(std::string_view path, std::string_view name, std::string_view value);
    void CreateKey(std::string_view path);
    // False when there was no such key; the key goes with everything below it.
    bool DeleteKey(std::string_view path);

    std::optional<std::string> GetValue(std::string_view path, std::string_view name = {}) const;
    bool HasKey(std::string_view path) const;
    // True for a key without values and subkeys, and for no key.
    bool IsEmptyKey(std::string_view path) const;
    // The names of the key's direct subkeys as written, in name order; empty for no key.
    std::vector<std::string> SubKeyNames(std::string_view path) const;

    friend bool operator==(const RegistryTree& a, const RegistryTree& b);

private:
    struct Key {
        Key() = default;
        Key(const Key&) = delete;
        Key& operator=(const Key&) = delete;
        ~Key();  // frees the keys below without recursion
        std::map<std::string, std::string, NoCaseLess> values;
        std::map<std::string, std::unique_ptr<Key>, NoCaseLess> subKeys;
    };

    Key* FindKey(std::string_view path) const;
    Key& MakeKey(std::string_view path);

    std::unique_ptr<Key> m_root;
};

}  // namespace orv::com
