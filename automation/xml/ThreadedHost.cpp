/*
 * Runs a session's commands one by one on a worker thread. Queue stores a command and signals the
 * worker, which drains the queue and then waits again. Notifications and the input callback are
 * passed to the main thread and finish there before the next command starts, so events arrive in
 * the order queued.
 */
#include "automation/xml/ThreadedHost.h"

#include "automation/xml/OrvMyHost.h"
#include "engine/base/OrvConsts.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"

#include <exception>
#include <optional>

namespace orv {

TThreadedHost::TThreadedHost(TOrvMyCustomHost& host) : m_host(host), m_thread([this] { Execute(); }) {}

TThreadedHost::~TThreadedHost() {
    m_stop.Set();
    m_thread.Join(kInfinite);
}

void TThreadedHost::Queue(Command command) {
    {
        std::scoped_lock lock(m_queueLock);
        m_queue.push_back(command);
    }
    m_work.Set();
}

void TThreadedHost::Execute() {
    for (;;) {
        const auto which = WaitAny({&m_work, &m_stop}, kInfinite);
        if (which != 0u) return;
        // The work event is auto-reset and several Queue calls may leave a single signal, so one
        // wake-up has to empty the whole queue.
        RunQueued();
    }
}

void TThreadedHost::RunQueued() {
    for (;;) {
        std::optional<Command> command;
        {
            std::scoped_lock lock(m_queueLock);
            if (m_queue.empty()) return;
            command = m_queue.front();
            m_queue.pop_front();
        }
        try {
            // Run without the queue lock, so a handler can queue further commands.
            Run(*command);
        } catch (const std::exception& e) {
            m_host.WriteLog(1, Format("Host command %d failed: %s", static_cast<int>(*command), e.what()));
            m_host.FlushLogs();
        } catch (...) {
            m_host.WriteLog(1, Format("Host command %d failed", static_cast<int>(*command)));
            m_host.FlushLogs();
        }
    }
}

void TThreadedHost::Run(Command command) {
    switch (command) {
    case kConnect: m_host.ConnectRemote(); break;
    case kConnected:
        // The state is stored first, so that handlers of the notification already find it changed.
        m_host.StoreRemoteState(TOrvMyCustomHost::kRemoteConnected);
        Notify(ceSessionConnected);
        break;
    case kDisconnected:
        m_host.StoreRemoteState(TOrvMyCustomHost::kRemoteDisconnected);
        Notify(ceSessionDisconnected);
        break;
    case kConnectFailed: Notify(ceSessionConnectFail); break;
    case kSendInputFields: Dispatcher::InvokeBlocking([this] { m_host.SendInputFields(); }); break;
    case kScreenChanged: Notify(ceScreenChanged); break;
    case kKbdLocked: Notify(ceKbdLocked); break;
    case kKbdUnLocked: Notify(ceKbdUnLocked); break;
    case kSessionState: Notify(ceSessionState); break;
    }
}

void TThreadedHost::Notify(std::uint8_t code) {
    // One slot is enough: the worker waits in InvokeBlocking, so no second code is stored before
    // this one is read.
    m_pendingEvent = code;
    Dispatcher::InvokeBlocking([this] { m_host.NotifyEvent(m_pendingEvent.load()); });
}

}  // namespace orv
