#pragma once
// The local keyboard functions, once: each code a keyboard map stores, the name the keyboard
// editor shows for it, and what the emulator does when the key is pressed. Rows without an
// action are codes the keyboard sends to the host as attention keys; the attention-key
// vocabulary answers which key each is.
//
// Pure constant data; safe from any thread.
#include <cstdint>
#include <span>
#include <string_view>

namespace orv {

class EmulatorCore;

struct LocalFunction {
    // Whether a selection made with the select keys survives the function.
    enum class Selection : std::uint8_t { Ends, Kept };

    std::string_view code;
    std::string_view displayName;  // empty: the editor lists the code by itself
    void (*action)(EmulatorCore& core, std::uint8_t shift);
    Selection selection = Selection::Ends;
};

// In the order the keyboard editor lists the named ones.
std::span<const LocalFunction> LocalFunctions();
// The row of code, ignoring ASCII case; null when none.
const LocalFunction* FindLocalFunction(std::string_view code);

}  // namespace orv
