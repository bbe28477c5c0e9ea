#include "activex/qt/PropertyFrame.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string>

#include "activex/qt/NativeWidgets.h"
#include "activex/qt/PropertyPage.h"
#include "platform/Prompter.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/qt/Latin1.h"

namespace orv::activex {
namespace frame_detail {

// The frame's side of one page; it outlives the frame only while a page still holds it, and
// then tells nobody.
class PageSite final : public com::Object<com::IPropertyPageSite> {
public:
    explicit PageSite(PropertyFrame* frame) : m_frame(frame) {}
    com::HRESULT OnStatusChange(std::uint32_t /*flags*/) override {
        if (m_frame) m_frame->PageStatusChanged();
        return S_OK;
    }
    com::HRESULT GetLocaleID(com::LCID* locale) override {
        if (!locale) return E_POINTER;
        *locale = com::LOCALE_USER_DEFAULT;
        return S_OK;
    }
    void Detach() { m_frame = nullptr; }

private:
    PropertyFrame* m_frame;
};

}  // namespace frame_detail

namespace {

constexpr const char* kSource = "OrvLib";

std::string TakeTitle(com::OLECHAR* title) {
    if (!title) return {};
    std::u16string_view view(title);
    std::string text = com::Bstr::FromUtf16(view).ToAnsi();
    com::CoTaskMemFree(title);
    return text;
}

}  // namespace

struct PropertyFrame::Page {
    com::ComPtr<com::IPropertyPage> page;
    com::ComPtr<frame_detail::PageSite> site;
    std::string caption;
    std::string error;  // why the page could not be opened; empty while it is open
    QWidget* tab = nullptr;
    bool objectsSet = false;
    bool active = false;

    // Each step undone in the frame's order, as far as it was taken.
    void LetGo() {
        if (page) {
            if (active) page->Deactivate();
            if (objectsSet) page->SetObjects(0, nullptr);
            if (site) page->SetPageSite(nullptr);
        }
        active = objectsSet = false;
        if (site) site->Detach();
        site.Reset();
        page.Reset();
    }
    void Failed(com::HRESULT code) {
        error = com::ErrorOfFailedCall(code).description;
        LetGo();
    }
};

PropertyFrame::PropertyFrame(const com::PropertyFrameRequest& request, const PageMaker& maker, QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("PropertyFrame"));
    setWindowTitle(request.caption.empty() ? QStringLiteral("Properties")
                                           : Latin1(request.caption) + QStringLiteral(" Properties"));
    std::vector<com::IUnknown*> objects(request.objects.begin(), request.objects.end());
    for (const com::CLSID& clsid : request.pages) {
        m_pages.push_back(std::make_unique<Page>());
        OpenPage(*m_pages.back(), clsid, maker, objects);
    }

