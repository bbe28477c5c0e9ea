#include "platform/qt/DispatcherWaker.h"

#include <QMetaObject>

#include "platform/Dispatcher.h"

namespace orv {

DispatcherWaker::DispatcherWaker() {
    Dispatcher::ClaimMainThread();
    // Runs in the queuing thread; the queued connection brings the call to this object's thread.
    Dispatcher::SetWaker([this] {
        QMetaObject::invokeMethod(this, [] { Dispatcher::ProcessPending(); }, Qt::QueuedConnection);
    });
}

DispatcherWaker::~DispatcherWaker() { Dispatcher::SetWaker({}); }

}  // namespace orv
