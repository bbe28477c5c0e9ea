#pragma once
// TOrvVirtual: a session of type "VIRTUAL" that needs no host. It plays a host-application
// model file (THostComVirt): its screens are the session's screens, attention keys follow the
// model's screen actions and timed actions fire by themselves, so waits, scripts and the
// terminal work against it as against a live host.
//
// The model file: FileName, Host, "FILENAME=<path>;..." as the connection string, or the
// profile host's "Address". A name without "/" or "\" is taken from the program's folder.
//
// Threads: settings, Connect, Disconnect, keys and the destructor on the main thread; the
// notifications reach the main thread (SynchronizeEvents is on).
#include "engine/session/KeysPassFlag.h"
#include "engine/session/OrvComApi.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace orv {

class THostComVirt;

inline constexpr const char* kVirtualSessionType = "VIRTUAL";
inline constexpr const char* kNoVirtualEditor =
    "There is no virtual session editor: the program has no user interface to show it";

// The attention-key mnemonic SendAid plays for an AID name ("PF1" "@1", "PAGE-DOWN" "@v").
std::string SessionMnemonic(const std::string& name);

class TOrvVirtual final : public TOrvComApi {
public:
    explicit TOrvVirtual(Component* owner = nullptr);
    ~TOrvVirtual() override;

    // While connected the player's model path, else the stored text; setting also sets Host.
    std::string FileName() const;
    void SetFileName(const std::string& value);

    void SetHost(const std::string& value) override;
    // The text after "FILENAME=" up to ";", or the whole text, becomes the file name.
    void SetConnectionString(const std::string& text) override;
    // The host's "Address" becomes the file name and the connection string.
    void LoadFromXml(const TXMLConnectionType& connection) override;
    void SaveToXml(TXMLConnectionType& connection) override;

    // Starts the player; the outcome comes as notifications (ceSessionConnected, then the
    // first screen, or ceSessionConnectFail with LastErrMsg).
    void Connect() override;
    void Disconnect() override;
    bool IsConnected() const override { return m_connected.load(); }
    void NotifyEvent(std::uint8_t code) override;
    // As a display session's: through the TOrvSync, which splits the text at its wait marks
    // ("@W", "{WAIT}"), each part in one of two syntaxes. With an "@" command: text into the
    // field under the cursor; "@T" next field, "@B" previous, "@F" empty the field, "@<" erase
    // its last character, "@E", "@C", "@1".."@9", "@a".."@o", "@x".."@z", "@A@H", "@A@Q" send an
    // AID and end the text. With tokens in braces ("joe{TAB}demo{ENTER}"): the session base's
    // tokens, a run of text written into the field under the cursor as in the other syntax.
    // EParameterError "Invalid Cursor Position" ("Invalid cursor position" in braces) when text
    // or a field command has no field under the cursor.
    void SendKeys(const std::string& text) override;
    // True when the player had a model and a screen to follow the key on.
    bool SendAid(const std::string& name) override;
    // The number door of every key (the emulator's, a key string's, AidKey): while connected,
    // the player follows the key's mnemonic (AttentionKeys, KeyReader::Model); 0 sends nothing.
    void SetAidKey(std::uint8_t number) override;
    // SetAidKey without the connection check, as SendAid: true when the player had a model and
    // a screen to follow the key on.
    bool SendAttentionKey(std::uint8_t number) override;
    // The row made of the host fields (attributes are not kept). EParameterError "Invalid row".
    std::string GetRowText(int row, bool attr, bool eab) override;
    std::string GetConversionTable() const override { return {}; }
    void SetConversionTable(const std::string& /*name*/) override {}
    // The editor the program installed (SetVirtualEditorForm).
    void ShowEditor(void* parent) override;

    THostComVirt& Player() const { return *m_player; }

private:
    void NewPlayer();
    // Records the key's name and lets the player follow it: true when it had a model and a screen.
    bool PlayKey(std::uint8_t number);
    // One part of a key string, handed back by the TOrvSync.
    void TypeKeys(const std::string& text);
    void TypeMnemonics(const std::string& text);

    std::string m_fileName;
    std::atomic<bool> m_connected{false};
    std::unique_ptr<THostComVirt> m_player;
    KeysPassFlag m_keysPass{KeysPassFlag::OnPart::Clear};
};

// parent: the window to embed the form in, null for a modal form. An empty form removes it.
using VirtualEditorForm = std::function<void(TOrvVirtual& session, void* parent)>;
void SetVirtualEditorForm(VirtualEditorForm form);
bool VirtualEditorInstalled();

}  // namespace orv
