/*
 * Plays XML screen files from a folder as if a host had sent them. Connecting scans the folder,
 * and finding the start file grants the connection; the grant's notification then asks for that
 * file. Later requests, by AID, index or name, go through ShowChosen, which settles the index
 * under the list lock and queues the path. The loader's thread takes it up and ApplyScreenFile
 * loads it, so callers can return before the screen has changed. A disconnect withdraws both the
 * pending start and the queued files.
 */
#include "automation/xml/OrvXmlVirtual.h"

#include "automation/xml/ScreenIndexThread.h"
#include "automation/xml/XmlVirtualEditor.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/XmlVirtualSettings.h"
#include "platform/Format.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

namespace orv {

namespace {

namespace fs = std::filesystem;

constexpr char kAddressKey[] = "ADDRESS=";
constexpr char kNotEstablished[] = "The connection could not be established.";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Both separators as "/", runs of them as one.
std::string NormalisePath(std::string_view text) {
    std::string path;
    path.reserve(text.size());
    for (const char c : text) {
        if (!IsSeparator(c)) {
            path += c;
        } else if (path.empty() || path.back() != '/') {
            path += '/';
        }
    }
    return path;
}

std::string NamePart(std::string_view path) {
    const auto last = std::find_if(path.rbegin(), path.rend(), IsSeparator);
    // The distance to the reverse end counts the characters up to and including the last
    // separator: 4 for "dir/a.xml", leaving "a.xml". Without a separator it is 0 and the whole
    // text stays.
    return std::string(path.substr(static_cast<std::size_t>(path.rend() - last)));
}

bool IsAbsoluteName(std::string_view text) {
    return text.size() >= 2 && (IsSeparator(text[0]) || text[1] == ':');
}

bool HasXmlExtension(std::string_view name) {
    constexpr std::string_view kExtension = ".xml";
    return name.size() >= kExtension.size() && SameText(name.substr(name.size() - kExtension.size()), kExtension);
}

// The folder a listed name begins with: BaseDirectory normalised, without a trailing "/"
// (the root stays "/"); an empty one is the current folder.
std::string ScanRoot(const std::string& baseDirectory) {
    std::string folder = NormalisePath(baseDirectory);
    if (folder.empty()) return ".";
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string Child(const std::string& folder, const std::string& name) {
    // The root already is the separator: "/" and "a.xml" give "/a.xml", not "//a.xml", which
    // StartPath would never match.
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

// The "*.xml" matches of folder in name order (without case), entering matching folders. A
// folder that cannot be read lists nothing.
void ScanFolder(const std::string& folder, std::vector<std::string>& found) {
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // Names with a leading "." are the hidden files here.
        if (name.empty() || name[0] == '.' || !HasXmlExtension(name)) continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return UpperAscii(a) < UpperAscii(b); });
    // Folders are entered at their own place in the order: with a.xml, a folder b.xml holding
    // x.xml, and c.xml, the list runs a.xml, b.xml/x.xml, c.xml.
    for (const std::string& name : names) {
        const std::string path = Child(folder, name);
        // Looks at the entry itself, so a link to a folder is not a directory here; the second
        // test follows links, which admits a link to a regular file and rejects one to a folder.
        const fs::file_status own = fs::symlink_status(path, error);
        if (error) continue;
        if (fs::is_directory(own)) {
            ScanFolder(path, found);
        } else if (fs::is_regular_file(fs::status(path, error)) && !error) {
            found.push_back(path);
        }
    }
}

}  // namespace

TOrvXmlVirtual::TOrvXmlVirtual(Component* owner) : TOrvCustomXmlClient(owner) {
    m_sessionType.Set(TOrvCustomXmlClient::GetSessionType());
    SetThreaded(true);
    m_loader = std::make_unique<TScreenIndexThread>([this](const std::string& path) { ApplyScreenFile(path); });
}

TOrvXmlVirtual::~TOrvXmlVirtual() {
    // Set first, so that a file or grant reached while the loader joins returns early at the
    // IsBeingDestroyed tests.
    MarkDestroying();
    m_loader.reset();  // before the worker and the lists the loader uses
}

void TOrvXmlVirtual::SetActive(bool value) {
    if (value == IsConnected()) return;
    if (value) {
        Connect();
    } else {
        Disconnect();
    }
}

std::string TOrvXmlVirtual::BaseDirectory() const { return m_baseDirectory.Get(); }

void TOrvXmlVirtual::SetBaseDirectory(std::string value) { m_baseDirectory.Set(value); }

void TOrvXmlVirtual::SetStartFilename(const std::string& value) {
    m_startFilename = value;
    if (!IsAbsoluteName(value)) {
        m_startName = value;
        return;
    }
    m_startName = NamePart(value);
    // "C:/scr/a.xml" gives the name "a.xml" and the folder "C:/scr/"; ScanRoot later takes the
    // trailing separator off.
    SetBaseDirectory(value.substr(0, value.size() - m_startName.size()));
}

std::string TOrvXmlVirtual::CurrentScreen() const { return m_currentScreen.Get(); }

std::vector<std::string> TOrvXmlVirtual::FileList() const {
    std::scoped_lock lock(m_filesLock);
    return m_fileList;
}

int TOrvXmlVirtual::CurrentIndex() const { return IsConnected() ? m_currentIndex.load() : -1; }

// ---- Connection ----

std::string TOrvXmlVirtual::StartPath() const {
    // Built the way the scan builds its paths, so the two can be compared as text: "./" and
    // "a.xml" give "./a.xml" in both.
    return NormalisePath(ScanRoot(BaseDirectory()) + "/" + m_startName);
}

int TOrvXmlVirtual::FindFile(const std::function<bool(const std::string& path)>& matches) const {
    std::scoped_lock lock(m_filesLock);
    const auto found = std::find_if(m_fileList.begin(), m_fileList.end(), matches);
    return found == m_fileList.end() ? -1 : static_cast<int>(found - m_fileList.begin());
}

void TOrvXmlVirtual::ConnectRemote() {
    RefreshFileList();
    const std::string wanted = StartPath();
    const int found = FindFile([&](const std::string& path) { return SameText(path, wanted); });
    if (found < 0) {
        WriteLog(1, Format("Start file %s is not among the screen files of %s", m_startName.c_str(),
                           BaseDirectory().c_str()));
        FlushLogs();
        SetLastErrMsg(kNotEstablished);
        SetRemoteConnected(false);
        return;
    }
    // Stored before the grant, because NotifyEvent takes it from here when the grant arrives.
    m_startIndex = found;
    SetRemoteConnected(true);
}

void TOrvXmlVirtual::DisconnectRemote() {
    // Withdraws a start screen that the grant has not yet asked for; Clear then drops queued files
    // but does not stop one already loading.
    m_startIndex = -1;
    m_loader->Clear();
    SetRemoteConnected(false);
}

void TOrvXmlVirtual::NotifyEvent(std::uint8_t code) {
    TOrvCustomXmlClient::NotifyEvent(code);
    if (code != ceSessionConnected || IsBeingDestroyed()) return;
    // After the grant's new empty screen, never before it. The keyboard stays locked until
    // the screen frees it, as after an AID, so that a wait for the unlock sees it come.
    const int start = m_startIndex.exchange(-1);
    // The exchange hands the index out once, so a repeated notification or one after a disconnect
    // finds -1 and asks for nothing.
    if (start < 0) return;
    TOrvCustomXmlClient::NotifyEvent(ceKbdLocked);
    ShowScreen(start);
}

// ---- Screens ----

void TOrvXmlVirtual::RefreshFileList() {
    const std::string root = ScanRoot(BaseDirectory());
    std::vector<std::string> found;
    ScanFolder(root, found);
    // The disk scan is done before the lock is taken, so readers are held up only for the swap and
    // see either the old list or the new one whole.
    std::scoped_lock lock(m_filesLock);
    m_fileList = std::move(found);
}

void TOrvXmlVirtual::ShowScreen(int index) { ShowChosen([index](int) { return index; }); }

void TOrvXmlVirtual::ShowChosen(const std::function<int(int current)>& choose) {
    // One hold for the choice and the queueing: AIDs of two threads each move one step, and
    // the loader gets the files in the order the index took them.
    std::scoped_lock lock(m_filesLock);
    if (m_fileList.empty()) return;
    const int count = static_cast<int>(m_fileList.size());
    // choose runs under the list lock and must not call anything that takes it again, such as
    // FileList or FindFile.
    int index = choose(m_currentIndex.load());
    // With three files, 2 + 1 = 3 wraps to 0 and 0 - 1 = -1 wraps to 2. An index left too large by
    // a shorter new list also goes to 0.
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    // The index moves when the file is asked for, not when it is loaded, so quick AIDs count on
    // from each other.
    m_currentIndex = index;
    m_loader->Queue(m_fileList[static_cast<std::size_t>(index)]);
}

void TOrvXmlVirtual::LoadScreen(const std::string& fileName) {
    const std::string wanted = NamePart(fileName);
    const int found = FindFile([&](const std::string& path) { return SameText(NamePart(path), wanted); });
    if (found >= 0) ShowScreen(found);
}

bool TOrvXmlVirtual::WaitForLoads(int timeoutMs) { return m_loader->WaitIdle(timeoutMs); }

void TOrvXmlVirtual::ApplyScreenFile(const std::string& path) {
    if (!IsConnected() || IsBeingDestroyed()) return;
    // Named before the load: the screen's notifications come from inside it, and whoever they
    // wake reads the name of the screen they announce.
    const std::string previous = m_currentScreen.Get();
    m_currentScreen.Set(NamePart(path));
    try {
        LoadFromFile(path);
    } catch (const std::exception& e) {
        // The old screen is still the one shown, so its name comes back.
        m_currentScreen.Set(previous);
        WriteLog(1, Format("Screen file %s not loaded: %s", path.c_str(), e.what()));
        FlushLogs();
    }
}

// ---- AID ----

bool TOrvXmlVirtual::SendAid(const std::string& name) {
    if (!SendAidSteps(name)) return false;
    if (OnNewScreen) {
        OnNewScreen(*this);
        return true;
    }
    PageAfter(name);
    return true;
}

void TOrvXmlVirtual::PageAfter(const std::string& name) {
    const auto key = AttentionKeyNumber(name, KeyReader::Names);
    // A step of 0 still goes through ShowChosen, so the current file is read again.
    int step = 0;
    if (key == akPF8 || key == akPgDown) step = 1;
    if (key == akPF7 || key == akPgUp) step = -1;
    ShowChosen([step](int current) { return current + step; });
}

// ---- Settings ----

std::string TOrvXmlVirtual::GetSessionType() const {
    if (!IsConnected()) return kXmlVirtualType;
    return m_sessionType.Get();
}

void TOrvXmlVirtual::SetSessionType(const std::string& value) {
    TOrvCustomXmlClient::SetSessionType(value);
    m_sessionType.Set(TOrvCustomXmlClient::GetSessionType());
}

std::string TOrvXmlVirtual::ProfileType() const { return kXmlVirtualType; }

void TOrvXmlVirtual::SetConnectionString(const std::string& text) {
    TOrvCustomXmlClient::SetConnectionString(text);
    // The position found in the upper-cased copy is used on the original text, so both must have
    // the same length.
    const auto at = UpperAscii(text).find(kAddressKey);
    if (at == std::string::npos) return SetStartFilename(text);
    // sizeof counts the terminating null, hence the - 1. For "Address=a.xml;Port=1" from is 8 and
    // end is 13, so "a.xml" remains.
    const std::size_t from = at + sizeof(kAddressKey) - 1;
    const std::size_t end = text.find(';', from);
    SetStartFilename(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
}

void TOrvXmlVirtual::LoadFromXml(const TXMLConnectionType& connection) {
    TOrvCustomXmlClient::LoadFromXml(connection);
    XmlVirtualSettings settings;
    LoadXmlVirtualFromXml(connection, settings);
    // Runs after the base has loaded its settings; an absolute name also replaces BaseDirectory.
    SetStartFilename(settings.StartFilename);
}

void TOrvXmlVirtual::SaveToXml(TXMLConnectionType& connection) {
    TOrvCustomXmlClient::SaveToXml(connection);
    SaveXmlVirtualToXml(connection, {m_startFilename});
}

void TOrvXmlVirtual::ShowEditor(void* parent) { ShowXmlVirtualEditor(*this, parent); }

}  // namespace orv
