#pragma once
// The base of the library's controls: a thin object around one engine component.
//
// The control owns the component it was made with (its own) and acts on the current one,
// which SetControlHandle may point at another live component of the same class; the current
// one is a self-clearing link, so a control whose current component has gone fails its
// members with an error that says so, and destroying the control frees its own component
// only. Handles are ComponentHandles numbers. A control whose coclass names an event
// interface has one connection point for it, with any number of sinks (one where the
// wrapping table says so), newest first; its relays fire through the point, on the
// apartment thread, and a relay that arrives after the control went finds the point
// detached and calls nobody. A container asking for the control's property pages gets
// Derived::kPages (none when the class names none).
//
// A container places the control through IOleObject: the control keeps the client site it is
// given until it is given another, null or Close, or until it goes; the site never holds the
// control, so the pair makes no cycle. The control reads design mode through the site.
//
// Made in two steps (Create): the constructor makes the component (through
// Derived::MakeComponent when it has one), then InitializeControl
// binds the component's events to the relays (Derived::BindEvents, when it has one). A
// visible control names its widget's maker (Derived::MakeWidget, ControlWidget.h): its
// widget is made with it, and without a QApplication its creation fails. Every creation first
// plugs the library's Qt side when the program has a QApplication (QtPresence.h).
//
// Threads: members run on the apartment thread (DispatchObject); relays may fire from any.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "activex/ControlVariants.h"
#include "activex/ControlWidget.h"
#include "activex/OrvLibClasses.h"
#include "activex/OrvLibModule.h"
#include "activex/Prompts.h"
#include "activex/QtPresence.h"
#include "platform/ComponentHandles.h"
#include "platform/ComponentLink.h"
#include "platform/com/ClientSite.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/DispatchObject.h"
#include "platform/com/OleControl.h"
#include "platform/com/OleError.h"
#include "platform/com/PropertyPages.h"
#include "platform/com/SafeArray.h"

namespace orv::activex {

// The linking members' failure: a handle, object or component that is not what they need.
inline constexpr com::HRESULT kBadLinkCode = CTL_E_SETNOTSUPPORTED;  // 0x800A017F
inline constexpr const char* kBadHandleText = "The handle does not denote a live component of the kind needed";

// The component a linking property's argument names: VT_DISPATCH asks the object for
// "GetControlHandle" by name, VT_I2 and VT_I4 are the handle itself, anything else names no
// component (null: the link is cleared). A failed call or a handle that is not a live T
// throws OleError 0x800A017F.
template <class T>
T* LinkedComponent(const com::Variant& value);

// Every element of a byte array, whatever its bounds; anything else fails as a conversion
// (E_UNEXPECTED with the conversion's text).
inline std::vector<std::uint8_t> ByteArrayOf(const com::Variant& value) {
    com::Variant bytes(value);
    if (const com::HRESULT converted = bytes.ChangeType(com::VT_ARRAY | com::VT_UI1); Failed(converted)) {
        throw com::OleError(E_UNEXPECTED, com::OleError(converted).what());
    }
    if (const com::HRESULT checked = com::CheckByteArray(bytes.Raw().parray); Failed(checked)) {
        throw com::OleError(E_UNEXPECTED, com::OleError(checked).what());
    }
    return com::BytesOfArray(*bytes.Raw().parray);
}

template <class Derived, class Primary, class Engine, class... Others>
class OrvXControl
    : public com::DispatchObject<Derived, Primary, com::IConnectionPointContainer, com::ISpecifyPropertyPages,
                                 com::IOleObject, Others...> {
public:
    // The usual `create` of the factory table: made, aggregated when there is an outer, and
    // initialised. A failure shows the "DAX Error" box before it reaches the factory.
    static com::ComPtr<com::IUnknown> Create(com::IUnknown* outer) {
        try {
            PlugQtOnce();
            Derived* made = new Derived;
            com::ComPtr<com::IUnknown> result = outer ? made->AttachOuter(outer) : com::ComPtr<com::IUnknown>(static_cast<Primary*>(made));
            if constexpr (requires { Derived::MakeWidget(nullptr); }) made->m_widget = MakeControlWidget(&Derived::MakeWidget);
            made->InitializeControl();
            return result;
        } catch (const std::exception& error) {
            ShowCreationError(error.what());
            throw;
        }
    }

    com::HRESULT EnumConnectionPoints(com::IEnumConnectionPoints** points) override {
        return m_points.EnumConnectionPoints(points);
    }
    com::HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) override {
        return m_points.FindConnectionPoint(iid, point);
    }

    com::HRESULT GetPages(com::CAUUID* pages) override {
        if constexpr (requires { Derived::kPages; }) {
            return com::FillPages(Derived::kPages, pages);
        } else {
            return com::FillPages({}, pages);
        }
    }

    com::HRESULT SetClientSite(com::IOleClientSite* site) override {
        m_site = com::ComPtr<com::IOleClientSite>(site);
        return S_OK;
    }
    com::HRESULT GetClientSite(com::IOleClientSite** site) override {
        if (!site) return E_POINTER;
        *site = com::ComPtr<com::IOleClientSite>(m_site).Detach();
        return S_OK;
    }
    // The content aspect answers the class's registered value; the other aspects answer what
    // the registry holds for them, the class's default of 0.
    com::HRESULT GetMiscStatus(std::uint32_t aspect, std::uint32_t* status) override {
        if (!status) return E_POINTER;
        *status = 0;
        const auto registered = ControlMiscStatus(Derived::Coclass().clsid);
        if (!registered) return E_NOTIMPL;
        if (aspect == com::DVASPECT_CONTENT) *status = *registered;
        return S_OK;
    }
    // Nothing of a control is saved into its container, so every save option closes alike.
    com::HRESULT Close(std::uint32_t) override {
        m_site.Reset();
        return S_OK;
    }

