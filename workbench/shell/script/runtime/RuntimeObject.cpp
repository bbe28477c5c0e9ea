#include "workbench/shell/script/runtime/RuntimeObject.h"

#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/Activation.h"

namespace orv::script::runtime {

namespace {

std::string UpperAscii(std::u16string_view name) {
    std::string upper;
    upper.reserve(name.size());
    for (const char16_t c : name) {
        if (c > 0x7F) return {};  // no member name has one
        upper += static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    return upper;
}

void Fill(com::EXCEPINFO* exception, std::int32_t number) {
    if (!exception) return;
    *exception = {};
    exception->scode = number;
    exception->bstrDescription = com::AllocBstrFromAnsi(ErrorText(number));
}

// The members of a table as type information lists them: each a method when it is called,
// else a property read. Made once a table and kept, as type information expects.
std::span<const com::MemberDesc> Described(std::span<const MemberName> members) {
    static std::mutex lock;
    static std::map<const MemberName*, std::vector<com::MemberDesc>> made;
    std::scoped_lock guard(lock);
    auto& described = made[members.data()];
    if (described.empty()) {
        for (const MemberName& member : members) {
            com::MemberDesc desc{};
            desc.id = member.id;
            desc.name = member.upperName;
            desc.kind = member.called ? com::InvokeKind::Method : com::InvokeKind::PropertyGet;
            desc.result = com::VT_VARIANT;
            described.push_back(desc);
        }
    }
    return described;
}

}  // namespace

const char* ErrorText(std::int32_t number) {
    switch (number) {
    case rterr::kInvalidCall: return "Invalid procedure call or argument";
    case rterr::kOutOfMemory: return "Out of memory";
    case rterr::kSubscript: return "Subscript out of range";
    case rterr::kTypeMismatch: return "Type mismatch";
    case rterr::kOutOfStack: return "Out of stack space";
    case rterr::kBadFileName: return "Bad file name or number";
    case rterr::kFileNotFound: return "File not found";
    case rterr::kBadFileMode: return "Bad file mode";
    case rterr::kFileExists: return "File already exists";
    case rterr::kPastEnd: return "Input past end of file";
    case rterr::kPermissionDenied: return "Permission denied";
    case rterr::kPathNotFound: return "Path not found";
    case rterr::kInvalidNull: return "Invalid use of Null";
    case rterr::kKeyExists: return "This key is already associated with an element of this collection";
    case rterr::kRegexSyntax: return "Syntax error in regular expression";
    case rterr::kRegexQuantifier: return "Unexpected quantifier";
    case rterr::kRegexBracket: return "Expected ']' in regular expression";
    case rterr::kRegexParenthesis: return "Expected ')' in regular expression";
    case rterr::kRegexRange: return "Invalid range in character set";
    case rterr::kElementNotFound: return "Element not found";
    default: return "Unknown runtime error";
    }
}

void Call::Expect(std::size_t least, std::size_t most) const {
    if (args.size() < least || args.size() > most) throw BadCall{DISP_E_BADPARAMCOUNT};
    for (std::size_t i = 0; i < least; ++i) {
        if (args[i].IsMissing()) throw BadCall{DISP_E_PARAMNOTOPTIONAL};
    }
}

HRESULT RuntimeObject::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT RuntimeObject::GetTypeInfo(std::uint32_t index, com::LCID, com::ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    try {
        *info = com::MakeNamedTypeInfo(ClassName(), Described(Members())).Detach();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT RuntimeObject::GetIDsOfNames(const com::IID& iid, const com::OLECHAR* const* names, std::uint32_t count,
                                     com::LCID, com::DISPID* ids) {
    if (com::IsWrongThread()) return RPC_E_WRONG_THREAD;
    if (iid != com::IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (count > 0 && (!names || !ids)) return E_POINTER;
    HRESULT answer = S_OK;
    for (std::uint32_t n = 0; n < count; ++n) {
        ids[n] = com::DISPID_UNKNOWN;
        // Only the member is named; the runtime's members take no named arguments.
        if (n > 0) {
            answer = DISP_E_UNKNOWNNAME;
            continue;
        }
        const std::string upper = UpperAscii(com::BstrView(names[n]));
        for (const MemberName& member : Members()) {
            if (upper == member.upperName) ids[n] = member.id;
        }
        if (ids[n] == com::DISPID_UNKNOWN) answer = DISP_E_UNKNOWNNAME;
    }
    return answer;
}

HRESULT RuntimeObject::Invoke(com::DISPID member, const com::IID& iid, com::LCID, std::uint16_t flags,
                              com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception,
                              std::uint32_t*) {
    if (com::IsWrongThread()) return RPC_E_WRONG_THREAD;
    if (iid != com::IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!params || (params->cArgs > 0 && !params->rgvarg)) return E_INVALIDARG;
    const bool put = flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF);
    const std::uint32_t named = params->cNamedArgs;
    if (named > params->cArgs || (named > 0 && (!put || named != 1 || !params->rgdispidNamedArgs ||
                                                 params->rgdispidNamedArgs[0] != com::DISPID_PROPERTYPUT))) {
        return DISP_E_NONAMEDARGS;
    }
    if (put && named != 1) return DISP_E_PARAMNOTOPTIONAL;
    try {
        Call call{member, flags, {}, nullptr};
        com::Variant value;
        if (put) {
            if (Failed(com::VariantCopyInd(value.Out(), &params->rgvarg[0]))) return DISP_E_TYPEMISMATCH;
            call.value = &value;
        }
        // The standard order is the last argument first.
        for (std::uint32_t i = params->cArgs; i > named; --i) {
            com::Variant arg;
            if (Failed(com::VariantCopyInd(arg.Out(), &params->rgvarg[i - 1]))) return DISP_E_TYPEMISMATCH;
            call.args.push_back(std::move(arg));
        }
        while (!KeepsLeftOutTail() && !call.args.empty() && call.args.back().IsMissing()) call.args.pop_back();
        com::Variant answer = Run(call);
        if (result) {
            com::VariantInit(result);
            *result = answer.Detach();
        }
        return S_OK;
    } catch (const RuntimeError& error) {
        Fill(exception, error.number);
        return DISP_E_EXCEPTION;
    } catch (const BadCall& bad) {
        return bad.code;
    } catch (const std::bad_alloc&) {
        Fill(exception, rterr::kOutOfMemory);
        return DISP_E_EXCEPTION;
    }
}

std::u16string TextOf(const com::Variant& value) {
    if (value.Type() == com::VT_NULL) Raise(rterr::kInvalidNull);
    if (value.Type() == com::VT_BSTR) return std::u16string(com::BstrView(value.Raw().bstrVal));
    com::Variant text;
    if (Failed(com::VariantChangeType(text.Out(), &value.Raw(), com::VARIANT_ALPHABOOL, com::VT_BSTR))) {
        Raise(rterr::kTypeMismatch);
    }
    return std::u16string(com::BstrView(text.Raw().bstrVal));
}

std::int32_t LongOf(const com::Variant& value) {
    if (value.Type() == com::VT_NULL) Raise(rterr::kInvalidNull);
    com::Variant number;
    const HRESULT converted = com::VariantChangeType(number.Out(), &value.Raw(), 0, com::VT_I4);
    if (converted == DISP_E_OVERFLOW) Raise(rterr::kInvalidCall);
    if (Failed(converted)) Raise(rterr::kTypeMismatch);
    return number.I4();
}

bool BoolOf(const com::Variant& value) {
    if (value.Type() == com::VT_NULL) Raise(rterr::kInvalidNull);
    com::Variant truth;
    if (Failed(com::VariantChangeType(truth.Out(), &value.Raw(), 0, com::VT_BOOL))) Raise(rterr::kTypeMismatch);
    return truth.Bool();
}

com::Variant MakeText(std::u16string_view text) {
    if (text.size() > kMaxTextLength) Raise(rterr::kOutOfMemory);
    com::VARIANT raw{};
    raw.vt = com::VT_BSTR;
    raw.bstrVal = com::SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
    if (!raw.bstrVal) Raise(rterr::kOutOfMemory);
    return com::Variant::Adopt(raw);
}

com::Variant MakeArray(std::vector<com::Variant> items) {
    const com::SAFEARRAYBOUND bound{static_cast<std::uint32_t>(items.size()), 0};
    com::VARIANT raw{};
    raw.parray = com::SafeArrayCreate(com::VT_VARIANT, 1, &bound);
    if (!raw.parray) Raise(rterr::kOutOfMemory);
    raw.vt = com::VT_ARRAY | com::VT_VARIANT;
    auto* data = static_cast<com::VARIANT*>(raw.parray->pvData);
    for (std::size_t i = 0; i < items.size(); ++i) data[i] = items[i].Detach();
    return com::Variant::Adopt(raw);
}

com::Variant EnumeratorOver(std::vector<com::Variant> items) {
    auto shared = std::make_shared<const std::vector<com::Variant>>(std::move(items));
    auto enumerator = com::New<SnapshotEnumerator>(std::move(shared));
    return com::Variant(static_cast<com::IUnknown*>(enumerator.Get()));
}

}  // namespace orv::script::runtime
