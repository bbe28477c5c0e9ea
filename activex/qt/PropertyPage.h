#pragma once
// The base of the library's property pages: each embeds an engine editor for the component
// of the control it is shown for, without frame, filling the page.
//
// SetObjects keeps the objects; Activate asks the first of them by name for
// "GetControlHandle", resolves the handle (ComponentHandles) and has the derived page make
// its editor inside a page widget under the frame's window. The derived page reports a
// person's edits with SetDirty, which the page site hears as OnStatusChange. Apply runs the
// derived page's apply guarded: an exception becomes the failed HRESULT and the thread's
// error information, and the page stays dirty. Deactivate frees the editor and the widget.
//
// Without a QApplication, Activate fails with kNeedsDisplayText. Pages are made by the
// library's factory and aggregate nothing.
//
// Threads: the GUI thread, which is the apartment's.
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "activex/OrvLibModule.h"
#include "platform/ComponentHandles.h"
#include "platform/com/OleError.h"
#include "platform/com/PropertyPages.h"

namespace orv::activex {

// True on the thread of the process's QApplication; false without one (no display).
bool WidgetsOnThisThread();

// Activate's failure for an object that is not a control of the kind the page edits.
inline constexpr const char* kPageControlText = "The object this page edits is not a control it can show";

class PropertyPage : public com::Object<com::IPropertyPage> {
public:
    com::HRESULT SetPageSite(com::IPropertyPageSite* site) override;
    com::HRESULT Activate(com::NativeWindow parent, const com::RECT* rect, bool modal) override;
    com::HRESULT Deactivate() override;
    com::HRESULT GetPageInfo(com::PROPPAGEINFO* info) override;
    com::HRESULT SetObjects(std::uint32_t count, com::IUnknown** objects) override;
    com::HRESULT Show(bool visible) override;
    com::HRESULT Move(const com::RECT* rect) override;
    com::HRESULT IsPageDirty() override;
    com::HRESULT Apply() override;

protected:
    // className names the page in error information; nominal is its size before the font's
    // needs are known.
    PropertyPage(const char* className, std::string caption, QSize nominal);
    ~PropertyPage() override;

    // Makes the editor for the component `handle` denotes inside `page`, which it fills.
    virtual void MakeEditor(std::int32_t handle, QWidget& page) = 0;
    virtual void ApplyEditor() = 0;
    // Frees the editor; the page widget goes right after.
    virtual void FreeEditor() = 0;
    // What the editor needs with the current font (an empty size when nothing is known).
    virtual QSize EditorSize() const = 0;
    // A page whose editor changes the component directly is modified from the start, so the
    // frame offers Apply at once.
    virtual bool ChangedWhenShown() const { return false; }

    void SetDirty(bool dirty);
    // The title GetPageInfo answers: the caption the page was made with, unless the page can
    // tell a better one from its objects.
    virtual std::string Caption() const { return m_caption; }
    // The handle of the first object's component; OleError when there is no control.
    std::int32_t ControlHandle() const;

    // The live T the handle denotes; OleError with kPageControlText for anything else.
    template <class T>
    static T& ResolveAs(std::int32_t handle) {
        T* component = ComponentHandles::ResolveAs<T>(handle);
        if (!component) throw com::OleError(E_INVALIDARG, kPageControlText);
        return *component;
    }

private:
    com::HRESULT Fail(com::HRESULT code, const std::string& text) const;

    com::ModuleReference m_hold{OrvLibModule()};
    const char* m_className;
    std::string m_caption;
    QSize m_nominal;
    com::ComPtr<com::IPropertyPageSite> m_site;
    std::vector<com::ComPtr<com::IUnknown>> m_objects;
    QPointer<QWidget> m_page;
    bool m_dirty = false;
};

}  // namespace orv::activex
