// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "automation/macro/TTMMacro.h"

#include <clocale>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <locale.h>

#include "engine/base/OrvExceptions.h"
#include "engine/base/Variant.h"
#include "engine/profiles/ProfileDocument.h"
#include "engine/profiles/XmlReadHelpers.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"

namespace orv {

namespace {

// Lenient counterpart of the typed getters: a text that is not a number gives 0 instead of
// EXmlConversionError.
std::int32_t IntegerOr0(const XmlNode& node, const char* name) {
    return ParseInt32(node.GetText(name), IntegerSyntax{}).value_or(0);
}

// The user's time conventions (LC_TIME of the environment), without touching the process's
// own locale; the C conventions when the environment names none that exists.
std::string FormatLocalTime(const std::tm& local, const char* format) {
    char text[128] = {};
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (user) {
        // The length is 0 when the text does not fit into the buffer, which gives an empty string.
        const std::size_t length = strftime_l(text, sizeof text, format, &local, user);
        freelocale(user);
        return std::string(text, length);
    }
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

}  // namespace

// ---- Actions ----

void TOrvPutFieldAction::WriteTo(FilerWriter& writer) const {
    // The stream has no field names, so ReadFrom must take the values in exactly this order.
    writer.WriteInteger(Row);
    writer.WriteInteger(Col);
    writer.WriteString(Text);
}

void TOrvPutFieldAction::ReadFrom(FilerReader& reader) {
    Row = reader.ReadInteger();
    Col = reader.ReadInteger();
    Text = reader.ReadString();
}

void TOrvPutFieldAction::SaveToNode(TXMLActionType& node) const {
    node.SetRow(Row);
    node.SetCol(Col);
    // A text protected at recording time is written in that form; PlayPutField unprotects it when
    // it is played.
    node.Node().text().set(Text.c_str());
    node.SetType(static_cast<std::int32_t>(TMacroActionType::PutField));
}

void TOrvPutFieldAction::LoadFromNode(const TXMLActionType& node) {
    Row = IntegerOr0(node, "Row");
    Col = IntegerOr0(node, "Col");
    Text = node.Node().text().get();
}

void TSendAidAction::WriteTo(FilerWriter& writer) const {
    writer.WriteInteger(Cursor);
    writer.WriteString(AidKey);
}

void TSendAidAction::ReadFrom(FilerReader& reader) {
    Cursor = reader.ReadInteger();
    AidKey = reader.ReadString();
    // The stream form does not hold WaitFor, so an earlier value must not survive the reading.
    WaitFor.clear();
}

void TSendAidAction::SaveToNode(TXMLActionType& node) const {
    node.SetCursor(Cursor);
    node.SetAidKey(AidKey);
    node.SetType(static_cast<std::int32_t>(TMacroActionType::SendAid));
}

void TSendAidAction::LoadFromNode(const TXMLActionType& node) {
    Cursor = IntegerOr0(node, "Cursor");
    AidKey = node.AidKey();
    // Without the attribute the text is empty, and PlaySendAid then waits only for the keyboard.
    WaitFor = GetAttributeDef(node.Node(), "WaitFor", Variant(std::string())).Text();
}

// ---- The macro ----

TTMMacro::TTMMacro(std::string name) : Name(std::move(name)), DateTime(NowText()) {}

std::string TTMMacro::NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string text = FormatLocalTime(local, "%x");
    // At exactly midnight the time is left out: 00:00:00 gives the date alone, 00:00:01 gives date
    // and time.
    if (local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0) text += ' ' + FormatLocalTime(local, "%X");
    return text;
}

// Appends a new action of the given type and keeps ownership. The returned pointer stays valid
// while the list grows, as the list holds pointers, and ends with Delete or Clear. An unknown type
// adds nothing and returns null.
TOrvCustomAction* TTMMacro::AddAction(int type) {
    std::unique_ptr<TOrvCustomAction> action;
    switch (type) {
        case static_cast<int>(TMacroActionType::ScreenChange): action = std::make_unique<TOrvCustomAction>(); break;
        case static_cast<int>(TMacroActionType::PutField): action = std::make_unique<TOrvPutFieldAction>(); break;
        case static_cast<int>(TMacroActionType::SendAid): action = std::make_unique<TSendAidAction>(); break;
        default: return nullptr;
    }
    m_actions.push_back(std::move(action));
    return m_actions.back().get();
}

void TTMMacro::Delete(int index) {
    if (index < 0 || index >= Count()) throw std::out_of_range("macro action index out of range");
    // Later actions move down by one: after deleting 1, the former 2 is found at 1.
    m_actions.erase(m_actions.begin() + index);
}

void TTMMacro::Clear() { m_actions.clear(); }

// ---- Stream form ----

void TTMMacro::SaveToStream(FilerWriter& writer) const {
    writer.WriteInteger(kVersion);
    writer.WriteString(Name);
    writer.WriteString(DateTime);
    writer.WriteBoolean(Autosave);
    writer.WriteInteger(Count());
    writer.WriteListBegin();
    for (const auto& action : m_actions) {
        // The type goes before the data, because the loader needs it to create the right action
        // before reading on.
        writer.WriteInteger(static_cast<std::int32_t>(action->ActionType()));
        action->WriteTo(writer);
    }
    writer.WriteListEnd();
}

void TTMMacro::LoadFromStream(FilerReader& reader) {
    // Cleared before reading, so an error part way leaves the values and actions read so far, not
    // the old macro.
    Clear();
    reader.ReadInteger();  // the version; every version reads alike
    Name = reader.ReadString();
    DateTime = reader.ReadString();
    Autosave = reader.ReadBoolean();
    reader.ReadInteger();  // the count; the list's end mark is what ends it
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        // An entry of an unknown type has data of unknown length: reading on would take its
        // values for entries.
        TOrvCustomAction* action = AddAction(reader.ReadInteger());
        if (!action) throw EReadError(kInvalidPropertyValue);
        action->ReadFrom(reader);
    }
    reader.ReadListEnd();
}

