#pragma once
// Questions put to the user by non-visual code (a name to use instead of one that is taken),
// answered by whatever the program plugs in: a dialog in a Qt program, a script in tests.
// Without a prompter every question is cancelled, as a headless program must not block.
//
// Threads: the main thread only.
#include <exception>
#include <string>
#include <string_view>

namespace orv {

// The silent abort: ends an operation the user cancelled; callers show no message for it.
class EAbort final : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Asks for a text under caption with prompt, value preset; false when cancelled, and
    // value is then left as it was.
    virtual bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) = 0;
};

// The prompter in use, not owned; nullptr for none. It must outlive its use.
Prompter* CurrentPrompter();
void SetPrompter(Prompter* prompter);

// CurrentPrompter's answer, or false without a prompter.
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value);

}  // namespace orv
