// The binary keyboard-map stream: version 1, the keyboards as a collection, the selected
// position. Properties go in their published order; empty strings are left out.
#include <stdexcept>
#include <string>

#include "platform/MemoryStream.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/TextCase.h"
#include "platform/PropertyFiler.h"

namespace orv {
namespace {

[[noreturn]] void UnknownProperty(const std::string& name) {
    throw EReadError("Property " + name + " does not exist");
}

void WriteBoolean(PropertyWriter& p, const char* name, bool value) {
    p.WriteName(name);
    p.Filer().WriteBoolean(value);
}

void WriteText(PropertyWriter& p, const char* name, const std::string& value) {
    if (value.empty()) return;
    p.WriteName(name);
    p.WriteString(value);
}

void WriteKeyMap(PropertyWriter& p, const TOrvKeybMap& map) {
    p.WriteItemBegin();
    WriteBoolean(p, "LShift", map.LShift);
    WriteBoolean(p, "RShift", map.RShift);
    WriteBoolean(p, "LControl", map.LControl);
    WriteBoolean(p, "RControl", map.RControl);
    WriteBoolean(p, "LMenu", map.LMenu);
    WriteBoolean(p, "RMenu", map.RMenu);
    WriteBoolean(p, "NumLock", map.NumLock);
    p.WriteName("ScanCode");
    p.Filer().WriteInteger(map.ScanCode);
    WriteBoolean(p, "ProccessOnKeyUp", map.ProccessOnKeyUp);
    p.WriteItemEnd();
}

void WriteFunction(PropertyWriter& p, const TOrvKeybFunction& function) {
    p.WriteItemBegin();
    WriteText(p, "FunctionName", function.FunctionName());
    WriteText(p, "AidKey", function.AidKey());
    WriteBoolean(p, "SendToHost", function.SendToHost());
    p.WriteName("KeyMaps");
    p.WriteCollectionBegin();
    for (std::size_t i = 0; i < function.KeyMaps().Count(); ++i) WriteKeyMap(p, function.KeyMaps().Items(i));
    p.WriteCollectionEnd();
    p.WriteItemEnd();
}

void WriteKeyboard(PropertyWriter& p, const TOrvKeyboard& keyboard) {
    p.WriteItemBegin();
    WriteText(p, "ID", keyboard.ID);
    WriteText(p, "KeyboardName", keyboard.KeyboardName());
    // What is written is a copy, and copies are enabled.
    WriteBoolean(p, "Enabled", true);
    WriteBoolean(p, "ReadOnly", keyboard.ReadOnly);
    p.WriteName("Functions");
    p.WriteCollectionBegin();
    for (std::size_t i = 0; i < keyboard.Functions().Count(); ++i) WriteFunction(p, keyboard.Functions().Items(i));
    p.WriteCollectionEnd();
    p.WriteItemEnd();
}

void ReadKeyMaps(PropertyReader& p, TOrvKeybMaps& maps) {
    p.ReadCollectionBegin();
    while (p.NextItem()) {
        TOrvKeybMap& map = maps.Add();
        std::string name;
        while (p.NextProperty(name)) {
            FilerReader& f = p.Filer();
            if (SameText(name, "LShift")) map.LShift = f.ReadBoolean();
            else if (SameText(name, "RShift")) map.RShift = f.ReadBoolean();
            else if (SameText(name, "LControl")) map.LControl = f.ReadBoolean();
            else if (SameText(name, "RControl")) map.RControl = f.ReadBoolean();
            else if (SameText(name, "LMenu")) map.LMenu = f.ReadBoolean();
            else if (SameText(name, "RMenu")) map.RMenu = f.ReadBoolean();
            else if (SameText(name, "NumLock")) map.NumLock = f.ReadBoolean();
            else if (SameText(name, "ScanCode")) map.ScanCode = f.ReadInteger();
            else if (SameText(name, "ProccessOnKeyUp")) map.ProccessOnKeyUp = f.ReadBoolean();
            else UnknownProperty(name);
        }
    }
}

void ReadFunctions(PropertyReader& p, TOrvKeybFunctions& functions) {
    p.ReadCollectionBegin();
    while (p.NextItem()) {
        TOrvKeybFunction& function = functions.Add();
        std::string name;
        while (p.NextProperty(name)) {
            FilerReader& f = p.Filer();
            if (SameText(name, "FunctionName")) function.SetFunctionName(f.ReadString());
            else if (SameText(name, "AidKey")) function.SetAidKey(f.ReadString());
            else if (SameText(name, "SendToHost")) function.SetSendToHost(f.ReadBoolean());
            else if (SameText(name, "KeyMaps")) ReadKeyMaps(p, function.KeyMaps());
            else UnknownProperty(name);
        }
    }
}

// The keyboards of a stream's collection, appended to keyboards.
void ReadKeyboards(FilerReader& reader, TOrvKeyboards& keyboards) {
    PropertyReader p(reader);
    p.ReadCollectionBegin();
    while (p.NextItem()) {
        TOrvKeyboard& keyboard = keyboards.Add();
        std::string name;
        while (p.NextProperty(name)) {
            if (SameText(name, "ID")) keyboard.ID = reader.ReadString();
            else if (SameText(name, "KeyboardName")) keyboard.SetKeyboardName(reader.ReadString());
            else if (SameText(name, "Enabled")) keyboard.Enabled = reader.ReadBoolean();
            else if (SameText(name, "ReadOnly")) keyboard.ReadOnly = reader.ReadBoolean();
            else if (SameText(name, "Functions")) ReadFunctions(p, keyboard.Functions());
            else UnknownProperty(name);
        }
    }
}

}  // namespace

void ReadKeyboardStream(FilerReader& reader, TOrvKeyboards& keyboards, int* position) {
    reader.ReadInteger();  // the version; never checked
    ReadKeyboards(reader, keyboards);
    if (position) *position = reader.ReadInteger();
}

void TOrvCustomKeyboardMap::WriteToStream(FilerWriter& writer, const TOrvKeyboards* keyboards,
                                          std::optional<std::string_view> name) const {
    const TOrvKeyboards& source = keyboards ? *keyboards : m_keyboards;
    writer.WriteInteger(1);
    PropertyWriter p(writer);
    p.WriteCollectionBegin();
    for (std::size_t i = 0; i < source.Count(); ++i) {
        const TOrvKeyboard& keyboard = source.Items(i);
        const bool kept = name ? SameText(keyboard.KeyboardName(), *name) : keyboard.Enabled && !keyboard.ReadOnly;
        if (kept) WriteKeyboard(p, keyboard);
    }
    p.WriteCollectionEnd();
    writer.WriteInteger(source.SelIndex);
}

void TOrvCustomKeyboardMap::ReadFromStream(FilerReader& reader) {
    TOrvKeyboards read;
    int position = 0;
    ReadKeyboardStream(reader, read, &position);
    for (std::size_t i = m_keyboards.Count(); i-- > 0;) {
        if (!m_keyboards.Items(i).ReadOnly) m_keyboards.Delete(i);
    }
    for (std::size_t i = 0; i < read.Count(); ++i) m_keyboards.Add().Assign(read.Items(i));
    const bool beyond = position < 0 || static_cast<std::size_t>(position) >= m_keyboards.Count();
    m_keyboards.Select(beyond ? 0 : position);
}

void TOrvCustomKeyboardMap::LoadBinary(MemoryStream& stream) {
    FilerReader reader(stream.Rest());
    try {
        ReadFromStream(reader);
    } catch (const std::exception&) {
        // What was read so far stays, as the stored properties it comes from expect.
    }
    stream.SetPosition(stream.Position() + reader.Position());
}

void TOrvCustomKeyboardMap::SaveBinary(MemoryStream& stream) const {
    FilerWriter writer;
    WriteToStream(writer);
    stream.Write(writer.Bytes());
}

}  // namespace orv