void TTMMacro::LoadFromFile(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw EOrvException(Format("Cannot open file \"%s\". %s", fileName.c_str(), std::strerror(errno)));
    // The whole file is in memory before LoadFromStream clears the macro, so an open or read error
    // leaves it as it was.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw EOrvException(Format("Cannot read file \"%s\".", fileName.c_str()));
    FilerReader reader(bytes);
    LoadFromStream(reader);
}

void TTMMacro::SaveToFile(const std::string& fileName) const {
    FilerWriter writer;
    SaveToStream(writer);
    const auto& bytes = writer.Bytes();
    const int error = WriteFileAtomically(
        fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (error != 0) {
        throw EOrvException(Format("Cannot create file \"%s\". %s", fileName.c_str(), std::strerror(error)));
    }
}

// ---- XML form ----

TXMLMacroType TTMMacro::SaveToNode() const {
    // This is the free function of MacroXml, which makes a document; TOrvMacro's method of the
    // same name makes a macro.
    TXMLMacroType node = NewMacro();
    node.Setversion(kVersion);
    node.Setautosave(Autosave);
    node.SetName(Name);
    node.Setdatetime(NowText());
    for (const auto& action : m_actions) {
        // Screen changes are kept only in the stream form: PutField, ScreenChange, SendAid saved
        // as XML comes back as PutField, SendAid.
        if (action->ActionType() == TMacroActionType::ScreenChange) continue;
        TXMLActionType child = node.Add();
        action->SaveToNode(child);
    }
    return node;
}

void TTMMacro::LoadFromNode(const TXMLMacroType& node) {
    Clear();
    Autosave = EqualsIgnoringCase(node.GetText("autosave"), "True");
    Name = node.Name();
    DateTime = node.datetime();
    for (std::size_t i = 0; i < node.Count(); ++i) {
        const TXMLActionType child = node.Action(i);
        // An element of unknown type is skipped, unlike in the stream, because each XML element
        // has its own end and the next can still be read.
        if (TOrvCustomAction* action = AddAction(IntegerOr0(child, "Type"))) action->LoadFromNode(child);
    }
}

// Parsing and the root check come before LoadFromNode clears anything, so broken XML or a wrong
// root leaves the macro unchanged.
void TTMMacro::SetXml(std::string_view text) { LoadFromNode(GetMacro(ParseXmlDocument(text))); }

// The temporary binding lives until the call returns and keeps the document alive for ElementText.
std::string TTMMacro::GetXml() const { return ProfileDocument::ElementText(SaveToNode().Node()); }

}  // namespace orv
