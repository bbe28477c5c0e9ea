#pragma once
// The toy object of the calls-by-name tests and of the Invoke fuzz target: every kind of
// member the toy description holds, with behaviour simple enough to predict.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ToyLib.h"
#include "platform/com/DispatchObject.h"
#include "platform/com/EnumVariant.h"
#include "platform/com/OleError.h"

namespace toy {

class ToyEnumerator final : public orv::com::VariantEnumerator {
public:
    explicit ToyEnumerator(std::vector<std::string> items) : m_items(std::move(items)) {}

protected:
    std::uint32_t ItemCount() override { return static_cast<std::uint32_t>(m_items.size()); }
    orv::com::Variant ItemAt(std::uint32_t index) override { return orv::com::Variant(m_items.at(index)); }
    orv::com::ComPtr<orv::com::IEnumVARIANT> MakeClone() override { return orv::com::New<ToyEnumerator>(m_items); }

private:
    std::vector<std::string> m_items;
};

class Toy final : public orv::com::DispatchObject<Toy, IToy> {
public:
    static const orv::com::CoclassDesc& Coclass() { return ToyCoclass(); }

    std::int32_t Ping() override { return 1; }

    std::string GetItem(std::int32_t index) override { return m_items.at(Checked(index)); }
    void SetItem(std::int32_t index, const std::string& value) override { m_items.at(Checked(index)) = value; }

    std::string Greet(const std::string& name, std::int32_t times, const orv::com::Variant& suffix) override {
        if (times > 100) throw std::invalid_argument("Too many greetings");
        std::string text;
        for (std::int32_t i = 0; i < times; ++i) text += (i ? " " : "") + name;
        return text + (suffix.IsMissing() ? std::string("!") : suffix.ToAnsi());
    }

    std::int32_t Add(std::int32_t a, std::int32_t b) override { return Narrow(std::int64_t{a} + b); }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(m_items.size()); }

    void Twice(std::int32_t& value, std::string& text) override {
        value = Narrow(std::int64_t{value} * 2);
        text += text;
    }

    std::string GetName() override { return m_name; }
    void SetName(const std::string& value) override { m_name = value; }

    void Fail(std::int32_t code, const std::string& message) override {
        if (code == 0) throw std::runtime_error(message);
        throw orv::com::OleError(code, message, 4711);
    }

    ToyColour GetColour() override { return m_colour; }
    void SetColour(ToyColour value) override { m_colour = value; }

    std::vector<std::uint8_t> GetData() override { return m_data; }
    void SetData(const std::vector<std::uint8_t>& value) override { m_data = value; }

    orv::com::ComPtr<orv::com::IDispatch> GetBuddy() override { return m_buddy; }
    void SetRefBuddy(const orv::com::ComPtr<orv::com::IDispatch>& value) override { m_buddy = value; }

    std::string Flag(bool on, double scale, const std::string& tag) override {
        return (on ? "on " : "off ") + orv::com::Variant(scale).ToAnsi() + " " + tag;
    }

    orv::com::Variant Mix(std::int16_t small, std::uint8_t tiny, double real, const orv::com::Variant& any,
                          const orv::com::ComPtr<orv::com::IUnknown>& thing) override {
        return orv::com::Variant(std::to_string(small) + "/" + std::to_string(tiny) + "/" +
                                 orv::com::Variant(real).ToAnsi() + "/" + any.ToAnsi() + "/" + (thing ? "object" : "none"));
    }

    orv::com::ComPtr<orv::com::IUnknown> NewEnum() override { return orv::com::New<ToyEnumerator>(m_items); }

private:
    static std::int32_t Narrow(std::int64_t value) {
        if (value < INT32_MIN || value > INT32_MAX) throw orv::com::OleError(orv::DISP_E_OVERFLOW);
        return static_cast<std::int32_t>(value);
    }

    // Items are 1-based, as a collection's client expects; others fail as an unresolved index.
    std::size_t Checked(std::int32_t index) const {
        if (index < 1 || static_cast<std::size_t>(index) > m_items.size()) {
            throw orv::com::OleError(orv::CTL_E_INVALIDPROPERTYARRAYINDEX, "Invalid index " + std::to_string(index));
        }
        return static_cast<std::size_t>(index - 1);
    }

    std::vector<std::string> m_items{"red", "green", "blue"};
    std::string m_name = "toy";
    ToyColour m_colour = tcGreen;
    std::vector<std::uint8_t> m_data{1, 2, 3};
    orv::com::ComPtr<orv::com::IDispatch> m_buddy;
};

}  // namespace toy
