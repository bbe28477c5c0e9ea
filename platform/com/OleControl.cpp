#include "platform/com/OleControl.h"

#include "platform/com/ErrorInfo.h"
#include "platform/NeverDestroyed.h"

#include <mutex>
#include <utility>

namespace orv::com {
namespace {

std::mutex resolverLock;
WidgetResolver& Resolver() {
    static NeverDestroyed<WidgetResolver> resolver;
    return resolver.Get();
}

std::mutex frameLock;
PropertyFrameForm& Frame() {
    static NeverDestroyed<PropertyFrameForm> form;
    return form.Get();
}

}  // namespace

void SetPropertyFrameForm(PropertyFrameForm form) {
    std::scoped_lock lock(frameLock);
    Frame() = std::move(form);
}

bool HasPropertyFrameForm() {
    std::scoped_lock lock(frameLock);
    return static_cast<bool>(Frame());
}

HRESULT OleCreatePropertyFrame(const PropertyFrameRequest& request) {
    PropertyFrameForm form;
    {
        std::scoped_lock lock(frameLock);
        form = Frame();
    }
    if (!form) return ReportError({E_FAIL, IID_NULL, "OrvLib", kNeedsDisplayText});
    return form(request);
}

void SetWidgetResolver(WidgetResolver resolver) {
    std::scoped_lock lock(resolverLock);
    Resolver() = std::move(resolver);
}

bool HasWidgetResolver() {
    std::scoped_lock lock(resolverLock);
    return static_cast<bool>(Resolver());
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
