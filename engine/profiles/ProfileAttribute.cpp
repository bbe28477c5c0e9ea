/*
 * Carries out the read and write rules of profile attribute rows on an XML element, with values
 * passed as Variant. A read picks its path by the row's read rule and falls back to the row's
 * default or to the session's current value. A write first checks the value's kind, then asks the
 * write rule, then stores with the setter for the kind. Passwords take their own branch in both
 * directions, through the protection functions, so callers handle them in clear while the element
 * holds the protected text.
 */
#include "engine/profiles/ProfileAttribute.h"

#include <limits>
#include <stdexcept>

#include "engine/profiles/PasswordProtection.h"
#include "engine/profiles/XmlReadHelpers.h"

namespace orv {
namespace {

// Character counts as textual here, since its value travels as a one-character text; IsConsistent
// draws the line differently and leaves it out.
bool IsTextual(ProfileValueKind kind) {
    return kind != ProfileValueKind::Integer && kind != ProfileValueKind::Boolean;
}

// Integers are checked against the 32-bit range, so 2147483648 is refused and the cast in
// WriteProfileAttribute cannot lose bits. A character must be exactly one byte, which refuses a
// letter that takes two in UTF-8. Text and Password share the default case.
bool FitsKind(const Variant& value, ProfileValueKind kind) {
    switch (kind) {
    case ProfileValueKind::Integer:
        return value.IsInteger() && value.Int() >= std::numeric_limits<std::int32_t>::min() &&
               value.Int() <= std::numeric_limits<std::int32_t>::max();
    case ProfileValueKind::Boolean:
        return value.Kind() == VariantKind::Bool;
    case ProfileValueKind::Character:
        return value.Kind() == VariantKind::Text && value.Text().size() == 1;
    default:
        return value.Kind() == VariantKind::Text;
    }
}

std::string WhatRow(const ProfileAttribute& attribute) {
    return std::string("profile attribute ") + attribute.name;
}

Variant ReadByBinding(const XmlNode& element, const ProfileAttribute& attribute) {
    using K = ProfileValueKind;
    switch (attribute.kind) {
    case K::Integer:
        return Variant(ProfileBinding<K::Integer>::Get(element, attribute));
    case K::Boolean:
        return Variant(ProfileBinding<K::Boolean>::Get(element, attribute));
    case K::Character:
        return Variant(std::string(1, ProfileBinding<K::Character>::Get(element, attribute)));
    case K::Password:
        // The Password binding would return the stored text, still protected, so this case goes
        // round it.
        return Variant(ReadProtectedPassword(element, attribute.name));
    case K::Text:
        break;
    }
    return Variant(ProfileBinding<K::Text>::Get(element, attribute));
}

Variant ReadWithFallback(const XmlNode& element, const ProfileAttribute& attribute, const Variant& fallback) {
    if (attribute.kind == ProfileValueKind::Password) {
        // Only a missing attribute gives the fallback. A password that is present but empty, or
        // that fails to unprotect, reads as empty instead.
        if (!element.HasAttribute(attribute.name)) return fallback;
        return Variant(ReadProtectedPassword(element, attribute.name));
    }
    return GetAttributeDef(element.Node(), attribute.name, fallback);
}

// Text() and Bool() are called without a check here: the caller has matched the value to the row's
// kind, and IsConsistent ties each rule to a fitting kind. For a password the rule sees the clear
// text, as protection comes later. With the reference "ab", UnlessContains leaves out "xaby" but
// writes "xAby".
bool RuleLetsWrite(const ProfileAttribute& attribute, const Variant& value) {
    switch (attribute.write) {
    case ProfileWriteRule::Always:
        return true;
    case ProfileWriteRule::WhenNotEmpty:
        return !value.Text().empty();
    case ProfileWriteRule::OnlyAsTrue:
        return value.Bool();
    case ProfileWriteRule::OnlyAsFalse:
        return !value.Bool();
    case ProfileWriteRule::UnlessEqual:
        return value.Text() != attribute.writeReference;
    case ProfileWriteRule::UnlessEqualIgnoringCase:
        return !EqualsIgnoringCase(value.Text(), attribute.writeReference);
    case ProfileWriteRule::UnlessContains:
        return value.Text().find(attribute.writeReference) == std::string::npos;
    case ProfileWriteRule::Never:
        break;
    }
    throw std::logic_error(WhatRow(attribute) + " is never written");
}

}  // namespace

Variant ProfileDefault(const ProfileAttribute& attribute) {
    if (IsTextual(attribute.kind)) return Variant(std::string(attribute.defaultValue));
    const VariantKind kind = attribute.kind == ProfileValueKind::Integer ? VariantKind::Int32 : VariantKind::Bool;
    // A default text that does not convert, such as an empty one for an integer, gives an empty
    // Variant.
    return Variant::FromText(attribute.defaultValue, kind).value_or(Variant());
}

Variant ReadProfileAttribute(const XmlNode& element, const ProfileAttribute& attribute, const Variant& current) {
    switch (attribute.read) {
    case ProfileReadRule::Default:
        return ReadWithFallback(element, attribute, ProfileDefault(attribute));
    case ProfileReadRule::AsText:
        // The fallback is a text even for an integer or boolean row, unlike the typed one that
        // ProfileDefault gives.
        return GetAttributeDef(element.Node(), attribute.name, Variant(std::string(attribute.defaultValue)));
    case ProfileReadRule::Binding:
        return ReadByBinding(element, attribute);
    case ProfileReadRule::Current:
    case ProfileReadRule::CurrentWhenEmpty:
        break;
    case ProfileReadRule::NotRead:
        throw std::logic_error(WhatRow(attribute) + " is not read by sessions");
    }
    // Checked before the element is looked at, so a caller that forgets the current value fails
    // even when the attribute is present.
    if (!FitsKind(current, attribute.kind)) throw std::logic_error(WhatRow(attribute) + " needs the current value");
    // For a password this tests the stored text, before any unprotecting.
    if (attribute.read == ProfileReadRule::CurrentWhenEmpty && element.GetText(attribute.name).empty()) return current;
    return ReadWithFallback(element, attribute, current);
}

bool WriteProfileAttribute(XmlNode element, const ProfileAttribute& attribute, const Variant& value) {
    // The kind check must come before the rule, which reads the value as a text or boolean. A rule
    // that says no returns false with the element untouched.
    if (!FitsKind(value, attribute.kind)) throw std::invalid_argument(WhatRow(attribute) + ": value of another kind");
    if (!RuleLetsWrite(attribute, value)) return false;
    switch (attribute.kind) {
    case ProfileValueKind::Integer:
        element.SetInteger(attribute.name, static_cast<std::int32_t>(value.Int()));
        break;
    case ProfileValueKind::Boolean:
        element.SetBoolean(attribute.name, value.Bool());
        break;
    case ProfileValueKind::Password:
        WriteProtectedPassword(element, attribute.name, value.Text());
        break;
    case ProfileValueKind::Text:
    case ProfileValueKind::Character:
        element.SetText(attribute.name, value.Text());
        break;
    }
    return true;
}

std::string ReadProtectedPassword(const XmlNode& element, const char* name) {
    return UnprotectPassword(element.GetText(name));
}

void WriteProtectedPassword(XmlNode element, const char* name, std::string_view password) {
    // Each call seals with a new nonce, so saving an unchanged password still changes the stored
    // text; comparing documents does not show whether a password changed.
    element.SetText(name, ProtectPassword(password));
}

}  // namespace orv
