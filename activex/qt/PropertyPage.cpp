#include "activex/qt/PropertyPage.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <string>

#include "activex/qt/NativeWidgets.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/ErrorInfo.h"

namespace orv::activex {
namespace {

QRect Geometry(const com::RECT& rect) {
    return QRect(rect.left, rect.top, std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
}

}  // namespace

bool WidgetsOnThisThread() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app != nullptr && QThread::currentThread() == app->thread();
}

PropertyPage::PropertyPage(const char* className, std::string caption, QSize nominal)
    : m_className(className), m_caption(std::move(caption)), m_nominal(nominal) {}

// A page let go while active still takes its widget with it.
PropertyPage::~PropertyPage() { delete m_page.data(); }

com::HRESULT PropertyPage::Fail(com::HRESULT code, const std::string& text) const {
    return com::ReportError({code, com::IID_IPropertyPage, m_className, text, 0});
}

com::HRESULT PropertyPage::SetPageSite(com::IPropertyPageSite* site) {
    m_site = com::ComPtr<com::IPropertyPageSite>(site);
    return S_OK;
}

com::HRESULT PropertyPage::SetObjects(std::uint32_t count, com::IUnknown** objects) {
    if (count > 0 && !objects) return E_POINTER;
    std::vector<com::ComPtr<com::IUnknown>> kept;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!objects[i]) return E_POINTER;
        kept.emplace_back(objects[i]);
    }
    m_objects = std::move(kept);
    return S_OK;
}

com::HRESULT PropertyPage::GetPageInfo(com::PROPPAGEINFO* info) {
    if (!info) return E_POINTER;
    QSize size = m_nominal;
    if (WidgetsOnThisThread()) size = size.expandedTo(EditorSize());
    const com::Bstr caption(Caption());
    const std::u16string_view title = caption.View();
    auto* text = static_cast<com::OLECHAR*>(com::CoTaskMemAlloc((title.size() + 1) * sizeof(com::OLECHAR)));
    if (!text) return E_OUTOFMEMORY;
    std::copy(title.begin(), title.end(), text);
    text[title.size()] = 0;
    info->pszTitle = text;
    info->size = {size.width(), size.height()};
    return S_OK;
}

std::int32_t PropertyPage::ControlHandle() const {
    if (m_objects.empty()) throw com::OleError(E_UNEXPECTED, "The page has no object to edit");
    const auto control = m_objects.front().As<com::IDispatch>();
    if (!control) throw com::OleError(E_NOINTERFACE, kPageControlText);
    try {
        com::DispatchClient client(control);
        return client.Call("GetControlHandle").ToI4();
    } catch (const std::exception& error) {
        throw com::OleError(E_INVALIDARG, std::string(kPageControlText) + ": " + error.what());
    }
}

com::HRESULT PropertyPage::Activate(com::NativeWindow parent, const com::RECT* rect, bool /*modal*/) {
    if (!rect) return E_POINTER;
    if (m_page) return Fail(E_UNEXPECTED, "The page is already active");
    if (!WidgetsOnThisThread()) return Fail(E_FAIL, com::kNeedsDisplayText);
    QWidget* frame = WidgetOf(parent);
    if (!frame) return Fail(E_INVALIDARG, "No window of this program has the id " + std::to_string(parent));
    return com::CallGuarded({com::IID_IPropertyPage, m_className}, [&] {
        const std::int32_t handle = ControlHandle();
        auto* page = new QWidget(frame);
        page->setObjectName(QStringLiteral("PropertyPage"));
        page->hide();
        m_page = page;
        try {
            MakeEditor(handle, *page);
        } catch (...) {
            delete page;
            throw;
        }
        // The editor may size the page to itself; the frame's rectangle holds.
        page->setGeometry(Geometry(*rect));
        m_dirty = false;
        if (ChangedWhenShown()) SetDirty(true);
    });
}

com::HRESULT PropertyPage::Deactivate() {
    if (!m_page) return Fail(E_UNEXPECTED, "The page is not active");
    const com::HRESULT freed = com::CallGuarded({com::IID_IPropertyPage, m_className}, [&] { FreeEditor(); });
    delete m_page.data();
    m_dirty = false;
    return freed;
}

com::HRESULT PropertyPage::Show(bool visible) {
    if (!m_page) return Fail(E_UNEXPECTED, "The page is not active");
    m_page->setVisible(visible);
    return S_OK;
}

com::HRESULT PropertyPage::Move(const com::RECT* rect) {
    if (!rect) return E_POINTER;
    if (!m_page) return Fail(E_UNEXPECTED, "The page is not active");
    m_page->setGeometry(Geometry(*rect));
    return S_OK;
}

com::HRESULT PropertyPage::IsPageDirty() { return m_dirty ? S_OK : S_FALSE; }

com::HRESULT PropertyPage::Apply() {
    if (!m_page || !m_dirty) return S_OK;
    const com::HRESULT applied = com::CallGuarded({com::IID_IPropertyPage, m_className}, [&] { ApplyEditor(); });
    if (Succeeded(applied)) SetDirty(false);
    return applied;
}

void PropertyPage::SetDirty(bool dirty) {
    if (dirty == m_dirty) return;
    m_dirty = dirty;
    if (m_site) m_site->OnStatusChange(dirty ? com::PROPPAGESTATUS_DIRTY : com::PROPPAGESTATUS_CLEAN);
}

}  // namespace orv::activex
