#pragma once
// Plugs the Qt event loop into the platform dispatcher: a call a worker queues for the main
// thread wakes the loop, which runs the queued calls there. One per process, made on the
// main thread after the application object; it unplugs itself when it goes.
#include <QObject>

namespace orv {

class DispatcherWaker final : public QObject {
public:
    DispatcherWaker();
    ~DispatcherWaker() override;
    DispatcherWaker(const DispatcherWaker&) = delete;
    DispatcherWaker& operator=(const DispatcherWaker&) = delete;
};

}  // namespace orv
