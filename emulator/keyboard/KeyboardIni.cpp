// Keyboards in the INI keyboard file (".kbd").
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "emulator/keyboard/OrvKeyboard.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

namespace orv {
namespace {

// Far above any real keyboard; a hostile Count must not make the reader loop for billions
// of keys that cannot be there.
constexpr int kMaxKeyMapsPerFunction = 4096;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A part that is not a whole number reads as 0.
int Number(std::string_view text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && ptr == text.data() + text.size() ? value : 0;
}

std::vector<int> Parts(std::string_view text) {
    std::vector<int> parts;
    for (;;) {
        const auto comma = text.find(',');
        parts.push_back(Number(Trim(text.substr(0, comma))));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

void AddMap(TOrvKeybFunction& function, const std::vector<int>& parts) {
    TOrvKeybMap& map = function.KeyMaps().Add();
    map.ScanCode = parts.back();
    bool* const flags[] = {&map.LShift, &map.RShift,  &map.LControl, &map.RControl,
                           &map.LMenu,  &map.RMenu,   &map.NumLock,  &map.ProccessOnKeyUp};
    const std::size_t count = std::min(parts.size() - 1, std::size(flags));
    for (std::size_t i = 0; i < count; ++i) *flags[i] = parts[i] != 0;
}

void ReadFunction(const IniFile& ini, TOrvKeybFunction& function, const std::string& section) {
    function.SetSendToHost(ini.ReadInteger(section, "SendToHost", 0) != 0);
    int count = ini.ReadInteger(section, "Count", 0);
    if (count > kMaxKeyMapsPerFunction) {
        LogText(1, Format("Keyboard file: Count %d of [%s] cut to %d", count, section.c_str(), kMaxKeyMapsPerFunction));
        count = kMaxKeyMapsPerFunction;
    }
    for (int i = 0; i < count; ++i) {
        const std::string text = ini.ReadString(section, "Map" + std::to_string(i), "");
        if (text.empty()) continue;
        AddMap(function, Parts(text));
    }
}

}  // namespace

void TOrvKeyboard::LoadFromKbdFile(const std::string& fileName) {
    Loaded = true;
    if (fileName.empty()) return;
    const auto ini = IniFile::Load(fileName);
    if (!ini || !SameText(ini->ReadString("Profile", "id", ""), "KBD")) {
        throw EOrvException("\"" + fileName + "\" is not a valid Orvane keyboard file");
    }
    m_functions.Clear();
    SetKeyboardName(ini->ReadString("Profile", "Description", "Orvane Keyboard"));
    for (const std::string& code : ini->ReadSection("Functions")) {
        const std::string section = ini->ReadString("Functions", code, "");
        if (section.empty()) continue;
        TOrvKeybFunction& function = m_functions.Add();
        function.SetAidKey(code);
        ReadFunction(*ini, function, section);
    }
}

void TOrvKeyboard::SaveToKbdFile(const std::string& fileName) const {
    IniFile ini;
    ini.WriteString("Profile", "id", "KBD");
    ini.WriteString("Profile", "Description", m_keyboardName);
    for (std::size_t f = 0; f < m_functions.Count(); ++f) {
        const TOrvKeybFunction& function = m_functions.Items(f);
        const std::string section = function.FunctionName();
        if (section.empty()) continue;
        ini.WriteString("Functions", function.AidKey(), section);
        ini.WriteString("HELP", "H0", "Each keyboard mapping should be interpreted in the following way:");
        ini.WriteString("HELP", "H1", "lshift, rshift, lcontrol, rcontrol, lmenu, rmenu, numlock, process on keyup, scan code.");
        const TOrvKeybMaps& maps = function.KeyMaps();
        ini.WriteString(section, "Count", std::to_string(maps.Count()));
        ini.WriteString(section, "SendToHost", function.SendToHost() ? "1" : "0");
        for (std::size_t i = 0; i < maps.Count(); ++i) {
            const TOrvKeybMap& m = maps.Items(i);
            ini.WriteString(section, "Map" + std::to_string(i),
                            Format("%d,%d,%d,%d,%d,%d,%d,%d,%d", m.LShift, m.RShift, m.LControl, m.RControl, m.LMenu,
                                   m.RMenu, m.NumLock, m.ProccessOnKeyUp, m.ScanCode));
        }
    }
    if (WriteFileAtomically(fileName, ini.Text()) != 0) throw EOrvException("Cannot create file " + fileName);
}

}  // namespace orv
