#pragma once
// The base of the script runtime's objects (RegExp, Dictionary, FileSystemObject and what
// they hand out): reached only by name through IDispatch, as every script engine reaches
// objects. Member names come from a table and match in any letter case; TypeName shows the
// class's own name through its type information. A member fails with the language's error
// (RuntimeError), which reaches the script as DISP_E_EXCEPTION with that number and text.
//
// Threads: objects are used on the apartment's thread; calls by name from another thread
// answer RPC_E_WRONG_THREAD while the apartment exists.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/EnumVariant.h"
#include "platform/com/Variant.h"

namespace orv::script::runtime {

// Characters in one text a runtime object makes or reads: the script engine's own limit on a
// string's length.
inline constexpr std::size_t kMaxTextLength = std::size_t{1} << 24;

// The language's error numbers the runtime raises.
namespace rterr {
inline constexpr std::int32_t kInvalidCall = 5;
inline constexpr std::int32_t kOutOfMemory = 7;
inline constexpr std::int32_t kSubscript = 9;
inline constexpr std::int32_t kTypeMismatch = 13;
inline constexpr std::int32_t kOutOfStack = 28;
inline constexpr std::int32_t kBadFileName = 52;
inline constexpr std::int32_t kFileNotFound = 53;
inline constexpr std::int32_t kBadFileMode = 54;
inline constexpr std::int32_t kFileExists = 58;
inline constexpr std::int32_t kPastEnd = 62;
inline constexpr std::int32_t kPermissionDenied = 70;
inline constexpr std::int32_t kPathNotFound = 76;
inline constexpr std::int32_t kInvalidNull = 94;
inline constexpr std::int32_t kKeyExists = 457;
inline constexpr std::int32_t kRegexSyntax = 5017;
inline constexpr std::int32_t kRegexQuantifier = 5018;
inline constexpr std::int32_t kRegexBracket = 5019;
inline constexpr std::int32_t kRegexParenthesis = 5020;
inline constexpr std::int32_t kRegexRange = 5021;
inline constexpr std::int32_t kElementNotFound = 32811;
}  // namespace rterr

// The language's text of one of those numbers.
const char* ErrorText(std::int32_t number);

struct RuntimeError {
    std::int32_t number;
};

[[noreturn]] inline void Raise(std::int32_t number) { throw RuntimeError{number}; }

struct MemberName {
    const char* upperName;  // as GetIDsOfNames compares it
    com::DISPID id;
    bool called = false;  // a method, or a property read with arguments: the type information says so
};

// One call: its member, its kind and its arguments in source order (references read
// through, arguments left out not counted at the end unless the object keeps them).
struct Call {
    com::DISPID id;
    std::uint16_t flags;
    std::vector<com::Variant> args;
    const com::Variant* value = nullptr;  // a put's value

    bool IsPut() const { return value != nullptr; }
    bool Has(std::size_t at) const { return at < args.size() && !args[at].IsMissing(); }
    // DISP_E_BADPARAMCOUNT (the language's "Wrong number of arguments") outside these counts.
    void Expect(std::size_t least, std::size_t most) const;
};

class RuntimeObject : public com::Object<com::IDispatch> {
public:
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, com::LCID, com::ITypeInfo** info) override;
    HRESULT GetIDsOfNames(const com::IID& iid, const com::OLECHAR* const* names, std::uint32_t count, com::LCID,
                          com::DISPID* ids) override;
    HRESULT Invoke(com::DISPID member, const com::IID& iid, com::LCID, std::uint16_t flags,
                   com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception,
                   std::uint32_t* argumentError) override;

protected:
    // The name TypeName shows.
    virtual std::string_view ClassName() const = 0;
    virtual std::span<const MemberName> Members() const = 0;
    // The member's result (Empty for none). Throws RuntimeError, or answers a failure code
    // through BadCall.
    virtual com::Variant Run(Call& call) = 0;
    // Whether Run sees arguments left out at the end, for an object whose members count them.
    virtual bool KeepsLeftOutTail() const { return false; }
};

// Thrown by members for a call the runtime refuses without a language error.
struct BadCall {
    HRESULT code;
};

// Arguments as the language converts them; Type mismatch (or Invalid use of Null) otherwise.
std::u16string TextOf(const com::Variant& value);
std::int32_t LongOf(const com::Variant& value);
bool BoolOf(const com::Variant& value);
com::Variant MakeText(std::u16string_view text);
// A one-dimensional array of VARIANTs from index 0.
com::Variant MakeArray(std::vector<com::Variant> items);

// Runs a property: Get answers `current`; Put takes the value through `set`.
template <class Set>
com::Variant Property(Call& call, com::Variant current, Set&& set) {
    if (!call.IsPut()) {
        call.Expect(0, 0);
        return current;
    }
    call.Expect(0, 0);
    set(*call.value);
    return {};
}

// An enumerator over a snapshot of items, for For Each over a collection.
class SnapshotEnumerator final : public com::VariantEnumerator {
public:
    explicit SnapshotEnumerator(std::shared_ptr<const std::vector<com::Variant>> items) : m_items(std::move(items)) {}

protected:
    std::uint32_t ItemCount() override { return static_cast<std::uint32_t>(m_items->size()); }
    com::Variant ItemAt(std::uint32_t index) override { return (*m_items)[index]; }
    com::ComPtr<com::IEnumVARIANT> MakeClone() override { return com::New<SnapshotEnumerator>(m_items); }

private:
    std::shared_ptr<const std::vector<com::Variant>> m_items;
};

// The enumerator object For Each asks DISPID_NEWENUM for.
com::Variant EnumeratorOver(std::vector<com::Variant> items);

}  // namespace orv::script::runtime
