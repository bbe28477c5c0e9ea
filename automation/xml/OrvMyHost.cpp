/*
 * Plays the host side of a session inside the program: field lists become the character buffer,
 * and state changes become session events. A screen change passes through NotifyEvent, which
 * rebuilds the edit list and the buffer before the base class tells its listeners. An AID goes the
 * other way: its name is recorded, modified fields are written into the buffer and the keyboard is
 * reported locked. With a worker present, connection changes and the Notify calls are queued to it
 * instead of being raised at once. The lists and the buffer are shared between threads under the
 * screen lock.
 */
#include "automation/xml/OrvMyHost.h"

#include "automation/xml/ThreadedHost.h"
#include "engine/base/OrvExceptions.h"

#include <algorithm>
#include <cstddef>

namespace orv {

namespace {

constexpr std::int32_t kHostRows = 24;
constexpr std::int32_t kHostCols = 80;
constexpr char kHostType[] = "MYHOST";
constexpr std::uint8_t kEmptyCell = 0;
constexpr std::uint8_t kAttributeCell = 1;

}  // namespace

TOrvMyCustomHost::TOrvMyCustomHost(Component* owner) : TOrvComApi(owner) {
    SetStoredScreenSize(kHostRows, kHostCols);
    SetSessionType(kHostType);
}

TOrvMyCustomHost::~TOrvMyCustomHost() {
    // The last disconnect of the worker reaches nobody: dispatch stops first.
    MarkDestroying();
    FreeWorker();
}

void TOrvMyCustomHost::SetThreaded(bool value) {
    if (value == Threaded()) return;
    if (value) {
        m_worker = std::make_unique<TThreadedHost>(*this);
        return;
    }
    FreeWorker();
}

void TOrvMyCustomHost::FreeWorker() {
    if (!m_worker) return;
    // A session still connecting also gets the disconnect, not only a connected one. It must be
    // queued before the reset, since the worker has to be alive to run it.
    if (RemoteState() != kRemoteDisconnected) m_worker->Queue(TThreadedHost::kDisconnected);
    m_worker.reset();  // joins; the queued commands run first
}

// Needs a worker: callers test Threaded() first, as m_worker is null otherwise.
void TOrvMyCustomHost::Queue(std::uint8_t command) { m_worker->Queue(static_cast<TThreadedHost::Command>(command)); }

// ---- Connection ----

void TOrvMyCustomHost::ConnectRemote() {
    if (OnConnectRemote) {
        OnConnectRemote(*this);
        return;
    }
    SetRemoteConnected(true);
}

void TOrvMyCustomHost::DisconnectRemote() {
    if (OnDisconnectRemote) {
        OnDisconnectRemote(*this);
        return;
    }
    SetRemoteConnected(false);
}

void TOrvMyCustomHost::Connect() {
    // A wait for this connection must not take the last one's grant for it.
    TOrvComApi::Connect();
    if (!Threaded()) return ConnectRemote();
    // Set before the command is queued, because the worker may run it at once. If OnConnectRemote
    // then refuses, SetRemoteConnected must find the connecting state: it would ignore a refusal
    // while the state still read disconnected.
    m_remoteState = kRemoteConnecting;
    Queue(TThreadedHost::kConnect);
}

void TOrvMyCustomHost::SetRemoteConnected(bool connected) {
    const std::uint8_t state = RemoteState();
    if (Threaded()) {
        // Repeating the present state is ignored, so listeners hear of a change once. Here the
        // state is only read; the worker stores the new one when it reaches the command.
        if ((state == kRemoteDisconnected && !connected) || (state == kRemoteConnected && connected)) return;
        if (connected) return Queue(TThreadedHost::kConnected);
        // The same false answer means a failed attempt while connecting and the end of the session
        // once connected.
        Queue(state == kRemoteConnecting ? TThreadedHost::kConnectFailed : TThreadedHost::kDisconnected);
        return;
    }
    if (!connected && state == kRemoteConnected) {
        // Stored before the event, so that a listener asking IsConnected already gets the new
        // answer.
        m_remoteState = kRemoteDisconnected;
        NotifyEvent(ceSessionDisconnected);
    } else if (connected && state != kRemoteConnected) {
        m_remoteState = kRemoteConnected;
        NotifyEvent(ceSessionConnected);
    }
}

// ---- Notifications ----

void TOrvMyCustomHost::NotifyLock() {
    if (Threaded()) return Queue(TThreadedHost::kKbdLocked);
    NotifyEvent(ceKbdLocked);
}

void TOrvMyCustomHost::NotifyUnlock() {
    if (Threaded()) return Queue(TThreadedHost::kKbdUnLocked);
    NotifyEvent(ceKbdUnLocked);
}

void TOrvMyCustomHost::NotifySessionState() {
    if (Threaded()) return Queue(TThreadedHost::kSessionState);
    NotifyEvent(ceSessionState);
}

void TOrvMyCustomHost::NotifyScreen(bool sessionChanged, bool lockChanged) {
    if (Threaded()) {
        Queue(TThreadedHost::kScreenChanged);
        if (sessionChanged) Queue(TThreadedHost::kSessionState);
        if (lockChanged) Queue(TThreadedHost::kKbdUnLocked);
        return;
    }
    NotifyEvent(ceScreenChanged);
    if (sessionChanged) NotifyEvent(ceSessionState);
    // The lock state is read after the events above have run, so a change their listeners made to
    // it counts.
    if (lockChanged) NotifyEvent(GetIsLocked() ? ceKbdUnLocked : ceKbdLocked);
}

void TOrvMyCustomHost::NotifyEvent(std::uint8_t code) {
    if (IsBeingDestroyed()) return;
    if (code == ceSessionConnected || code == ceSessionDisconnected) {
        // Connecting and disconnecting both start from a new screen, so the last session's fields
        // do not show in the next. On a disconnect the nested call announces the changed screen
        // before the base class reports the disconnection.
        NewScreen();
        if (code == ceSessionDisconnected) NotifyEvent(ceScreenChanged);
    } else if (code == ceScreenChanged) {
        RebuildEditFields();
    }
    TOrvComApi::NotifyEvent(code);
}

void TOrvMyCustomHost::RebuildEditFields() {
    // Held over the whole rebuild, so no other thread finds the edit list empty or the buffer half
    // written. UpdateFields takes the same lock again inside it.
    ScreenLockGuard lock(*this);
    const auto fields = GetHostFields();
    const auto editFields = GetEditFields();
    editFields->RemoveAll();
    editFields->SetCursorAndSize(fields->CursorPos(), fields->Cols(), fields->Rows());
    std::vector<FieldPtr> editable = editFields->SpareStorage();
    fields->WithFields([&](std::span<const FieldPtr> all) {
        for (const FieldPtr& field : all) {
            // The edit list receives the pointers of the host list, not copies of the fields:
            // input stored through one list is seen through the other.
            if (field->Attr().Contains(TORVAttrTypes::attUnProtected)) editable.push_back(field);
        }
    });
    editFields->AddRange(std::move(editable));
    UpdateFields();
}

// ---- Screens ----

void TOrvMyCustomHost::GetScreenFields() {
    if (!OnGetScreenFields) {
        ScreenLockGuard lock(*this);
        GetHostFields()->Clear();
        GetEditFields()->RemoveAll();
        return;
    }
    {
        // The lock ends with this block, before the events are raised, so listeners do not run
        // while this call holds it. The handler does run under it and should not wait for a thread
        // that needs the screen.
        ScreenLockGuard lock(*this);
        const auto info = NewScreen();
        OnGetScreenFields(*info->Fields());
    }
    NotifyEvent(ceScreenChanged);
    NotifyEvent(ceKbdUnLocked);
}

void TOrvMyCustomHost::UpdateFields() {
    ScreenLockGuard lock(*this);
    // The buffer holds this screen only: cells no field covers, and attribute cells, would
    // otherwise keep the characters of an earlier screen.
    const auto cells = ScreenPlane(ScreenPlaneKind::Chars);
    std::fill(cells.begin(), cells.end(), kEmptyCell);
    GetHostFields()->WithFields([&](std::span<const FieldPtr> all) {
        for (const FieldPtr& field : all) {
            // GetPos is the 1-based cell of the first character, and the attribute sits just
            // before it. A field at 5 has its text from index 4 and its attribute at index 3; one
            // at 1 gives -1 and gets no attribute cell.
            const long attribute = static_cast<long>(field->GetPos()) - 2;
            if (attribute >= 0 && attribute < static_cast<long>(cells.size())) {
                cells[static_cast<std::size_t>(attribute)] = kAttributeCell;
            }
            PutBufferText(field->GetPos(), field->Len(), field->GetData());
        }
    });
}

void TOrvMyCustomHost::PutBufferText(int position, int count, std::string_view text) {
    const auto cells = ScreenPlane(ScreenPlaneKind::Chars);
    for (int i = 0; i < count; ++i) {
        // Positions run on across row ends: at 80 columns, position 80 with count 2 fills the last
        // cell of row 1 and the first of row 2.
        const long cell = static_cast<long>(position) - 1 + i;
        if (cell < 0 || cell >= static_cast<long>(cells.size())) continue;
        const auto index = static_cast<std::size_t>(i);
        // Text beyond count is cut and missing text is cleared: "abc" with count 5 writes a, b, c
        // and two empty cells, so a shortened input leaves no old characters behind.
        cells[static_cast<std::size_t>(cell)] = index < text.size() ? static_cast<std::uint8_t>(text[index]) : kEmptyCell;
    }
}

void TOrvMyCustomHost::WriteModifiedFields() {
    ScreenLockGuard lock(*this);
    GetEditFields()->WithFields([&](std::span<const FieldPtr> all) {
        for (const FieldPtr& field : all) {
            // Only the buffer changes; the modified flags are left as they are.
            if (field->GetModified()) PutBufferText(field->GetPos(), field->Len(), field->GetData());
        }
    });
}

std::string TOrvMyCustomHost::GetRowText(int row, bool /*attr*/, bool eab) {
    if (row < 1 || row > GetRows()) throw EParameterError("Invalid row");
    ScreenLockGuard lock(*this);
    const auto cells = ScreenPlane(ScreenPlaneKind::Chars);
    const std::size_t cols = static_cast<std::size_t>(GetCols());
    // Row 2 of an 80-column screen starts at index 80. The loop also stops at the end of the
    // buffer, so a buffer smaller than the screen gives a shorter text, not a read past its end.
    const std::size_t first = static_cast<std::size_t>(row - 1) * cols;
    std::string text;
    text.reserve(eab ? 2 * cols : cols);
    for (std::size_t i = first; i < first + cols && i < cells.size(); ++i) {
        const std::uint8_t cell = cells[i];
        text += cell == kEmptyCell || cell == kAttributeCell ? ' ' : static_cast<char>(cell);
        if (eab) text += ' ';
    }
    return text;
}

// ---- AID ----

bool TOrvMyCustomHost::SendAid(const std::string& name) {
    if (!SendAidSteps(name)) return false;
    // Queued last, so OnSendInputFields runs after the buffer holds the input and the lock has
    // been reported.
    if (Threaded() && OnSendInputFields) Queue(TThreadedHost::kSendInputFields);
    return true;
}

bool TOrvMyCustomHost::SendAidSteps(const std::string& name) {
    // Decided on the name, not read back: a screen applied meanwhile by another thread clears
    // the list the AID was written to, and the AID would be dropped.
    if (name.empty()) return false;
    // The name is stored before the events, so ceSendAid listeners and OnSendAid can read it. The
    // fields are written after OnSendAid, so changes the handler makes to them still reach the
    // buffer.
    SetAidString(name);
    NotifyEvent(ceSendAid);
    if (OnSendAid) OnSendAid(*this);
    WriteModifiedFields();
    NotifyEvent(ceKbdLocked);
    return true;
}

void TOrvMyCustomHost::SetAidKey(std::uint8_t number) {
    TOrvComApi::SetAidKey(number);
    // The base call turns the number into a name; if that name is empty, SendAid returns without
    // sending anything.
    SendAid(GetAidString());
}

void TOrvMyCustomHost::SendInputFields() {
    // An input command still queued when the destructor frees the worker ends here without calling
    // the program.
    if (!OnSendInputFields || IsBeingDestroyed()) return;
    const auto editFields = GetEditFields();
    // The AID name and fields are read when the command runs, not when it was queued, so the
    // handler gets the list as it stands by then.
    OnSendInputFields(editFields->AidText(), *editFields);
}

}  // namespace orv