    // Whether the container is designing the control (com::InDesignMode over its site).
    bool DesignMode() const { return com::InDesignMode(m_site.Get()); }

    // Not every control's interface has the handle members or AboutBox (the broker has no
    // handle, the virtual host no about box), so these override only where it does.
    std::int32_t GetControlHandle() { return ComponentHandles::HandleOf(Current()); }

    void SetControlHandle(std::int32_t value) {
        Engine* target = ComponentHandles::ResolveAs<Engine>(value);
        if (!target) throw com::OleError(kBadLinkCode, kBadHandleText);
        m_letGo.clear();
        if (target == m_current.Get()) return;
        m_current = target;
    }

    // A control without a product line of its own (no kAboutLine) shows the line shown last.
    void AboutBox() {
        if constexpr (requires { Derived::kAboutLine; }) {
            ShowAbout(Derived::kAboutLine);
        } else {
            ShowAboutAsLast();
        }
    }

    // The component the members act on.
    Engine& Current() const {
        Engine* current = m_current.Get();
        if (!current) {
            throw com::OleError(E_UNEXPECTED, m_letGo.empty() ? "The component this control acts on no longer exists" : m_letGo);
        }
        return *current;
    }
    Engine& Own() const { return *m_own; }
    std::size_t SinkCount() const { return m_events ? m_events->SinkCount() : 0; }

protected:
    // The control stops acting on its current component, which is no longer its to use: the
    // members fail with `reason` until SetControlHandle points it at another.
    void LetGo(std::string reason) {
        m_current = nullptr;
        m_letGo = std::move(reason);
    }

    OrvXControl() : m_own(NewComponent()), m_current(m_own.get()) {}
    ~OrvXControl() override {
        // Before the component goes, so that nothing it raises while going reaches a sink.
        m_points.Detach();
    }

    // A visible control's widget (null for an invisible one), and its id for IWidgetControl.
    ControlWidget* Widget() const { return m_widget.get(); }
    com::HRESULT WidgetId(com::NativeWindow* id) const {
        if (!id) return E_POINTER;
        *id = m_widget ? m_widget->Window() : 0;
        return *id != 0 ? S_OK : E_FAIL;
    }

    // The event connection point, for relays that must outlive a firing's start; null for a
    // control without events.
    com::ComPtr<com::ConnectionPoint> EventPoint() const { return com::ComPtr<com::ConnectionPoint>(m_events); }

    // Calls the event `id` on every sink, newest first (ConnectionPoint::Fire).
    void Fire(com::DISPID id, std::span<com::VARIANT> args = {}) {
        com::ComPtr<com::ConnectionPoint> point(m_events);
        if (point) point->Fire(id, args);
    }

private:
    // A component made in two phases names its maker (Derived::MakeComponent).
    static std::unique_ptr<Engine> NewComponent() {
        if constexpr (requires { Derived::MakeComponent(); }) {
            return Derived::MakeComponent();
        } else {
            return std::make_unique<Engine>();
        }
    }

    void InitializeControl() {
        const com::CoclassDesc& coclass = Derived::Coclass();
        const ControlVariant variant = ControlVariantOf(coclass.name);
        if (coclass.sourceInterface && variant.events) {
            m_events = &m_points.Add(coclass.sourceInterface->iid, variant.oneSink ? com::SinkPolicy::One : com::SinkPolicy::Many);
        }
        if constexpr (requires(Derived& d) { d.BindEvents(); }) static_cast<Derived*>(this)->BindEvents();
    }

    com::ModuleReference m_hold{OrvLibModule()};
    std::unique_ptr<Engine> m_own;
    ComponentLink<Engine> m_current;
    std::string m_letGo;  // why the control let go of its current component; empty while it has not
    com::ConnectionPoints m_points{static_cast<com::IConnectionPointContainer*>(this)};
    com::ConnectionPoint* m_events = nullptr;  // held by m_points
    com::ComPtr<com::IOleClientSite> m_site;
    std::unique_ptr<ControlWidget> m_widget;   // last member: the widget goes before the component
};

template <class T>
T* LinkedComponent(const com::Variant& value) {
    std::int32_t handle = 0;
    switch (value.Type()) {
    case com::VT_DISPATCH:
        if (!value.Dispatch()) throw com::OleError(kBadLinkCode, kBadHandleText);
        try {
            com::DispatchClient linked(value.Dispatch());
            handle = linked.Call("GetControlHandle").ToI4();
        } catch (const std::exception& error) {
            throw com::OleError(kBadLinkCode, error.what());
        }
        break;
    case com::VT_I2:
        handle = value.I2();
        break;
    case com::VT_I4:
        handle = value.I4();
        break;
    default:
        return nullptr;
    }
    T* component = ComponentHandles::ResolveAs<T>(handle);
    if (!component) throw com::OleError(kBadLinkCode, kBadHandleText);
    return component;
}

}  // namespace orv::activex
