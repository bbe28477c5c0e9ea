#include "platform/com/DispatchClient.h"

#include <vector>

#include "platform/com/CallFrame.h"

namespace orv::com {
namespace {

std::string UpperAscii(std::string_view name) {
    std::string upper(name);
    for (auto& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return upper;
}

[[noreturn]] void Throw(HRESULT code, EXCEPINFO& info, std::int32_t argument) {
    std::string source;
    std::string description;
    std::uint32_t helpContext = 0;
    if (code == DISP_E_EXCEPTION) {
        if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
        source = AnsiFromBstr(info.bstrSource);
        description = AnsiFromBstr(info.bstrDescription);
        helpContext = info.dwHelpContext;
        if (Failed(info.scode)) code = info.scode;
        ClearExcepInfo(info);
    }
    if (description.empty()) description = HResultText(code);
    throw DispatchError(code, std::move(source), description, helpContext, argument);
}

std::span<const Variant> Span(std::initializer_list<Variant> args) { return {args.begin(), args.size()}; }

}  // namespace

DISPID DispatchClient::IdOf(std::string_view name) {
    std::string key = UpperAscii(name);
    if (const auto found = m_ids.find(key); found != m_ids.end()) return found->second;
    const Bstr wide(name);
    const OLECHAR* names[] = {wide.Get()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT looked = m_object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (Failed(looked)) {
        EXCEPINFO none{};
        Throw(looked, none, -1);
    }
    m_ids.emplace(std::move(key), id);
    return id;
}

Variant DispatchClient::Get(std::string_view name, std::initializer_list<Variant> args) {
    return Invoke(name, DISPATCH_PROPERTYGET, Span(args), nullptr);
}

void DispatchClient::Put(std::string_view name, const Variant& value, std::initializer_list<Variant> index) {
    Invoke(name, DISPATCH_PROPERTYPUT, Span(index), &value);
}

void DispatchClient::PutRef(std::string_view name, const Variant& value, std::initializer_list<Variant> index) {
    Invoke(name, DISPATCH_PROPERTYPUTREF, Span(index), &value);
}

Variant DispatchClient::Call(std::string_view name, std::initializer_list<Variant> args) {
    return CallArgs(name, Span(args));
}

Variant DispatchClient::CallArgs(std::string_view name, std::span<const Variant> args) {
    return Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr);
}

void DispatchClient::PutArgs(std::string_view name, const Variant& value, std::span<const Variant> index) {
    Invoke(name, DISPATCH_PROPERTYPUT, index, &value);
}

Variant DispatchClient::Invoke(std::string_view name, std::uint16_t flags, std::span<const Variant> args,
                               const Variant* value) {
    if (!m_object) throw OleError(E_POINTER);
    const DISPID id = IdOf(name);
    // The callee may write back through references the caller placed in the values, never
    // into the values themselves, so shallow copies in reverse order serve.
    const std::size_t count = args.size() + (value ? 1 : 0);
    if (count > CallFrame::kMaxParams) throw OleError(DISP_E_BADPARAMCOUNT);
    VARIANT ordered[CallFrame::kMaxParams];
    std::size_t at = 0;
    if (value) ordered[at++] = value->Raw();
    for (auto it = args.end(); it != args.begin();) ordered[at++] = (--it)->Raw();
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{ordered, value ? &putId : nullptr, static_cast<std::uint32_t>(count), value ? 1u : 0u};
    Variant result;
    EXCEPINFO info{};
    std::uint32_t argumentError = 0;
    const HRESULT called = m_object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.Out(), &info,
                                            &argumentError);
    if (Failed(called)) {
        std::int32_t argument = -1;
        if ((called == DISP_E_TYPEMISMATCH || called == DISP_E_PARAMNOTOPTIONAL || called == DISP_E_OVERFLOW) &&
            argumentError < count) {
            // Back to natural order; a put's value is the last argument.
            argument = static_cast<std::int32_t>(count - 1 - argumentError);
        }
        Throw(called, info, argument);
    }
    return result;
}

}  // namespace orv::com