    auto* column = new QVBoxLayout(this);
    // The pages are laid out for one size; a larger frame would only show empty space.
    column->setSizeConstraint(QLayout::SetFixedSize);
    if (m_pages.empty()) {
        auto* none = new QLabel(QString::fromLatin1(kNoPagesText));
        none->setObjectName(QStringLiteral("lbNoPages"));
        column->addWidget(none);
    } else {
        m_tabs = new QTabWidget;
        m_tabs->setObjectName(QStringLiteral("tabs"));
        column->addWidget(m_tabs);
        AddTabs(*m_tabs);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    // Named apart from the buttons of an embedded editor, which keeps its own (hidden) ones.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("frameOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("frameCancel"));
    m_apply = buttons->button(QDialogButtonBox::Apply);
    m_apply->setObjectName(QStringLiteral("frameApply"));
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { Ok(); });
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, [this] { reject(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { ApplyPages(); });
    column->addWidget(buttons);
    PageStatusChanged();
}

PropertyFrame::~PropertyFrame() { Close(); }

void PropertyFrame::OpenPage(Page& page, const com::CLSID& clsid, const PageMaker& maker,
                             std::vector<com::IUnknown*>& objects) {
    com::HRESULT step = maker(clsid, page.page.Out());
    if (Succeeded(step) && !page.page) step = E_UNEXPECTED;
    if (Failed(step)) return page.Failed(step);
    page.site = com::New<frame_detail::PageSite>(this);
    step = page.page->SetPageSite(page.site.Get());
    if (Failed(step)) return page.Failed(step);
    step = page.page->SetObjects(static_cast<std::uint32_t>(objects.size()), objects.data());
    page.objectsSet = Succeeded(step);
    if (Failed(step)) return page.Failed(step);
    com::PROPPAGEINFO info{};
    step = page.page->GetPageInfo(&info);
    if (Failed(step)) return page.Failed(step);
    page.caption = TakeTitle(info.pszTitle);
    m_pageSize = m_pageSize.expandedTo(QSize(info.size.cx, info.size.cy));
}

void PropertyFrame::AddTabs(QTabWidget& tabs) {
    const com::RECT rect{0, 0, m_pageSize.width(), m_pageSize.height()};
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        Page& page = *m_pages[i];
        page.tab = new QWidget;
        page.tab->setMinimumSize(m_pageSize);
        const std::string caption = page.caption.empty() ? "Page " + std::to_string(i + 1) : page.caption;
        tabs.addTab(page.tab, Latin1(caption));
        if (page.page) {
            const com::HRESULT activated = page.page->Activate(WindowOf(page.tab), &rect, true);
            page.active = Succeeded(activated);
            if (page.active) page.page->Show(true);
            if (!page.active) page.Failed(activated);
        }
        if (page.error.empty()) continue;
        auto* why = new QLabel(QStringLiteral("This page could not be opened: ") + Latin1(page.error), page.tab);
        why->setObjectName(QStringLiteral("lbPageError"));
        why->setWordWrap(true);
        why->setGeometry(8, 8, std::max(m_pageSize.width() - 16, 200), std::max(m_pageSize.height() - 16, 40));
    }
}

void PropertyFrame::PageStatusChanged() {
    bool dirty = false;
    for (const auto& page : m_pages) dirty = dirty || (page->active && page->page->IsPageDirty() == S_OK);
    if (m_apply) m_apply->setEnabled(dirty);
}

bool PropertyFrame::ApplyPages() {
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        Page& page = *m_pages[i];
        if (!page.active || page.page->IsPageDirty() != S_OK) continue;
        const com::HRESULT applied = page.page->Apply();
        if (Succeeded(applied)) continue;
        const std::string text = com::ErrorOfFailedCall(applied).description;
        if (m_tabs) m_tabs->setCurrentIndex(static_cast<int>(i));
        PageStatusChanged();
        MessageBox(windowTitle().toStdString(), text, PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
    PageStatusChanged();
    return true;
}

void PropertyFrame::Ok() {
    if (ApplyPages()) accept();
}

void PropertyFrame::Close() {
    if (m_closed) return;
    m_closed = true;
    for (auto& page : m_pages) page->LetGo();
    m_apply->setEnabled(false);
}

com::HRESULT RunPropertyFrame(const com::PropertyFrameRequest& request, const PageMaker& maker) {
    if (!WidgetsOnThisThread()) return com::ReportError({E_FAIL, com::IID_NULL, kSource, com::kNeedsDisplayText});
    PropertyFrame frame(request, maker, WidgetOf(request.owner));
    frame.exec();
    frame.Close();
    return S_OK;
}

void InstallPropertyFrame() {
    // Pages find the frame's tabs by their window ids.
    if (!com::HasWidgetResolver()) InstallWidgetResolver();
    com::SetPropertyFrameForm([](const com::PropertyFrameRequest& request) {
        return RunPropertyFrame(request, [](const com::CLSID& clsid, com::IPropertyPage** page) {
            return com::CoCreateInstance(clsid, nullptr, com::IID_IPropertyPage, reinterpret_cast<void**>(page));
        });
    });
}

}  // namespace orv::activex
