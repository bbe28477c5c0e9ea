#pragma once
// The arguments of one call by name after conversion to the member's declared types, in
// declared order, and the member's result. Generated thunks read the arguments with the
// typed getters, call the member and store its result; by-reference arguments are written
// back to the frame (Put) and from there to the caller.
#include <cstddef>
#include <new>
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

    // Only the member's own parameters are made and cleared: a call by name must stay cheap.
    explicit CallFrame(std::size_t count) : m_count(count < kMaxParams ? count : kMaxParams) {
        for (std::size_t i = 0; i < m_count; ++i) new (&m_storage[i]) Variant();
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;
    ~CallFrame() {
        for (std::size_t i = 0; i < m_count; ++i) Args()[i].~Variant();
    }

    Variant& Arg(std::size_t index) { return Args()[index]; }
    const Variant& Arg(std::size_t index) const { return Args()[index]; }

    std::int16_t I2(std::size_t index) const { return Arg(index).I2(); }
    std::int32_t I4(std::size_t index) const { return Arg(index).I4(); }
    double R8(std::size_t index) const { return Arg(index).R8(); }
    bool Bool(std::size_t index) const { return Arg(index).Bool(); }
    std::uint8_t UI1(std::size_t index) const { return Arg(index).UI1(); }
    std::string Ansi(std::size_t index) const { return Arg(index).Ansi(); }
    ComPtr<IDispatch> Dispatch(std::size_t index) const { return Arg(index).Dispatch(); }
    ComPtr<IUnknown> Unknown(std::size_t index) const { return Arg(index).Unknown(); }
    std::vector<std::uint8_t> Bytes(std::size_t index) const { return Arg(index).Bytes(); }

    // A by-reference argument's new value.
    template <class T>
    void Put(std::size_t index, const T& value) { Arg(index) = MakeValue(value); }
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

    Variant* Args() { return std::launder(reinterpret_cast<Variant*>(m_storage)); }
    const Variant* Args() const { return std::launder(reinterpret_cast<const Variant*>(m_storage)); }

    std::size_t m_count;
    alignas(Variant) std::byte m_storage[kMaxParams][sizeof(Variant)];
    Variant m_result;
};

}  // namespace orv::com
