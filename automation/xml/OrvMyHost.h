#pragma once
// TOrvMyCustomHost: a session whose host is the program itself. There is no transport: the
// program grants the connection (SetRemoteConnected), supplies each screen as a field list
// (OnGetScreenFields through GetScreenFields, or by filling the lists and calling
// NotifyScreen) and hears of the input when an AID is sent (OnSendInputFields). To the
// screen control, the waits, the trace and the wrappers it is an ordinary session.
//
// The screen is 24 × 80 as far as GetRows and GetCols tell, whatever size the field lists
// have; the character buffer is the base's Chars plane, written from the fields.
//
// Threaded mode (SetThreaded): connection changes, notifications and the input callback go
// through a worker (ThreadedHost.h) in the order they were asked for; notifications and
// OnSendInputFields run on the main thread, OnConnectRemote on the worker. SendAid,
// GetScreenFields and SetAidKey run on their caller's thread in both modes.
//
// Threads: SetThreaded and the destructor on the main thread (freeing the worker waits for it
// and keeps serving its hand-offs meanwhile). Field objects are read and written under the
// screen lock.
#include "engine/session/OrvComApi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orv {

class TThreadedHost;

class TOrvMyCustomHost : public TOrvComApi {
public:
    // RemoteState values.
    static constexpr std::uint8_t kRemoteDisconnected = 0;
    static constexpr std::uint8_t kRemoteConnecting = 1;  // threaded mode only
    static constexpr std::uint8_t kRemoteConnected = 2;

    using TGetScreenFieldsEvent = std::function<void(THostFields& hostFields)>;
    using TSendInputFieldsEvent = std::function<void(const std::string& aidString, THostFields& inputFields)>;

    explicit TOrvMyCustomHost(Component* owner = nullptr);
    ~TOrvMyCustomHost() override;

    std::uint8_t RemoteState() const { return m_remoteState.load(); }
    // For the worker: commands 1 and 2 write the state on its thread.
    void StoreRemoteState(std::uint8_t state) { m_remoteState = state; }

    bool Threaded() const { return m_worker != nullptr; }
    // On makes the worker, off frees it (disconnecting a connected session first, on the
    // main thread). Main thread only.
    void SetThreaded(bool value);

    // Fills the field list of a new screen (GetScreenFields), on the caller's thread.
    TGetScreenFieldsEvent OnGetScreenFields;
    // The AID name and the edit-field list after an AID; threaded mode only, main thread.
    TSendInputFieldsEvent OnSendInputFields;
    // Replace the built-in grant and end of a connection; report through SetRemoteConnected.
    OrvNotifyEvent OnConnectRemote;
    OrvNotifyEvent OnDisconnectRemote;

    virtual void NotifyLock();
    virtual void NotifyUnlock();
    // ceScreenChanged, then ceSessionState when sessionChanged, then when lockChanged the
    // keyboard state flips (threaded: always ceKbdUnLocked, queued after the other two).
    virtual void NotifyScreen(bool sessionChanged, bool lockChanged);
    virtual void NotifySessionState();
    // With OnGetScreenFields: a new screen, the handler fills it (under the screen lock),
    // then ceScreenChanged and ceKbdUnLocked. Without: the current lists are emptied.
    virtual void GetScreenFields();
    virtual void ConnectRemote();
    virtual void DisconnectRemote();

    // The program's answer to a connect or disconnect (see the state rules in the .cpp).
    void SetRemoteConnected(bool connected);
    // Runs OnSendInputFields with the current AID name and edit list, when assigned.
    void SendInputFields();

    // Count cells from the 1-based position on: text's characters, then 0 (empty) cells.
    // Cells outside the buffer are skipped.
    void PutBufferText(int position, int count, std::string_view text);
    // PutBufferText of every modified edit field.
    void WriteModifiedFields();

    void SetAidKey(std::uint8_t number) override;
    // The character buffer made anew from the host fields: their texts, their attribute
    // cells, empty cells elsewhere. No list is rebuilt.
    void UpdateFields() override;
    void NotifyEvent(std::uint8_t code) override;
    void Connect() override;
    void Disconnect() override { DisconnectRemote(); }
    // Records the name as the screen's AID; false for an empty name. Otherwise ceSendAid,
    // OnSendAid, the modified fields into the buffer, ceKbdLocked and (threaded, with
    // OnSendInputFields) the input command.
    bool SendAid(const std::string& name) override;
    bool IsConnected() const override { return RemoteState() == kRemoteConnected; }
    // One character a cell (empty and attribute cells read as blanks), two with eab (the
    // second a blank: no extended attributes are kept). EParameterError "Invalid row".
    std::string GetRowText(int row, bool attr, bool eab) override;
    std::string GetConversionTable() const override { return {}; }
    void SetConversionTable(const std::string& /*name*/) override {}

protected:
    using TOrvComApi::SetStoredSessionState;
    // SendAid without the input command: what a session that answers an AID itself sends.
    bool SendAidSteps(const std::string& name);

private:
    void Queue(std::uint8_t command);
    void RebuildEditFields();
    void FreeWorker();

    std::atomic<std::uint8_t> m_remoteState{kRemoteDisconnected};
    std::unique_ptr<TThreadedHost> m_worker;
};

}  // namespace orv
