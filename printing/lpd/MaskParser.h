#pragma once
// Scores a requested queue name against a queue name that may hold wildcards: "?" stands
// for any one character, "*" for the rest. The best-scoring queue takes the job.
#include <string_view>

namespace orv {

class TMaskParser final {
public:
    static constexpr char kAnyOne = '?';
    static constexpr char kRest = '*';

    // The number of characters that matched exactly, or -1 when mask does not take name.
    // A mask beginning with "*" scores 0 for any name; an empty mask takes nothing; an
    // empty name scores 0 against any other mask. Case counts.
    int Score(std::string_view mask, std::string_view name) const;
};

}  // namespace orv
