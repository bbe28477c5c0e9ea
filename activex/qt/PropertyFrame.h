#pragma once
// The property frame: a dialog with one tab per page of some objects (the page's caption as
// the tab's text, every tab as large as the largest page), OK, Cancel and Apply, Apply
// enabled while a page is modified.
//
// Each page is called in the order SetPageSite, SetObjects, GetPageInfo, Activate, Show,
// then Apply as often as the person asks, and Deactivate, SetObjects(0, null),
// SetPageSite(null) and its last Release when the frame closes. OK applies the modified pages
// and closes; a page whose Apply fails shows its error through the prompter (platform/
// Prompter.h), is brought to the front and keeps the frame open and the page modified. Cancel
// (or closing the window) applies nothing. A page that cannot be made or opened shows its
// error in its tab; objects that name no pages get a frame that says so.
//
// Threads: the GUI thread, which is the apartment's.
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "platform/com/PropertyPages.h"

class QPushButton;
class QTabWidget;

namespace orv::activex {

// Installs the frame as the runtime's property frame form (com::SetPropertyFrameForm): from
// then on com::OleCreatePropertyFrame opens it modally, over WidgetOf(request.owner) when
// that names a widget, and answers S_OK when it closes. It fails with E_FAIL and
// com::kNeedsDisplayText when the calling thread has no QApplication. It installs the widget
// resolver too (InstallWidgetResolver), which the pages need. Once per process is enough; a
// second call changes nothing.
void InstallPropertyFrame();

// Makes the page of a CLSID: the installed frame asks the runtime (CoCreateInstance). A
// failure is an HRESULT with the thread's error information.
using PageMaker = std::function<com::HRESULT(const com::CLSID& clsid, com::IPropertyPage** page)>;

// Opens the frame modally with pages made by `maker` and returns when it closes.
com::HRESULT RunPropertyFrame(const com::PropertyFrameRequest& request, const PageMaker& maker);

inline constexpr const char* kNoPagesText = "There are no properties to show for this object.";

class PropertyFrame final : public QDialog {
public:
    // Makes and opens every page of the request; the frame is not shown yet.
    PropertyFrame(const com::PropertyFrameRequest& request, const PageMaker& maker, QWidget* owner);
    // Lets the pages go (Close) when that has not happened yet.
    ~PropertyFrame() override;
    PropertyFrame(const PropertyFrame&) = delete;
    PropertyFrame& operator=(const PropertyFrame&) = delete;

    // Applies every modified page; false (after showing the first failure) when one fails.
    bool ApplyPages();
    // Deactivates and releases the pages, in the order above.
    void Close();

    // A page's site reports a change of its status.
    void PageStatusChanged();

private:
    struct Page;
    void OpenPage(Page& page, const com::CLSID& clsid, const PageMaker& maker, std::vector<com::IUnknown*>& objects);
    void AddTabs(QTabWidget& tabs);
    void Ok();

    std::vector<std::unique_ptr<Page>> m_pages;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_apply = nullptr;
    QSize m_pageSize;
    bool m_closed = false;
};

}  // namespace orv::activex
