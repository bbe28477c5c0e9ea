#pragma once
// What a container and a control say to each other about the control's place: the client
// site the container gives (its IDispatch answers the ambient properties), the control's
// IOleObject subset, and the native window ids that stand for widgets of this process.
//
// Threads: sites and controls live on the apartment's main thread.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/com/Unknown.h"

namespace orv::com {

inline constexpr IID IID_IOleClientSite =
    MakeGuid(0x00000118, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
inline constexpr IID IID_IOleObject =
    MakeGuid(0x00000112, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
inline constexpr IID IID_IWidgetControl =
    MakeGuid(0x6EF6E64A, 0x05BC, 0x468B, 0x82, 0x9B, 0x20, 0x1F, 0x9F, 0xD7, 0xB1, 0x3B);

// The ambient property a control reads to learn whether its container is designing it.
inline constexpr DISPID DISPID_AMBIENT_USERMODE = -709;

// MiscStatus bits a control registers and GetMiscStatus answers.
inline constexpr std::uint32_t OLEMISC_INVISIBLEATRUNTIME = 0x400;
inline constexpr std::uint32_t OLEMISC_ALIGNABLE = 0x8000;
inline constexpr std::uint32_t DVASPECT_CONTENT = 1;
inline constexpr std::uint32_t OLECLOSE_SAVEIFDIRTY = 0;
inline constexpr std::uint32_t OLECLOSE_NOSAVE = 1;

// A native window id: what QWidget::winId() gives, never an address.
using NativeWindow = std::uintptr_t;

// The container's side of one embedded control. Its ambient properties are read through
// the site's IDispatch (DISPID_AMBIENT_...).
class IOleClientSite : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IOleClientSite;
    using Base = IUnknown;
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(bool showing) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

// The subset of a control's object interface that the library's containers use.
class IOleObject : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IOleObject;
    using Base = IUnknown;
    // A null site takes the control out of its container.
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    // The class's registered MiscStatus for DVASPECT_CONTENT.
    virtual HRESULT GetMiscStatus(std::uint32_t aspect, std::uint32_t* status) = 0;
    // The container lets the control go: it drops its site (and hides its widget).
    virtual HRESULT Close(std::uint32_t saveOption) = 0;

protected:
    ~IOleObject() = default;
};

// A visible control's widget, handed to a container: the control makes it under a hidden
// parking widget of its own; the container reparents the widget it names (WidgetOfWindow)
// into its window. The control still owns it and destroys it when it goes.
class IWidgetControl : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IWidgetControl;
    using Base = IUnknown;
    virtual HRESULT GetWidget(NativeWindow* id) = 0;

protected:
    ~IWidgetControl() = default;
};

// The widget a native window id names in this process: the Qt side installs the resolver
// (QWidget::find); without one, or for an id no widget of this process has, it is null.
// The result is a QWidget* to the Qt side and opaque to everyone else.
using WidgetResolver = std::function<void*(NativeWindow id)>;
void SetWidgetResolver(WidgetResolver resolver);
void* WidgetOfWindow(NativeWindow id);
bool HasWidgetResolver();

// The property frame of some objects: one tab per page, OK, Cancel and Apply. The Qt side
// installs the form; without one (no display) the call fails with E_FAIL and
// kNeedsDisplayText as the thread's error information. It returns when the frame closes.
inline constexpr const char* kNeedsDisplayText = "This needs a display: the program has no user interface to show it";

struct PropertyFrameRequest {
    NativeWindow owner = 0;  // 0: no owner window
    std::string caption;
    std::span<IUnknown* const> objects;
    std::span<const CLSID> pages;
};
using PropertyFrameForm = std::function<HRESULT(const PropertyFrameRequest& request)>;
void SetPropertyFrameForm(PropertyFrameForm form);
bool HasPropertyFrameForm();
HRESULT OleCreatePropertyFrame(const PropertyFrameRequest& request);

}  // namespace orv::com
