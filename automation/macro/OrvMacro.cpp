/*
 * Records one session's user input as a list of actions and replays it; the macro's state decides
 * what the session's notifications do. While recording, the send-AID handler appends the changed
 * fields and then the key, and StopRecording adds a closing entry and stores the result. Playing
 * loads a macro by name, then PlayLoop waits for a free keyboard and lets PlayStep run actions up
 * to the next key or screen change. Stopping works through m_stop and the macro's state, which are
 * tested again after each wait. Steps are copied under the lock and played outside it.
 */
#include "automation/macro/OrvMacro.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "engine/base/OrvConsts.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/Variant.h"
#include "engine/fields/OrvField.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/profiles/PasswordProtection.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"

namespace orv {

namespace {

constexpr const char* kNoopAid = "NOOP";

bool IsNonDisplay(const TOrvField& field) { return field.Attr().Contains(TORVAttrTypes::attNonDisplay); }

// The notice of a macro that cannot be stored: the prompter's box in a program that has
// one, a level-1 log line otherwise.
void Notice(std::string_view text) {
    if (CurrentPrompter()) {
        MessageBox("Macro", text, PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    LogText(1, text);
}

}  // namespace

TOrvMacro::TOrvMacro(Component* owner)
    : Component(owner), m_orvCom(*this, *this, Subscriptions(), {kThreadMode, kPriority, false}) {}

TOrvMacro::~TOrvMacro() {
    // The flag goes first, so an autostart still queued on the dispatcher returns at once; m_stop
    // ends a running loop, and dropping the session unsubscribes the handlers before the members
    // go.
    m_alive->store(false);
    m_stop = true;
    SetOrvCom(nullptr);
    BeginDestroy();
}

// ---- Links ----

std::span<const SessionSubscription<TOrvMacro>> TOrvMacro::Subscriptions() {
    static constexpr std::array<SessionSubscription<TOrvMacro>, 4> kEntries = {{
        {ceSessionConnected, &TOrvMacro::DoConnected},
        {ceSessionDisconnected, &TOrvMacro::DoDisconnected},
        {ceScreenChanged, &TOrvMacro::DoScreenChanged},
        {ceSendAid, &TOrvMacro::DoSendAid},
    }};
    return kEntries;
}

void TOrvMacro::SetOrvCom(TOrvComApi* session) { m_orvCom.Set(session); }

void TOrvMacro::SetOrvEmulator(IMacroEmulator* emulator) {
    // The interface pointer has no lifetime tracking of its own; the link to the emulator's
    // component provides it, and OrvEmulator() returns null once that link is empty.
    m_emulator = emulator;
    m_emulatorLink = emulator ? &emulator->MacroComponent() : nullptr;
    if (emulator && !OrvCom() && emulator->MacroSession()) SetOrvCom(emulator->MacroSession());
}

void TOrvMacro::SetOrvProfiles(TOrvProfiles* store) {
    if (IsDestroying()) return;
    m_profiles = store;
    if (!store || !m_macroName.empty()) return;
    const std::string current = store->GetCurrent(GetProfileSection());
    if (current.empty()) return;
    // The name is set only after loading, so a store error leaves MacroName empty and a later call
    // tries again.
    LoadFromProfileInto(EnsureMacro(), current);
    m_macroName = current;
}

void TOrvMacro::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    // The links clear themselves; the emulator's interface goes with its link.
    if (operation == Operation::Remove && !m_emulatorLink) m_emulator = nullptr;
}

// ---- Names and the stored forms ----

void TOrvMacro::SetMacroName(const std::string& name) {
    m_macroName = name;
    if (name.empty()) return;
    LoadNamed(EnsureMacro(), name);
}

std::string TOrvMacro::GetProfileSection() const {
    const TOrvProfiles* store = OrvProfiles();
    if (store && store->StreamingType() == TStreamingType::stXML) return std::string(kXmlSection);
    return m_subKey;
}

void TOrvMacro::LoadNamed(TTMMacro& macro, const std::string& name) {
    try {
        LoadFromProfileInto(macro, name);
    } catch (const std::exception&) {
        // No store, no such profile or a damaged one: the file of that name.
        std::scoped_lock lock(m_lock);
        macro.LoadFromFile(name);
    }
}

// Reads from the store before taking the lock, so the notification handlers wait only while the
// macro is being filled. The store's type picks the form: a binary stream for stOLEDOC, XML text
// otherwise.
void TOrvMacro::LoadFromProfileInto(TTMMacro& macro, const std::string& name) {
    TOrvProfiles* store = OrvProfiles();
    if (!store) throw EOrvException(std::string(kProfilesEmpty));
    if (store->StreamingType() == TStreamingType::stOLEDOC) {
        std::vector<std::uint8_t> bytes;
        store->ReadStream(GetProfileSection(), name, bytes);
        FilerReader reader(bytes);
        std::scoped_lock lock(m_lock);
        macro.LoadFromStream(reader);
        return;
    }
    const std::string xml = store->ReadProfile(GetProfileSection(), name);
    std::scoped_lock lock(m_lock);
    macro.SetXml(xml);
}

void TOrvMacro::LoadFromProfile(const std::string& name) {
    if (!OrvProfiles()) throw EOrvException(std::string(kProfilesEmpty));
    m_macroName = name;
    LoadFromProfileInto(EnsureMacro(), name);
}

void TOrvMacro::SaveToProfile(const std::string& name) {
    TOrvProfiles* store = OrvProfiles();
    const auto macro = Current();
    if (!store || !macro) return;
    if (store->StreamingType() == TStreamingType::stOLEDOC) {
        // Serialised under the lock into a local buffer and written to the store without it, so a
        // slow store does not hold up the session's handlers.
        FilerWriter writer;
        {
            std::scoped_lock lock(m_lock);
            macro->SaveToStream(writer);
        }
        store->WriteStream(GetProfileSection(), name, writer.Bytes());
        return;
    }
    std::string xml;
    {
        std::scoped_lock lock(m_lock);
        // WriteProfile is given no name, so the XML has to carry it; the stream branch passes the
        // name beside the bytes.
        macro->Name = name;
        xml = macro->GetXml();
    }
    store->WriteProfile(GetProfileSection(), xml);
    store->Save();
}

void TOrvMacro::LoadFromFile(const std::string& name) {
    TTMMacro& macro = EnsureMacro();
    {
        std::scoped_lock lock(m_lock);
        macro.LoadFromFile(name);
    }
    m_macroName = name;
}

void TOrvMacro::SaveToFile(const std::string& name) {
    const auto macro = Current();
    if (!macro) throw EOrvException(std::string(kNoActiveMacro));
    std::scoped_lock lock(m_lock);
    macro->SaveToFile(name);
}

// Hands out a shared copy, so a macro replaced by NewMacro stays alive for a loop or handler still
// working on it.
std::shared_ptr<TTMMacro> TOrvMacro::Current() const {
    std::scoped_lock lock(m_lock);
    return m_macro;
}

TTMMacro& TOrvMacro::EnsureMacro() {
    std::scoped_lock lock(m_lock);
    if (!m_macro) m_macro = std::make_shared<TTMMacro>();
    return *m_macro;
}

std::shared_ptr<TTMMacro> TOrvMacro::NewMacro() {
    auto macro = std::make_shared<TTMMacro>();
    std::scoped_lock lock(m_lock);
    m_macro = macro;
    return macro;
}

TMacroState TOrvMacro::State() const {
    const auto macro = Current();
    return macro ? macro->State.load() : TMacroState::Stopped;
}

// ---- Recording ----

void TOrvMacro::StartRecording() {
    TOrvComApi* session = OrvCom();
    if (!session || !session->IsConnected()) {
        Fire(OnStopRecording, *this);
        return;
    }
    const auto macro = NewMacro();
    // Cleared before the state changes, since DoScreenChanged starts to act as soon as it reads
    // Recording.
    m_screenSeen = false;
    macro->State = TMacroState::Recording;
    Fire(OnStartRecording, *this);
}

void TOrvMacro::StopRecording(const std::string& name) {
    const std::string target = name.empty() ? m_macroName : name;
    const auto macro = Current();
    if (macro && macro->State == TMacroState::Recording) {
        if (TOrvComApi* session = OrvCom()) {
            std::scoped_lock lock(m_lock);
            // Typed text that no AID has sent yet would be lost without this last pass; the
            // closing NOOP also records the cursor.
            RecordChangedFields(*session, *macro);
            RecordSendAid(*session, *macro, kNoopAid);
        }
    }
    if (macro) macro->State = TMacroState::Stopped;
    Fire(OnStopRecording, *this);
    bool empty = true;
    {
        std::scoped_lock lock(m_lock);
        empty = !macro || macro->Count() == 0;
    }
    if (empty) {
        Notice(kNothingRecorded);
        return;
    }
    if (OrvProfiles()) {
        SaveToProfile(target);
    } else {
        SaveToFile(target);
    }
}

// Appends one put-field action per changed field, in the order of the snapshot. The caller holds
// m_lock, as AddAction changes the list.
void TOrvMacro::RecordChangedFields(TOrvComApi& session, TTMMacro& macro) {
    if (macro.State != TMacroState::Recording) return;
    IMacroEmulator* emulator = OrvEmulator();
    for (const FieldPtr& field : session.GetEditFields()->Snapshot()) {
        // The screen control marks a field the user typed into with bit 7 of its template.
        const bool changed = field->GetModified() || (emulator && (field->Template() & 0x80) != 0);
        if (!changed) continue;
        auto* action = static_cast<TOrvPutFieldAction*>(macro.AddAction(static_cast<int>(TMacroActionType::PutField)));
        action->Row = field->Row();
        action->Col = field->Col();
        std::string text = emulator ? emulator->GetTextAt(field->Row(), field->Col(), field->Len(), true)
                                    : field->GetData();
        // Protected here, at recording time, because the save methods write Text as it stands.
        action->Text = IsNonDisplay(*field) ? ProtectPassword(text) : std::move(text);
    }
}

void TOrvMacro::RecordSendAid(TOrvComApi& session, TTMMacro& macro, const std::string& aid) {
    if (macro.State != TMacroState::Recording) return;
    auto* action = static_cast<TSendAidAction*>(macro.AddAction(static_cast<int>(TMacroActionType::SendAid)));
    action->AidKey = aid;
    IMacroEmulator* emulator = OrvEmulator();
    // The emulator's position is shifted by one, so its 0 is stored as 1; the session's own cursor
    // is taken as it is.
    action->Cursor = emulator ? emulator->GetCursorPos() + 1 : session.GetEditFields()->CursorPos();
    // The next unlocked screen is the answer to this key, which playing waits for anyway, so
    // DoScreenChanged must take it as a first one and record nothing.
    m_screenSeen = false;
}

// ---- Notifications ----

void TOrvMacro::DoConnected(TOrvComApi& /*sender*/) {
    if (m_autoStartMacro.empty()) {
        if (const auto macro = Current()) {
            macro->State = TMacroState::Stopped;
            macro->Index = 0;
        }
        m_pendingAutoStart = false;
        return;
    }
    // The store belongs to the main thread, and the loop's waits need this thread free.
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    // The capture is weak, so the queued call does not keep the flag alive: after destruction it
    // finds either no flag or a false one.
    Dispatcher::Post([this, alive] {
        const auto token = alive.lock();
        if (!token || !token->load()) return;
        try {
            PlayAutoStart();
        } catch (const std::exception& error) {
            LogText(1, std::string("Autostart macro: ") + error.what());
        }
    });
}

void TOrvMacro::PlayAutoStart() {
    TOrvComApi* session = OrvCom();
    if (!session || !session->IsConnected()) return;
    TTMMacro& macro = EnsureMacro();
    macro.Autosave = false;
    LoadNamed(macro, m_autoStartMacro);
    // While set, a missing field is retried instead of stopping the macro; the first field found
    // clears it.
    m_pendingAutoStart = true;
    macro.Index = 0;
    macro.State = TMacroState::Playing;
    Fire(OnStartPlaying, *this);
    // Played at connect time, before the host's first screen the macro's fields would be
    // skipped as missing; the first screen is waited for like the answer to an AID.
    m_stop = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUnlockWaitMs);
    while (session->IsScreenEmpty() && session->IsConnected() && !m_stop && std::chrono::steady_clock::now() < end) {
        session->WaitForNewScreen(kLockedPollMs);
    }
    session->WaitForUnlock(kUnlockWaitMs);
    PlayLoop(*session);
}

void TOrvMacro::DoDisconnected(TOrvComApi& /*sender*/) { m_stop = true; }

void TOrvMacro::DoScreenChanged(TOrvComApi& sender) {
    const auto macro = Current();
    if (!macro || macro->State != TMacroState::Recording || sender.GetIsLocked()) return;
    // The first unlocked screen after the start or after an AID only sets the flag; further ones
    // are recorded. For example, an AID followed by screens A and B adds one ScreenChange, for B.
    if (m_screenSeen) {
        std::scoped_lock lock(m_lock);
        // Asked again under the lock, as the recording may have ended since the first test.
        if (macro->State == TMacroState::Recording) macro->AddAction(static_cast<int>(TMacroActionType::ScreenChange));
    }
    m_screenSeen = true;
}

void TOrvMacro::DoSendAid(TOrvComApi& sender) {
    const auto macro = Current();
    if (macro && macro->State == TMacroState::Recording) {
        std::scoped_lock lock(m_lock);
        // Fields go in before the key, because playing runs the list in order and must fill them
        // before sending.
        RecordChangedFields(sender, *macro);
        RecordSendAid(sender, *macro, sender.GetAidString());
    } else if (macro && macro->State != TMacroState::Stopped && !m_ownAid) {
        // A key that the player did not send came from the user, so the macro gives way and ends.
        StopPlaying();
    }
    m_ownAid = false;
}

// ---- Playing ----

void TOrvMacro::StartPlaying(const std::string& name) {
    TOrvComApi* session = OrvCom();
    if (!session || !session->IsConnected()) {
        Fire(OnStopPlaying, *this);
        return;
    }
    const std::string target = name.empty() ? m_macroName : name;
    const auto macro = NewMacro();
    LoadNamed(*macro, target);
    m_ownAid = false;
    macro->Index = 0;
    macro->State = TMacroState::Playing;
    Fire(OnStartPlaying, *this);
    PlayLoop(*session);
}

void TOrvMacro::StopPlaying() {
    const auto macro = Current();
    if (!macro) return;
    m_stop = true;
    // PlayLoop clears m_stop when it begins, so the Stopped state is what still ends a macro
    // stopped during the autostart wait.
    macro->State = TMacroState::Stopped;
    Fire(OnStopPlaying, *this);
}

void TOrvMacro::PlayLoop(TOrvComApi& session) {
    if (!session.IsConnected()) return;
    m_stop = false;
    m_lockedSince.reset();
    for (;;) {
        // Fetched anew each round, since calls run during a wait may have stopped or replaced the
        // macro.
        const auto macro = Current();
        if (m_stop || !macro || macro->State != TMacroState::Playing || !session.IsConnected()) return;
        // A step waits for the host's answer itself; between steps the keyboard must be free,
        // and a host that never frees it ends the macro instead of holding its caller.
        if (session.GetIsLocked()) {
            const auto now = std::chrono::steady_clock::now();
            // Keeps the earliest time, so the limit covers the whole locked spell and not each
            // single wait.
            if (!m_lockedSince) m_lockedSince = now;
            const auto left = PlayTimeout() - std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_lockedSince).count();
            if (left <= 0) {
                StopPlaying();
                throw EOrvException("the host kept the keyboard locked for " + std::to_string(PlayTimeout()) + " ms");
            }
            // With a limit of 10000 ms and 9800 ms already spent, this waits 200 ms and not 500,
            // so the limit is not overrun.
            session.WaitForUnlock(static_cast<int>(std::min<std::int64_t>(left, kLockedPollMs)));
            continue;
        }
        m_lockedSince.reset();
        PlayStep(session, macro);
    }
}

