#pragma once
// Makes a session of a kind named by its session type ("TN3270", "TN5250", "TN3812"): the
// connection dialog edits a scratch session of the edited session's kind. The two display kinds
// are known here; the floors above add theirs (the printer sessions: InstallPrinterSessionKinds).
//
// Threads: the main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orv {

class TOrvTelnet;

class SessionKinds final {
public:
    using Maker = std::function<std::unique_ptr<TOrvTelnet>()>;

    // Replaces the maker of that type; an empty maker removes it.
    static void Register(const std::string& sessionType, Maker maker);
    // A new session without owner, or null for a type no maker knows (compared without case).
    static std::unique_ptr<TOrvTelnet> Make(std::string_view sessionType);
    static bool Knows(std::string_view sessionType);
};

}  // namespace orv
