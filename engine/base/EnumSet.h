#pragma once
// A set of enumeration members kept as a bit mask: member n is bit n, as the stored forms
// (streams, profiles) expect.
#include <cstdint>
#include <initializer_list>

namespace orv {

template <class E, unsigned N>
class EnumSet {
    static_assert(N >= 1 && N <= 32, "the set must fit a 32-bit mask");

public:
    static constexpr std::uint32_t kMask = N == 32 ? 0xFFFFFFFFu : ((1u << N) - 1u);

    constexpr EnumSet() = default;
    // Implicit so that a single member reads as a set: attr + TORVAttrTypes::attModified.
    constexpr EnumSet(E member) : m_bits(Bit(member)) {}
    constexpr EnumSet(std::initializer_list<E> members) {
        for (E m : members) m_bits |= Bit(m);
    }

    // Bits at N and above are dropped.
    static constexpr EnumSet FromBits(std::uint32_t bits) {
        EnumSet s;
        s.m_bits = bits & kMask;
        return s;
    }
    constexpr std::uint32_t Bits() const { return m_bits; }

    constexpr bool Contains(E member) const { return (m_bits & Bit(member)) != 0; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr EnumSet& Include(E member) {
        m_bits |= Bit(member);
        return *this;
    }
    constexpr EnumSet& Exclude(E member) {
        m_bits &= ~Bit(member);
        return *this;
    }

    friend constexpr EnumSet operator+(EnumSet a, EnumSet b) { return FromBits(a.m_bits | b.m_bits); }
    friend constexpr EnumSet operator-(EnumSet a, EnumSet b) { return FromBits(a.m_bits & ~b.m_bits); }
    friend constexpr EnumSet operator*(EnumSet a, EnumSet b) { return FromBits(a.m_bits & b.m_bits); }
    friend constexpr bool operator==(EnumSet a, EnumSet b) { return a.m_bits == b.m_bits; }

private:
    static constexpr std::uint32_t Bit(E member) { return (1u << static_cast<unsigned>(member)) & kMask; }

    std::uint32_t m_bits = 0;
};

}  // namespace orv
