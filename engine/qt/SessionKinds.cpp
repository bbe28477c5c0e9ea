#include "engine/qt/SessionKinds.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/base/TextCase.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/NeverDestroyed.h"

namespace orv {

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, SessionKinds::Maker> makers{
        {"TN3270", [] { return std::unique_ptr<TOrvTelnet>(TOrvComApi::Make<TOrv3270E>()); }},
        {"TN5250", [] { return std::unique_ptr<TOrvTelnet>(TOrvComApi::Make<TOrv5250>()); }},
    };
};

Registry& TheRegistry() {
    static NeverDestroyed<Registry> registry;
    return registry.Get();
}

}  // namespace

void SessionKinds::Register(const std::string& sessionType, Maker maker) {
    Registry& registry = TheRegistry();
    std::scoped_lock guard(registry.lock);
    if (maker)
        registry.makers[UpperAscii(sessionType)] = std::move(maker);
    else
        registry.makers.erase(UpperAscii(sessionType));
}

bool SessionKinds::Knows(std::string_view sessionType) {
    Registry& registry = TheRegistry();
    std::scoped_lock guard(registry.lock);
    return registry.makers.contains(UpperAscii(sessionType));
}

std::unique_ptr<TOrvTelnet> SessionKinds::Make(std::string_view sessionType) {
    Maker maker;
    {
        Registry& registry = TheRegistry();
        std::scoped_lock guard(registry.lock);
        const auto found = registry.makers.find(UpperAscii(sessionType));
        if (found == registry.makers.end()) return nullptr;
        maker = found->second;
    }
    return maker();
}

}  // namespace orv
