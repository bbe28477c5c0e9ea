#pragma once
// The arguments of one call by name after conversion to the member's declared types, in
// declared order, and the member's result. Generated thunks read the arguments with the
// typed getters, call the member and store its result; by-reference arguments are written
// back to the frame (Put) and from there to the caller.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace orv::com {

class CallFrame {
public:
    // Most parameters a described member may have; the generator refuses more.
    static constexpr std::size_t kMaxParams = 16;

    Variant& Arg(std::size_t index) { return m_args[index]; }
    const Variant& Arg(std::size_t index) const { return m_args[index]; }

    std::int16_t I2(std::size_t index) const { return m_args[index].I2(); }
    std::int32_t I4(std::size_t index) const { return m_args[index].I4(); }
    double R8(std::size_t index) const { return m_args[index].R8(); }
    bool Bool(std::size_t index) const { return m_args[index].Bool(); }
    std::uint8_t UI1(std::size_t index) const { return m_args[index].UI1(); }
    std::string Ansi(std::size_t index) const { return m_args[index].Ansi(); }
    ComPtr<IDispatch> Dispatch(std::size_t index) const { return m_args[index].Dispatch(); }
    ComPtr<IUnknown> Unknown(std::size_t index) const { return m_args[index].Unknown(); }
    std::vector<std::uint8_t> Bytes(std::size_t index) const { return m_args[index].Bytes(); }

    // A by-reference argument's new value.
    template <class T>
    void Put(std::size_t index, const T& value) { m_args[index] = MakeValue(value); }
    template <class T>
    void SetResult(const T& value) { m_result = MakeValue(value); }

    Variant& Result() { return m_result; }

private:
    template <class T>
    static Variant MakeValue(const T& value) {
        if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
            return Variant(std::span<const std::uint8_t>(value), 1);  // gets give lower bound 1
        } else if constexpr (std::is_same_v<T, std::string>) {
            return Variant(std::string_view(value));
        } else if constexpr (std::is_same_v<T, Variant>) {
            return value;
        } else if constexpr (requires { value.Get(); }) {
            return Variant(value.Get());
        } else if constexpr (std::is_enum_v<T>) {
            return Variant(static_cast<std::int32_t>(value));
        } else {
            return Variant(value);
        }
    }

    std::array<Variant, kMaxParams> m_args;
    Variant m_result;
};

}  // namespace orv::com
