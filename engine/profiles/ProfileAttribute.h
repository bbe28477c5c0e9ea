#pragma once
// How a session reads and writes one attribute of its profile document: the attribute's
// kind, the value a reader takes when it is missing or malformed, and when a writer puts it
// in. The rows themselves are in ConnectionProfile.h; the session's load and save code
// reads and writes through these functions, so every default and condition lives in data.
//
// What the rows cannot say stays with the session: conditions on other settings (the SOCKS
// attributes only with a version, the gateway attributes only with an address, a
// sign-on password only with a user), which session kinds write a row, and the order of
// the writes, which fixes the order of the elements in the document.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Variant.h"
#include "engine/profiles/XmlBinding.h"

namespace orv {

enum class ProfileValueKind : std::uint8_t {
    Text,
    Integer,    // 32-bit, decimal
    Boolean,    // "True" / "False"
    Character,  // one-character text
    Password,   // text stored protected; read back in clear (stored clear text reads as it stands)
};

enum class ProfileReadRule : std::uint8_t {
    Default,           // missing, or not converting to the kind: defaultValue
    AsText,            // the attribute's text as it stands; missing: defaultValue
    Current,           // missing or not converting: the session's current value
    CurrentWhenEmpty,  // missing or empty: the session's current value
    Binding,           // the binding's typed getter: text missing reads empty, an integer or
                       // boolean that is missing or malformed raises EXmlConversionError, a
                       // character missing or empty reads as defaultValue
    NotRead,           // declared only, or read by something other than a session
};

enum class ProfileWriteRule : std::uint8_t {
    Always,
    WhenNotEmpty,             // texts
    OnlyAsTrue,               // booleans: written "True" when set, else left out
    OnlyAsFalse,              // booleans: written "False" when off, else left out
    UnlessEqual,              // texts equal to writeReference (letter case counts) are left out
    UnlessEqualIgnoringCase,  // likewise, ASCII letter case ignored
    UnlessContains,           // texts containing writeReference are left out
    Never,
};

struct ProfileAttribute {
    const char* name;
    ProfileValueKind kind;
    ProfileReadRule read;
    std::string_view defaultValue;  // in the attribute's text form; empty where no default applies
    ProfileWriteRule write;
    std::string_view writeReference = {};
};

// Whether the row's rules fit its kind; the tables check every row with it at compile time.
constexpr bool IsConsistent(const ProfileAttribute& a) {
    const bool textual = a.kind == ProfileValueKind::Text || a.kind == ProfileValueKind::Password;
    switch (a.write) {
    case ProfileWriteRule::WhenNotEmpty:
    case ProfileWriteRule::UnlessEqual:
    case ProfileWriteRule::UnlessEqualIgnoringCase:
    case ProfileWriteRule::UnlessContains:
        if (!textual) return false;
        break;
    case ProfileWriteRule::OnlyAsTrue:
    case ProfileWriteRule::OnlyAsFalse:
        if (a.kind != ProfileValueKind::Boolean) return false;
        break;
    default:
        break;
    }
    const bool needsReference = a.write == ProfileWriteRule::UnlessEqual ||
                                a.write == ProfileWriteRule::UnlessEqualIgnoringCase ||
                                a.write == ProfileWriteRule::UnlessContains;
    if (needsReference == a.writeReference.empty()) return false;
    if (a.read == ProfileReadRule::AsText && textual) return false;  // texts read as text anyway
    if (a.kind == ProfileValueKind::Character) return a.read == ProfileReadRule::Binding && a.defaultValue.size() == 1;
    const bool needsDefault = a.read == ProfileReadRule::Default && !textual;
    return !needsDefault || !a.defaultValue.empty();
}

// The binding's typed access to a row of kind K: what a binding class's getter returns and
// its setter takes (ConnectionXml.h), with the conversions of XmlBinding.h. A password is
// a text there, held as it stands.
template <ProfileValueKind K>
struct ProfileBinding;

// A kind whose getter and setter are the binding's own typed calls, by the row's name.
template <class V, class P, V (XmlNode::*Read)(const char*) const, void (XmlNode::*Write)(const char*, P)>
struct DirectProfileBinding {
    using Value = V;
    using Param = P;
    static Value Get(const XmlNode& element, const ProfileAttribute& row) { return (element.*Read)(row.name); }
    static void Set(XmlNode& element, const ProfileAttribute& row, Param value) { (element.*Write)(row.name, value); }
};

template <>
struct ProfileBinding<ProfileValueKind::Text>
    : DirectProfileBinding<std::string, std::string_view, &XmlNode::GetText, &XmlNode::SetText> {};
template <>
struct ProfileBinding<ProfileValueKind::Password> : ProfileBinding<ProfileValueKind::Text> {};
template <>
struct ProfileBinding<ProfileValueKind::Integer>
    : DirectProfileBinding<std::int32_t, std::int32_t, &XmlNode::GetInteger, &XmlNode::SetInteger> {};
template <>
struct ProfileBinding<ProfileValueKind::Boolean>
    : DirectProfileBinding<bool, bool, &XmlNode::GetBoolean, &XmlNode::SetBoolean> {};

// A missing or empty text reads as the row's default, its one character.
template <>
struct ProfileBinding<ProfileValueKind::Character> {
    using Value = char;
    using Param = char;
    static Value Get(const XmlNode& element, const ProfileAttribute& row) {
        return element.GetCharacter(row.name, row.defaultValue.front());
    }
    static void Set(XmlNode& element, const ProfileAttribute& row, Param value) {
        element.SetCharacter(row.name, value);
    }
};

// The row's default as a value of its kind: a text for texts, passwords and characters, a
// 32-bit integer, a boolean. Empty when the row has none (integers and booleans without a
// default text).
Variant ProfileDefault(const ProfileAttribute& attribute);

// The attribute of element by the row's read rule, as a value of its kind (see
// ProfileDefault); a password comes back unprotected. current is the session's value for
// the Current rules and must then be of the row's kind. std::logic_error for a NotRead row
// or a missing current value; EXmlConversionError as the Binding rule says.
Variant ReadProfileAttribute(const XmlNode& element, const ProfileAttribute& attribute,
                             const Variant& current = Variant());

// Writes value, a value of the row's kind, into element when the row's write rule lets it;
// a password is written protected. True when written. std::invalid_argument for a value of
// another kind (or an integer beyond 32 bits, a character of other than one byte),
// std::logic_error for a Never row.
bool WriteProfileAttribute(XmlNode element, const ProfileAttribute& attribute, const Variant& value);

// The stored password of attribute name in clear: a protected value unprotected, a value
// stored in clear as it stands, empty when missing.
std::string ReadProtectedPassword(const XmlNode& element, const char* name);

// Stores password protected; an empty password is stored as the empty text.
void WriteProtectedPassword(XmlNode element, const char* name, std::string_view password);

}  // namespace orv
