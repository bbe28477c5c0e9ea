#pragma once
// Calls an object by name from C++: Get, Put, PutRef and Call with C++ values, arguments in
// natural order (reversed into the standard order here). The DISPIDs of names are cached per
// client. A failure throws DispatchError with the HRESULT, the source and the description;
// for DISP_E_EXCEPTION these come from the callee's EXCEPINFO.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/com/Dispatch.h"
#include "platform/com/OleError.h"
#include "platform/com/Variant.h"

namespace orv::com {

class DispatchError : public OleError {
public:
    DispatchError(HRESULT code, std::string source, const std::string& description, std::uint32_t helpContext,
                  std::int32_t argument)
        : OleError(code, description, helpContext), m_source(std::move(source)), m_argument(argument) {}

    const std::string& Source() const { return m_source; }
    // The caller's argument (0 = the first in natural order) that failed; -1 when none.
    std::int32_t Argument() const { return m_argument; }

private:
    std::string m_source;
    std::int32_t m_argument;
};

class DispatchClient {
public:
    explicit DispatchClient(ComPtr<IDispatch> object) : m_object(std::move(object)) {}

    Variant Get(std::string_view name, std::initializer_list<Variant> args = {});
    void Put(std::string_view name, const Variant& value, std::initializer_list<Variant> index = {});
    void PutRef(std::string_view name, const Variant& value, std::initializer_list<Variant> index = {});
    Variant Call(std::string_view name, std::initializer_list<Variant> args = {});
    // The same with arguments made at run time (natural order).
    Variant CallArgs(std::string_view name, std::span<const Variant> args);
    void PutArgs(std::string_view name, const Variant& value, std::span<const Variant> index);

    // The member's DISPID, asked once per name (any letter case) and then kept.
    DISPID IdOf(std::string_view name);
    const ComPtr<IDispatch>& Object() const { return m_object; }

private:
    Variant Invoke(std::string_view name, std::uint16_t flags, std::span<const Variant> args, const Variant* value);

    ComPtr<IDispatch> m_object;
    std::unordered_map<std::string, DISPID> m_ids;
};

}  // namespace orv::com