// Plays actions until one ends the step: a ScreenChange, a key, a retry, a stop or the end of the
// list. With PutField, PutField, SendAid, one call moves Index from 0 to 3, and the next finds 3
// equal to Count and stops the macro.
void TOrvMacro::PlayStep(TOrvComApi& session, const std::shared_ptr<TTMMacro>& macro) {
    while (session.IsConnected() && macro->State == TMacroState::Playing && !m_stop) {
        // A copy of the step, as the lock is not held across the session's calls.
        std::optional<TOrvPutFieldAction> putField;
        std::optional<TSendAidAction> sendAid;
        {
            std::scoped_lock lock(m_lock);
            const int index = macro->Index;
            if (index < macro->Count()) {
                const TOrvCustomAction& action = macro->Items(index);
                // Advanced before the action is played, which is why Retry has to step back by
                // one.
                macro->Index = index + 1;
                if (action.ActionType() == TMacroActionType::ScreenChange) return;
                if (action.ActionType() == TMacroActionType::PutField) {
                    putField.emplace(static_cast<const TOrvPutFieldAction&>(action));
                } else {
                    sendAid.emplace(static_cast<const TSendAidAction&>(action));
                }
            }
        }
        if (!putField && !sendAid) {
            StopPlaying();
            return;
        }
        if (sendAid) {
            PlaySendAid(session, *sendAid);
            return;
        }
        switch (PlayPutField(session, *putField)) {
            case FieldOutcome::Next: continue;
            // Returning instead of looping lets PlayLoop check the keyboard and the connection
            // before the same field is tried again.
            case FieldOutcome::Retry: --macro->Index; return;
            case FieldOutcome::Stop: StopPlaying(); return;
        }
    }
}

