#pragma once
// TOrvXmlVirtual: a session without a host. Recorded OUTPUT documents, "*.xml" files under
// BaseDirectory, play back as its screens: connecting shows the start file, an AID moves to
// the next ("PgDown", "PF08", "PF8"), the previous ("PgUp", "PF07", "PF7") or the same file
// (any other name; typed fields are lost), wrapping at both ends, unless OnNewScreen chooses.
// To a screen control, the waits and scripts it is an XML client like any other.
//
// Files: "/" and "\" both separate. The scan lists the files of BaseDirectory in name order
// (without case), entering a folder only when its name matches "*.xml"; names that begin with
// "." are not found and no symbolic link to a folder is followed. Only listed files are ever
// loaded. A StartFilename that begins with "/" or "\", or has ":" as its second character,
// is absolute and sets BaseDirectory and StartName; any other is StartName alone.
//
// Screens load on the session's loader (TScreenIndexThread), one at a time in the order
// asked. The start file is asked for once the connection is granted, so the new empty screen
// of the grant never replaces it. A file that cannot be loaded is logged at level 1 with the
// reason; the screen and the keyboard stay as they were.
//
// Threads: settings and Connect, Disconnect and the destructor on the main thread (the session
// is threaded: the grant and the notifications reach the main thread through its worker).
// SendAid, ShowScreen and LoadScreen from any thread. FileList, CurrentIndex and
// CurrentScreen may be read from any thread.
#include "automation/xml/OrvXmlClient.h"
#include "engine/base/LockedText.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orv {

class TScreenIndexThread;

class TOrvXmlVirtual final : public TOrvCustomXmlClient {
public:
    static constexpr const char* kDefaultBaseDirectory = "./";

    explicit TOrvXmlVirtual(Component* owner = nullptr);
    ~TOrvXmlVirtual() override;

    // Reading: IsConnected. Writing true connects unless connected; false disconnects if so.
    bool Active() const { return IsConnected(); }
    void SetActive(bool value);

    std::string BaseDirectory() const;
    void SetBaseDirectory(std::string value);
    const std::string& StartFilename() const { return m_startFilename; }
    void SetStartFilename(const std::string& value);
    const std::string& StartName() const { return m_startName; }
    // The file name (without folder) of the screen last loaded.
    std::string CurrentScreen() const;
    // Stores the name only: no screen is loaded, and the next loaded screen replaces it.
    void SetCurrentScreen(const std::string& value) { m_currentScreen.Set(value); }
    // Each as folder + "/" + name, in the order found.
    std::vector<std::string> FileList() const;
    // The index in FileList of the screen shown; -1 while not connected.
    int CurrentIndex() const;

    // After an AID: chooses the next screen (ShowScreen, LoadScreen) instead of the built-in
    // navigation; when it chooses none, the screen stays and the keyboard stays locked.
    OrvNotifyEvent OnNewScreen;

    // Lists the files, then grants the connection when the start file is among them.
    void ConnectRemote() override;
    void DisconnectRemote() override;
    bool SendAid(const std::string& name) override;
    // The built-in navigation after the AID `name`: the next, the previous or the same file.
    void PageAfter(const std::string& name);
    // Shows FileList's entry at index: past the end is 0, negative the last. Nothing with an
    // empty list.
    void ShowScreen(int index);
    // Shows the first listed file whose name (without folder) equals fileName's, without
    // case; nothing when none does.
    void LoadScreen(const std::string& fileName);
    void RefreshFileList();
    // Until every screen asked for so far is loaded (or failed); false at the time-out. Keeps
    // serving the main thread's queued calls when called there.
    bool WaitForLoads(int timeoutMs);

    // The type of the last screen while connected ("TN3270"), else "XMLVirtual".
    std::string GetSessionType() const override;
    void SetSessionType(const std::string& value) override;
    std::string GetConnectionString() override { return m_startFilename; }
    // The text after "Address=" (any case) up to ";", or the whole text, as StartFilename.
    void SetConnectionString(const std::string& text) override;
    void LoadFromXml(const TXMLConnectionType& connection) override;
    void SaveToXml(TXMLConnectionType& connection) override;
    // The editor the program installed (XmlVirtualEditor.h).
    void ShowEditor(void* parent) override;

    // For the loader: applies one file; failures are logged, never thrown.
    void ApplyScreenFile(const std::string& path);
    // When the grant is dispatched, the start screen is asked for.
    void NotifyEvent(std::uint8_t code) override;

protected:
    // Profiles of this session are kept under the type "XMLVirtual".
    std::string ProfileType() const override;

private:
    std::string StartPath() const;
    // The index in FileList of the first file that matches; -1 when none does.
    int FindFile(const std::function<bool(const std::string& path)>& matches) const;
    // Shows the index choose gives for the current one, wrapped as ShowScreen wraps it.
    void ShowChosen(const std::function<int(int current)>& choose);

    LockedText m_baseDirectory{kDefaultBaseDirectory};
    std::string m_startFilename;
    std::string m_startName;
    // The list; the loader's queue is taken inside it.
    mutable std::mutex m_filesLock;
    std::vector<std::string> m_fileList;
    LockedText m_currentScreen;
    LockedText m_sessionType;  // the type the loader set, read by other threads
    std::atomic<int> m_currentIndex{0};
    std::atomic<int> m_startIndex{-1};  // the start file's index until the grant shows it
    std::unique_ptr<TScreenIndexThread> m_loader;
};

}  // namespace orv
