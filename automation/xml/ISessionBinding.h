#pragma once
// The session an object reads its screens from. A broker hands its session to an attached
// producer that offers this interface.
#include <string_view>

namespace orv {

class TOrvComApi;

class ISessionBinding {
public:
    static constexpr std::string_view kIid = "{435F0A6D-EC95-4353-B7F8-7494EF12765F}";

    virtual ~ISessionBinding() = default;
    // Not owned; null unbinds.
    virtual void SetSession(TOrvComApi* session) = 0;
    virtual TOrvComApi* GetSession() const = 0;
};

}  // namespace orv
