// How a keyboard map keeps its keyboards in a profile store.
#include <exception>
#include <vector>

#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/base/TextCase.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Filer.h"

namespace orv {
namespace {

TOrvProfiles& RequireStore(TOrvProfiles* store) {
    if (store == nullptr) throw EOrvException(GetMessageText(OrvMessage::OrvProfilesEmpty));
    return *store;
}

void LogSkipped(const std::string& name, const std::exception& e) {
    LogText(1, "Stored keyboard \"" + name + "\" skipped: " + e.what());
}

int IndexOf(const TOrvKeyboards& keyboards, const TOrvKeyboard& keyboard) {
    for (std::size_t i = 0; i < keyboards.Count(); ++i) {
        if (&keyboards.Items(i) == &keyboard) return static_cast<int>(i);
    }
    return -1;
}

bool HasNameNoCase(const TOrvKeyboards& keyboards, const std::string& name) {
    for (std::size_t i = 0; i < keyboards.Count(); ++i) {
        if (SameText(keyboards.Items(i).KeyboardName(), name)) return true;
    }
    return false;
}

}  // namespace

void TOrvCustomKeyboardMap::LoadFromXmlStore(TOrvProfiles& store, const std::string& name) {
    const std::string text = store.ReadProfile(SectionName(), name, m_profileType);
    if (text.empty()) {
        AddBuiltIn();
        m_kbNameIndex = m_defaultName;
        m_keyboards.SelName = name;
        return;
    }
    TOrvKeyboard& keyboard = m_keyboards.Add();
    try {
        keyboard.LoadFromXmlText(text);
        keyboard.SetKeyboardName(name);
        keyboard.ProfileType = m_profileType;
        keyboard.StoreReadOnly = store.GetReadOnly();
        keyboard.Location = store.GetLocationIndex();
        m_keyboards.SelName = name;
        m_kbNameIndex = name;
    } catch (const std::exception& e) {
        LogSkipped(name, e);
        m_keyboards.Remove(keyboard);
    }
}

void TOrvCustomKeyboardMap::LoadFromStreamStore(TOrvProfiles& store, const std::string& name) {
    try {
        std::vector<std::uint8_t> bytes;
        store.ReadStream(SectionName(), name, bytes);
        FilerReader reader(bytes);
        int ignored = 0;
        ReadKeyboardStream(reader, m_keyboards, &ignored);
        for (std::size_t i = 0; i < m_keyboards.Count(); ++i) m_keyboards.Items(i).ProfileType = m_profileType;
        m_keyboards.SelName = name;
        m_kbNameIndex = name;
    } catch (const std::exception&) {
        m_keyboards.Clear();
        AddBuiltIn();
        m_kbNameIndex = m_defaultName;
        m_keyboards.SelName = name;
    }
}

void TOrvCustomKeyboardMap::SetProfiles(TOrvProfiles* profiles) {
    if (profiles == Profiles()) return;
    m_keyboards.Clear();
    m_profiles = profiles;
    if (profiles == nullptr) {
        LoadKeyboard(m_defaultName);
        return;
    }
    if (!XmlStore()) {
        LoadDefaults();
        const std::string current = profiles->GetCurrent(SectionName());
        for (std::size_t i = 0; i < m_keyboards.Count(); ++i) {
            if (!SameText(m_keyboards.Items(i).KeyboardName(), current)) continue;
            m_keyboards.Select(static_cast<int>(i));
            break;
        }
        return;
    }
    std::string name = profiles->GetCurrent(SectionName());
    if (name.find_first_not_of(" \t") == std::string::npos) name = m_defaultName;
    LoadKeyboard(name);
}

void TOrvCustomKeyboardMap::LoadFromProfiles() {
    TOrvProfiles& store = RequireStore(Profiles());
    if (XmlStore()) {
        LoadAllFromXmlStore(store);
    } else {
        LoadAllFromStreamStore(store);
    }
}

void TOrvCustomKeyboardMap::LoadAllFromStreamStore(TOrvProfiles& store) {
    const std::vector<std::string> names = store.GetItems(SectionName(), m_profileType, false, true, false);
    m_keyboards.Select(0);
    const std::string current = store.GetCurrent(SectionName());
    for (const std::string& name : names) {
        try {
            std::vector<std::uint8_t> bytes;
            store.ReadStream(SectionName(), name, bytes);
            FilerReader reader(bytes);
            TOrvKeyboards read;
            ReadKeyboardStream(reader, read);
            if (read.Count() == 0) continue;
            read.Items(0).Loaded = true;
            TOrvKeyboard& keyboard = m_keyboards.Add();
            keyboard.Assign(read.Items(0));
            keyboard.ProfileType = m_profileType;
            if (keyboard.KeyboardName() == current) m_keyboards.Select(IndexOf(m_keyboards, keyboard));
        } catch (const std::exception& e) {
            LogSkipped(name, e);
        }
    }
}

void TOrvCustomKeyboardMap::LoadAllFromXmlStore(TOrvProfiles& store) {
    m_keyboards.Clear();
    AddBuiltIn();
    for (int location = 0; location < store.GetLocationCount(); ++location) {
        store.SetLocationIndex(location);
        const std::vector<std::string> names = store.GetItems(SectionName(), m_profileType, false, false, false);
        for (std::string name : names) {
            if (HasNameNoCase(m_keyboards, name)) name += " (" + std::to_string(location) + ")";
            TOrvKeyboard* keyboard = nullptr;
            try {
                const std::string text = store.ReadProfile(SectionName(), name, m_profileType);
                keyboard = &m_keyboards.Add();
                keyboard->LoadFromXmlText(text);
                keyboard->SetKeyboardName(name);
                keyboard->ProfileType = m_profileType;
                keyboard->StoreReadOnly = store.GetReadOnly();
                if (keyboard->KeyboardName() == m_keyboards.SelName) m_keyboards.Select(IndexOf(m_keyboards, *keyboard));
                keyboard->Location = location;
            } catch (const std::exception& e) {
                LogSkipped(name, e);
                if (keyboard) m_keyboards.Remove(*keyboard);
            }
            store.SetLocationIndex(location);
        }
    }
}

void TOrvCustomKeyboardMap::SaveToProfiles(TOrvKeyboards& edited) {
    TOrvProfiles& store = RequireStore(Profiles());
    if (XmlStore()) {
        SaveToXmlStore(store, edited);
    } else {
        SaveToStreamStore(store, edited);
    }
}

void TOrvCustomKeyboardMap::SaveToStreamStore(TOrvProfiles& store, TOrvKeyboards& edited) {
    const std::vector<std::string> stored = store.GetItems(SectionName(), m_profileType, false, true, false);
    // The edited keyboards are written before anything is deleted, so a failure on the way
    // leaves every keyboard the store held.
    std::vector<std::string> written;
    for (std::size_t i = edited.Count(); i-- > 0;) {
        const TOrvKeyboard& keyboard = edited.Items(i);
        if (!keyboard.Enabled || keyboard.ReadOnly) continue;
        FilerWriter writer;
        WriteToStream(writer, &edited, keyboard.KeyboardName());
        store.WriteStream(SectionName(), keyboard.KeyboardName(), writer.Bytes());
        written.push_back(keyboard.KeyboardName());
    }
    for (const std::string& name : stored) {
        bool kept = false;
        for (const std::string& w : written) kept = kept || SameText(w, name);
        if (!kept) store.Delete(SectionName(), name, m_profileType);
    }
    if (edited.SelIndex < 0 || static_cast<std::size_t>(edited.SelIndex) >= edited.Count()) edited.Select(0);
    const TOrvKeyboard* selected = edited.Count() > 0 ? &edited.Items(static_cast<std::size_t>(edited.SelIndex)) : nullptr;
    store.SetCurrent(SectionName(), selected ? selected->KeyboardName() : std::string());
}

void TOrvCustomKeyboardMap::SaveToXmlStore(TOrvProfiles& store, TOrvKeyboards& edited) {
    for (std::size_t i = m_builtInCount; i < m_keyboards.Count(); ++i) {
        const TOrvKeyboard& mine = m_keyboards.Items(i);
        bool present = false;
        for (std::size_t j = m_builtInCount; j < edited.Count(); ++j) present = present || edited.Items(j).ID == mine.ID;
        if (present) continue;
        try {
            store.Delete(SectionName(), mine.KeyboardName(), m_profileType, mine.ID);
        } catch (const std::exception&) {
            // Already gone from the store: nothing to delete.
        }
    }
    for (std::size_t j = m_builtInCount; j < edited.Count(); ++j) {
        TOrvKeyboard& keyboard = edited.Items(j);
        keyboard.ProfileType = m_profileType;
        if (!keyboard.StoreReadOnly) store.WriteProfile(SectionName(), keyboard.SaveToXmlText(), keyboard.Location);
    }
}

void TOrvCustomKeyboardMap::SelectKeyboard(const std::string& name) {
    LoadKeyboard(name);
    if (TOrvProfiles* store = Profiles()) store->SetCurrent(SectionName(), name);
}

void TOrvCustomKeyboardMap::BeginEdit() {
    if (Profiles()) LoadFromProfiles();
}

int TOrvCustomKeyboardMap::EndEdit(TOrvKeyboards& edited) {
    int result = 0;
    std::exception_ptr failure;
    if (TOrvProfiles* store = Profiles()) {
        try {
            const TOrvKeyboard* active = edited.Current();
            std::string name = active ? active->KeyboardName() : std::string();
            if (SameText(name, m_defaultName)) name.clear();
            SaveToProfiles(edited);
            store->SetCurrent(SectionName(), name, m_profileType);
            store->Save();
            result = 1;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    m_keyboards.Assign(edited);
    if (failure) std::rethrow_exception(failure);
    return result;
}

}  // namespace orv