TOrvMacro::FieldOutcome TOrvMacro::PlayPutField(TOrvComApi& session, const TOrvPutFieldAction& action) {
    const auto fields = session.GetEditFields();
    if (fields->Count() == 0) return FieldOutcome::Next;
    const std::string text = UnprotectPassword(action.Text);
    if (const FieldPtr field = fields->FindByRowCol(0, false, action.Col, action.Row)) {
        {
            TOrvComApi::ScreenLockGuard screenLock(session);
            field->SetModified(true);
            // The emulator shows the field's cells and the one after them; a text taken from
            // them is cut back to the field.
            field->SetData(OrvEmulator() ? std::string_view(text).substr(0, static_cast<std::size_t>(field->Len()))
                                         : std::string_view(text));
        }
        if (IMacroEmulator* emulator = OrvEmulator()) emulator->PutFieldText(*field);
        // A field was found, so the host's screen is up and the autostart's extra patience ends.
        m_pendingAutoStart = false;
        return FieldOutcome::Next;
    }
    if (IMacroEmulator* emulator = OrvEmulator()) {
        // With an emulator a missing field does not stop the macro: the emulator is given the text
        // to type and playing goes on.
        emulator->TypeText(text);
        return FieldOutcome::Next;
    }
    // Without an emulator, a new screen within 1000 ms earns another try, and a pending autostart
    // earns one even without it; otherwise the macro stops.
    if (session.WaitForNewScreen(kFieldWaitMs) || m_pendingAutoStart) return FieldOutcome::Retry;
    return FieldOutcome::Stop;
}

