#include "platform/com/OleControl.h"

#include <mutex>
#include <utility>

namespace orv::com {
namespace {

std::mutex resolverLock;
WidgetResolver& Resolver() {
    static WidgetResolver resolver;
    return resolver;
}

}  // namespace

void SetWidgetResolver(WidgetResolver resolver) {
    std::scoped_lock lock(resolverLock);
    Resolver() = std::move(resolver);
}

void* WidgetOfWindow(NativeWindow id) {
    WidgetResolver resolver;
    {
        std::scoped_lock lock(resolverLock);
        resolver = Resolver();
    }
    return (resolver && id != 0) ? resolver(id) : nullptr;
}

}  // namespace orv::com
