#pragma once
// Raises a flag for a scope and puts back what it was, also when the scope throws; a nested
// scope leaves the outer one's flag raised.
#include <utility>

namespace orv {

class FlagScope final {
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_was(std::exchange(flag, true)) {}
    ~FlagScope() { m_flag = m_was; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

}  // namespace orv