void TOrvMacro::PlaySendAid(TOrvComApi& session, const TSendAidAction& action) {
    const auto cursor = static_cast<std::int16_t>(action.Cursor);
    session.GetEditFields()->SetCursorPos(cursor);
    session.GetHostFields()->SetCursorPos(cursor);
    // Set before SendAid, whose notification reaches DoSendAid and would otherwise stop the macro
    // as a user's key.
    m_ownAid = true;
    // The clock starts before sending, so the unlock wait below counts towards PlayLoop's limit:
    // if it uses up the whole time and the keyboard is still locked, PlayLoop gives up without a
    // second full wait.
    m_lockedSince = std::chrono::steady_clock::now();
    // The emulator must not write its view's text over the fields just set.
    session.GetEditFields()->SetFieldsSet(true);
    session.SetAidString(action.AidKey);
    // Every recording ends with "NOOP", which sends nothing; a 5250 session knows no such
    // key and would fail the macro at its very end.
    if (!EqualsIgnoringCase(action.AidKey, kNoopAid)) session.SendAid(action.AidKey);
    // An AID that raises no notification ("NOOP") must not leave the flag set for the user's.
    m_ownAid = false;
    session.WaitForUnlock(PlayTimeout());
    if (!action.WaitFor.empty()) {
        const std::array<std::string, 1> texts{action.WaitFor};
        session.WaitForEx(texts, PlayTimeout(), false);
    }
}

}  // namespace orv
