#pragma once
// TOrvMacro: records what a user does in one session as a macro (TTMMacro) and plays macros
// back into it. Recording turns each AID the session sends into put-field actions for the
// changed fields and a send-AID action; playing fills the fields, sends the AIDs and waits
// for the host between them. Macros are kept by name in a profile store, or as files.
//
// Texts of non-display fields are recorded protected (ProtectPassword, "orv1:"); playing
// unprotects them, and plain texts play as they stand.
//
// Threads: settings, links, loading, storing and StartPlaying belong to the main thread. The
// notification handlers run where the session dispatches (the socket reader, or the main
// thread with SynchronizeEvents); the flags they share with the play loop are atomics and the
// macro is changed under the component's lock. The play loop runs in StartPlaying's caller
// and waits with the session's waits, which keep running calls handed to the main thread; an
// autostart macro's loop is posted to the main thread, never run in the reader, whose next
// records its waits need.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/session/IMacroEmulator.h"
#include "automation/macro/TTMMacro.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/Component.h"
#include "platform/ComponentLink.h"

namespace orv {

class TOrvComApi;
class TOrvMacro;

using TMacroNotifyEvent = std::function<void(TOrvMacro& sender)>;

class TOrvMacro final : public Component {
public:
    static constexpr std::uint32_t kThreadMode = 4;
    static constexpr std::int32_t kPriority = 5;
    static constexpr std::string_view kXmlSection = "Macros";
    static constexpr std::string_view kProfilesEmpty = "Property OrvProfiles is empty!";
    static constexpr std::string_view kNoActiveMacro = "No active macro";
    static constexpr std::string_view kNothingRecorded =
        "You must press an Aidkey at the end of the macro.\r\nMacro not saved.";
    static constexpr int kFieldWaitMs = 1000;    // a field not on the screen yet: one new screen
    static constexpr int kUnlockWaitMs = 10000;  // the host's answer to an AID
    static constexpr int kLockedPollMs = 500;    // a locked step re-checks the stop flag this often

    explicit TOrvMacro(Component* owner = nullptr);
    ~TOrvMacro() override;

    // Unsubscribes from the old session, subscribes to connect, disconnect, screen change and
    // send AID of the new one.
    void SetOrvCom(TOrvComApi* session);
    TOrvComApi* OrvCom() const { return m_orvCom.Get(); }
    // Without a session, takes the emulator's.
    void SetOrvEmulator(IMacroEmulator* emulator);
    IMacroEmulator* OrvEmulator() const { return m_emulatorLink ? m_emulator : nullptr; }
    // With MacroName empty, loads the store's last used macro (its errors pass on).
    void SetOrvProfiles(TOrvProfiles* store);
    TOrvProfiles* OrvProfiles() const { return m_profiles.Get(); }

    const std::string& MacroName() const { return m_macroName; }
    // A name that is not empty loads that macro: from the store, and from the file of that
    // name when the store has none or fails (the file's errors pass on).
    void SetMacroName(const std::string& name);
    const std::string& AutoStartMacro() const { return m_autoStartMacro; }
    void SetAutoStartMacro(std::string name) { m_autoStartMacro = std::move(name); }
    // The section of a compound-file store, or without a store; "OrvMacro" at first.
    const std::string& SubKey() const { return m_subKey; }
    void SetSubKey(std::string value) { m_subKey = std::move(value); }
    // "Macros" with an XML store, else SubKey.
    std::string GetProfileSection() const;

    TMacroState State() const;
    // The current macro (null before the first); for reading on the main thread while the
    // state is stopped.
    const TTMMacro* Macro() const { return m_macro.get(); }

    TMacroNotifyEvent OnStartRecording, OnStopRecording, OnStartPlaying, OnStopPlaying;

    // Connected: a new empty macro in the recording state. Else OnStopRecording only.
    void StartRecording();
    // Records what was typed and not sent, and a "NOOP" AID; stores the macro under name
    // (empty: MacroName) in the store, or as that file. A macro without any action is not
    // stored and the user is told (the prompter's box, else a level-1 log line).
    void StopRecording(const std::string& name = {});
    // Connected: loads the named macro (empty: MacroName) and plays it in this thread,
    // returning when it ends, fails or is stopped. Else OnStopPlaying only.
    void StartPlaying(const std::string& name = {});
    // Ends playing (or a recording, storing nothing) and fires OnStopPlaying.
    void StopPlaying();
    // How long playing waits for the host to give the keyboard back after an AID; past it,
    // playing stops and StartPlaying raises EOrvException. Values below 1 count as 1.
    int PlayTimeout() const { return m_playTimeoutMs.load(); }
    void SetPlayTimeout(int ms) { m_playTimeoutMs = ms < 1 ? 1 : ms; }

    // EOrvException "Property OrvProfiles is empty!" without a store; store and read errors
    // pass on.
    void LoadFromProfile(const std::string& name);
    // Nothing without a store. An XML store is saved to disk.
    void SaveToProfile(const std::string& name);
    void LoadFromFile(const std::string& name);
    // EOrvException "No active macro" before the first macro.
    void SaveToFile(const std::string& name);

protected:
    void Notification(Component& component, Operation operation) override;

private:
    static std::span<const SessionSubscription<TOrvMacro>> Subscriptions();
    void DoConnected(TOrvComApi& sender);
    void DoDisconnected(TOrvComApi& sender);
    void DoScreenChanged(TOrvComApi& sender);
    void DoSendAid(TOrvComApi& sender);

    // The current macro, made when there is none.
    TTMMacro& EnsureMacro();
    // A new empty macro replaces the current one (autosave off).
    std::shared_ptr<TTMMacro> NewMacro();
    // Loads name into macro: the store, then the file when the store fails or is missing.
    void LoadNamed(TTMMacro& macro, const std::string& name);
    void LoadFromProfileInto(TTMMacro& macro, const std::string& name);

    void RecordChangedFields(TOrvComApi& session, TTMMacro& macro);
    void RecordSendAid(TOrvComApi& session, TTMMacro& macro, const std::string& aid);

    void PlayLoop(TOrvComApi& session);
    void PlayStep(TOrvComApi& session, const std::shared_ptr<TTMMacro>& macro);
    // Outcome of one put-field action.
    enum class FieldOutcome { Next, Retry, Stop };
    FieldOutcome PlayPutField(TOrvComApi& session, const TOrvPutFieldAction& action);
    void PlaySendAid(TOrvComApi& session, const TSendAidAction& action);
    void PlayAutoStart();

    std::shared_ptr<TTMMacro> Current() const;
    static void Fire(const TMacroNotifyEvent& handler, TOrvMacro& sender) { if (handler) handler(sender); }

    SessionLink m_orvCom;
    ComponentLink<Component> m_emulatorLink;
    IMacroEmulator* m_emulator = nullptr;
    ComponentLink<TOrvProfiles> m_profiles;
    std::string m_macroName;
    std::string m_autoStartMacro;
    std::string m_subKey = "OrvMacro";

    // Guards the current macro pointer and its actions; never held across a session call.
    mutable std::recursive_mutex m_lock;
    std::shared_ptr<TTMMacro> m_macro;

    std::atomic<bool> m_ownAid{false};
    std::atomic<bool> m_screenSeen{false};
    std::atomic<bool> m_pendingAutoStart{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_playTimeoutMs{kUnlockWaitMs};
    // When the keyboard was last seen locked by the play loop (or the player's AID went out);
    // the play loop's thread only.
    std::optional<std::chrono::steady_clock::time_point> m_lockedSince;
    // Cleared when the component goes, so that a posted autostart finds it gone.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace orv
