#pragma once
// Reflection for scripts: each scriptable class registers its name, its parent and its
// published properties in order (kind, getter, setter, enumeration value names); a component's
// owned components come from Component itself. ScriptRef names one object together with the
// class scripts see it as.
//
// A ScriptRef to a component clears itself when the component goes (accessing it then raises);
// a ScriptRef to a shared object (a field) keeps the object alive.
//
// Threads: classes are registered at start-up (or by a test before its objects are wrapped);
// references are used on the thread that owns the objects.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentLink.h"
#include "platform/com/Variant.h"

namespace orv::script {

struct ScriptClass;

// The message of every wrap of a null object.
inline constexpr const char* kNilObject = "Can not create ActiveShell for nil";

class ScriptRef {
public:
    ScriptRef() = default;

    // A component as the class registered for its dynamic type, else as the nearest class
    // registered for T (T's own or, for an unregistered T, "TComponent").
    template <class T>
    static ScriptRef Of(T* component) {
        static_assert(std::is_base_of_v<Component, T>);
        return OfComponent(component, typeid(T));
    }
    static ScriptRef OfComponent(Component* component, const std::type_info& staticType);
    // A shared object as the class registered for T.
    template <class T>
    static ScriptRef OfShared(std::shared_ptr<T> object) {
        static_assert(!std::is_base_of_v<Component, T>);
        return OfObject(object, object.get(), typeid(T));
    }

    const ScriptClass* Class() const { return m_class; }
    // Null when there is none, or it went.
    Component* AsComponent() const { return m_link ? m_link->Get() : nullptr; }
    bool IsNull() const { return m_class == nullptr || (m_link ? !m_link->Get() : !m_object); }

    // The object as a T: a component through dynamic_cast, a shared object as registered.
    // std::runtime_error when it is gone or of another kind.
    template <class T>
    T& As() const {
        if constexpr (std::is_base_of_v<Component, T>) {
            if (auto* object = dynamic_cast<T*>(AsComponent())) return *object;
        } else {
            if (m_object && m_type == std::type_index(typeid(T))) return *static_cast<T*>(m_object);
        }
        throw std::runtime_error("The object is gone.");
    }

private:
    static ScriptRef OfObject(std::shared_ptr<void> keep, void* object, const std::type_info& type);

    const ScriptClass* m_class = nullptr;
    std::shared_ptr<ComponentLink<Component>> m_link;  // components only
    std::shared_ptr<void> m_keep;                      // shared objects only
    void* m_object = nullptr;
    std::type_index m_type = typeid(void);
};

enum class PropertyKind { Integer, String, Enumeration, Boolean, Float, Class, Variant, Set };

using PropertyValue = std::variant<std::int32_t, std::string, bool, double, ScriptRef, com::Variant>;

struct ScriptProperty {
    std::string name;
    PropertyKind kind;
    std::vector<std::string> valueNames;  // an enumeration's names, by ordinal
    // Integer, Enumeration (the ordinal), String, Boolean, Float, Class or Variant by kind.
    std::function<PropertyValue(const ScriptRef&)> get;
    std::function<void(const ScriptRef&, const PropertyValue&)> set;  // null: read-only
};

struct ScriptClass {
    std::string name;
    const ScriptClass* parent = nullptr;
    std::vector<ScriptProperty> own;         // declared by this class
    std::vector<const ScriptProperty*> all;  // the ancestors' first, then the own
};

// Registers a class under its C++ type (typeid(void): by name only, as the standard levels).
// The parent must be registered. std::logic_error for a second class of that name.
const ScriptClass& RegisterScriptClass(ScriptClass cls, const std::type_info& type);
// For tests: takes a class out again (its objects must be gone).
void UnregisterScriptClass(std::string_view name);
const ScriptClass* FindScriptClass(std::string_view name);
const ScriptClass* FindScriptClass(const std::type_info& type);

// Builds the entry of a class T, whose accessors get the object as a T&.
template <class T>
class ScriptClassBuilder {
public:
    ScriptClassBuilder(std::string name, std::string_view parent) {
        m_class.name = std::move(name);
        m_class.parent = FindScriptClass(parent);
        if (!m_class.parent) throw std::logic_error("Unknown parent class " + std::string(parent));
    }

    template <class Get, class Set = std::nullptr_t>
    ScriptClassBuilder& Integer(std::string name, Get get, Set set = nullptr) {
        return Add<std::int32_t>(std::move(name), PropertyKind::Integer, {}, get, set);
    }
    template <class Get, class Set = std::nullptr_t>
    ScriptClassBuilder& String(std::string name, Get get, Set set = nullptr) {
        return Add<std::string>(std::move(name), PropertyKind::String, {}, get, set);
    }
    template <class Get, class Set = std::nullptr_t>
    ScriptClassBuilder& Boolean(std::string name, Get get, Set set = nullptr) {
        return Add<bool>(std::move(name), PropertyKind::Boolean, {}, get, set);
    }
    template <class Get, class Set = std::nullptr_t>
    ScriptClassBuilder& Float(std::string name, Get get, Set set = nullptr) {
        return Add<double>(std::move(name), PropertyKind::Float, {}, get, set);
    }
    // get answers an enumeration value, set takes one; names are the values' names by ordinal.
    template <class Get, class Set = std::nullptr_t>
    ScriptClassBuilder& Enumeration(std::string name, std::vector<std::string> names, Get get, Set set = nullptr) {
        ScriptProperty property{std::move(name), PropertyKind::Enumeration, std::move(names), {}, {}};
        property.get = [get](const ScriptRef& ref) { return PropertyValue(static_cast<std::int32_t>(get(ref.As<T>()))); };
        if constexpr (!std::is_same_v<Set, std::nullptr_t>) {
            property.set = [set](const ScriptRef& ref, const PropertyValue& value) {
                using E = std::decay_t<decltype(get(std::declval<T&>()))>;
                set(ref.As<T>(), static_cast<E>(std::get<std::int32_t>(value)));
            };
        }
        m_class.own.push_back(std::move(property));
        return *this;
    }
    // get answers a ScriptRef; class properties are read-only to scripts.
    template <class Get>
    ScriptClassBuilder& Object(std::string name, Get get) {
        ScriptProperty property{std::move(name), PropertyKind::Class, {}, {}, {}};
        property.get = [get](const ScriptRef& ref) { return PropertyValue(get(ref.As<T>())); };
        m_class.own.push_back(std::move(property));
        return *this;
    }

    const ScriptClass& Register() { return RegisterScriptClass(std::move(m_class), typeid(T)); }

private:
    template <class V, class Get, class Set>
    ScriptClassBuilder& Add(std::string name, PropertyKind kind, std::vector<std::string> names, Get get, Set set) {
        ScriptProperty property{std::move(name), kind, std::move(names), {}, {}};
        property.get = [get](const ScriptRef& ref) { return PropertyValue(static_cast<V>(get(ref.As<T>()))); };
        if constexpr (!std::is_same_v<Set, std::nullptr_t>) {
            property.set = [set](const ScriptRef& ref, const PropertyValue& value) { set(ref.As<T>(), std::get<V>(value)); };
        }
        m_class.own.push_back(std::move(property));
        return *this;
    }

    ScriptClass m_class;
};

}  // namespace orv::script
