// The property frame over toy pages that record every call the frame makes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FrameDriver.h"
#include "activex/qt/NativeWidgets.h"
#include "activex/qt/PropertyFrame.h"
#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"
#include "tests/com/ComTestBase.h"
#include "tests/support/ScriptedPrompter.h"

namespace orv::activex {
namespace {

using com::HRESULT;

struct ToyPageSetup {
    com::CLSID clsid;
    const char* caption;
    com::SIZE size;
    bool failApply = false;
    bool failActivate = false;
};

// A page with one check box: ticking it modifies the page.
class ToyPage final : public com::Object<com::IPropertyPage> {
public:
    ToyPage(std::vector<std::string>& calls, const ToyPageSetup& setup) : m_calls(calls), m_setup(setup) {}
    ~ToyPage() override { m_calls.push_back("Release"); }

    HRESULT SetPageSite(com::IPropertyPageSite* site) override {
        m_calls.push_back(site ? "SetPageSite" : "SetPageSite(null)");
        m_site = com::ComPtr<com::IPropertyPageSite>(site);
        return S_OK;
    }
    HRESULT SetObjects(std::uint32_t count, com::IUnknown** /*objects*/) override {
        m_calls.push_back("SetObjects(" + std::to_string(count) + ")");
        return S_OK;
    }
    HRESULT GetPageInfo(com::PROPPAGEINFO* info) override {
        m_calls.push_back("GetPageInfo");
        const std::string caption = m_setup.caption;
        info->pszTitle = static_cast<com::OLECHAR*>(com::CoTaskMemAlloc((caption.size() + 1) * sizeof(com::OLECHAR)));
        for (std::size_t i = 0; i <= caption.size(); ++i) info->pszTitle[i] = i < caption.size() ? caption[i] : 0;
        info->size = m_setup.size;
        return S_OK;
    }
    HRESULT Activate(com::NativeWindow parent, const com::RECT* rect, bool /*modal*/) override {
        m_calls.push_back("Activate");
        if (m_setup.failActivate) return Refuse("No room for the toy");
        QWidget* host = WidgetOf(parent);
        if (!host) return Refuse("The frame's window id names no widget");
        m_rect = *rect;
        m_edit = new QCheckBox(QStringLiteral("Change"), host);
        m_edit->setObjectName(QStringLiteral("toyEdit"));
        QObject::connect(m_edit, &QCheckBox::toggled, m_edit, [this] {
            m_dirty = true;
            m_site->OnStatusChange(com::PROPPAGESTATUS_DIRTY);
        });
        return S_OK;
    }
    HRESULT Deactivate() override {
        m_calls.push_back("Deactivate");
        delete m_edit;
        m_edit = nullptr;
        return S_OK;
    }
    HRESULT Show(bool visible) override {
        m_calls.push_back("Show");
        m_edit->setVisible(visible);
        return S_OK;
    }
    HRESULT Move(const com::RECT* /*rect*/) override {
        m_calls.push_back("Move");
        return S_OK;
    }
    HRESULT IsPageDirty() override { return m_dirty ? S_OK : S_FALSE; }
    HRESULT Apply() override {
        m_calls.push_back("Apply");
        if (m_setup.failApply) return Refuse("The toy refuses the change");
        m_dirty = false;
        m_site->OnStatusChange(com::PROPPAGESTATUS_CLEAN);
        return S_OK;
    }

    const com::RECT& Rect() const { return m_rect; }

private:
    static HRESULT Refuse(const char* why) { return com::ReportError({E_FAIL, com::IID_IPropertyPage, "ToyPage", why, 0}); }

    std::vector<std::string>& m_calls;
    ToyPageSetup m_setup;
    com::ComPtr<com::IPropertyPageSite> m_site;
    QCheckBox* m_edit = nullptr;
    com::RECT m_rect{};
    bool m_dirty = false;
};

class Thing final : public com::Object<com::IUnknown> {};

const com::CLSID kFirst = *Guid::Parse("{7D1C9A40-0000-4000-8000-000000000001}");
const com::CLSID kSecond = *Guid::Parse("{7D1C9A40-0000-4000-8000-000000000002}");
const com::CLSID kThird = *Guid::Parse("{7D1C9A40-0000-4000-8000-000000000003}");
const com::CLSID kUnknown = *Guid::Parse("{7D1C9A40-0000-4000-8000-0000000000FF}");

const std::vector<std::string> kAppliedOrder{"SetPageSite", "SetObjects(1)", "GetPageInfo",       "Activate",
                                             "Show",        "Apply",         "Deactivate",        "SetObjects(0)",
                                             "SetPageSite(null)", "Release"};
const std::vector<std::string> kUnappliedOrder{"SetPageSite", "SetObjects(1)",     "GetPageInfo", "Activate", "Show",
                                               "Deactivate",  "SetObjects(0)", "SetPageSite(null)", "Release"};

class PropertyFrameTest : public ComTest {
protected:
    static void SetUpTestSuite() { InstallWidgetResolver(); }
    static void TearDownTestSuite() { com::SetWidgetResolver({}); }
    void SetUp() override { m_application = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override {
        m_application.reset();
        ComTest::TearDown();
    }

    // Opens the frame over one object with a page per setup, the script run on it.
    HRESULT Run(std::vector<ToyPageSetup> setups, const std::function<void(PropertyFrame&)>& script) {
        m_setups = std::move(setups);
        m_calls.assign(m_setups.size(), {});
        std::vector<com::CLSID> pages;
        for (const ToyPageSetup& setup : m_setups) pages.push_back(setup.clsid);
        const auto thing = com::New<Thing>();
        com::IUnknown* objects[] = {thing.Get()};
        const com::PropertyFrameRequest request{0, "Toy", objects, pages};
        return WithFrame([&] { return RunPropertyFrame(request, Maker()); }, script);
    }

    PageMaker Maker() {
        return [this](const com::CLSID& clsid, com::IPropertyPage** page) -> HRESULT {
            for (std::size_t i = 0; i < m_setups.size(); ++i) {
                if (m_setups[i].clsid != clsid || clsid == kUnknown) continue;
                auto made = com::New<ToyPage>(m_calls[i], m_setups[i]);
                m_pages.push_back(made.Get());
                *page = made.Detach();
                return S_OK;
            }
            return com::ReportError({REGDB_E_CLASSNOTREG, com::IID_NULL, "Test", "Class not registered", 0});
        };
    }

    static QWidget* Tab(PropertyFrame& frame, int index) {
        return frame.findChild<QTabWidget*>(QStringLiteral("tabs"))->widget(index);
    }
    static void Tick(PropertyFrame& frame, int index) {
        Tab(frame, index)->findChild<QCheckBox*>(QStringLiteral("toyEdit"))->click();
    }

    std::vector<ToyPageSetup> m_setups;
    std::vector<std::vector<std::string>> m_calls;
    std::vector<ToyPage*> m_pages;  // valid while the frame is open

private:
    int m_argc = 1;
    char m_name[16] = "test_activex_qt";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

TEST_F(PropertyFrameTest, PagesAreCalledInOrderAndOkAppliesOnlyTheModifiedOne) {
    const HRESULT result = Run({{kFirst, "First", {200, 100}}, {kSecond, "Second", {300, 150}}}, [&](PropertyFrame& frame) {
        auto* tabs = frame.findChild<QTabWidget*>(QStringLiteral("tabs"));
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("First"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Second"));
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("Toy Properties"));
        for (ToyPage* page : m_pages) {
            EXPECT_EQ(page->Rect().right, 300) << "every page as large as the largest";
            EXPECT_EQ(page->Rect().bottom, 150);
        }
        EXPECT_GE(Tab(frame, 0)->width(), 300);
        EXPECT_GE(Tab(frame, 0)->height(), 150);
        Tick(frame, 0);
        Button(frame, "frameOk")->click();
        EXPECT_FALSE(frame.isVisible());
    });
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(m_calls[0], kAppliedOrder);
    EXPECT_EQ(m_calls[1], kUnappliedOrder);
}

TEST_F(PropertyFrameTest, ApplyIsEnabledWhileAPageIsModifiedAndKeepsTheFrameOpen) {
    Run({{kFirst, "First", {200, 100}}, {kSecond, "Second", {200, 100}}}, [&](PropertyFrame& frame) {
        QPushButton* apply = Button(frame, "frameApply");
        EXPECT_FALSE(apply->isEnabled());
        Tick(frame, 1);
        EXPECT_TRUE(apply->isEnabled());
        apply->click();
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_TRUE(frame.isVisible());
        EXPECT_EQ(m_calls[1].back(), "Apply");
    });
    EXPECT_EQ(m_calls[0], kUnappliedOrder);
    EXPECT_EQ(m_calls[1], kAppliedOrder);
}

TEST_F(PropertyFrameTest, CancelLetsTheModifiedPagesGoWithoutApplying) {
    Run({{kFirst, "First", {200, 100}}}, [&](PropertyFrame& frame) {
        Tick(frame, 0);
        Button(frame, "frameCancel")->click();
        EXPECT_FALSE(frame.isVisible());
    });
    EXPECT_EQ(m_calls[0], kUnappliedOrder);
}

TEST_F(PropertyFrameTest, AFailingApplyShowsItsErrorAndKeepsTheFrameOpenAndThePageModified) {
    ScriptedPrompter prompter({});
    Run({{kFirst, "First", {200, 100}}, {kSecond, "Second", {200, 100}, true}}, [&](PropertyFrame& frame) {
        auto* tabs = frame.findChild<QTabWidget*>(QStringLiteral("tabs"));
        Tick(frame, 0);
        Tick(frame, 1);
        Button(frame, "frameOk")->click();
        EXPECT_TRUE(frame.isVisible());
        EXPECT_EQ(tabs->currentIndex(), 1) << "the failing page comes to the front";
        EXPECT_EQ(m_pages[1]->IsPageDirty(), S_OK);
        EXPECT_TRUE(Button(frame, "frameApply")->isEnabled());
        EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Toy Properties|The toy refuses the change"});
        Button(frame, "frameCancel")->click();
    });
    EXPECT_EQ(m_calls[0], kAppliedOrder);
    EXPECT_EQ(m_calls[1], kAppliedOrder) << "one Apply, then let go without another";
}

TEST_F(PropertyFrameTest, ObjectsWithoutPagesGetAFrameThatSaysSo) {
    const HRESULT result = Run({}, [&](PropertyFrame& frame) {
        auto* none = frame.findChild<QLabel*>(QStringLiteral("lbNoPages"));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->text().toStdString(), kNoPagesText);
        EXPECT_EQ(frame.findChild<QTabWidget*>(QStringLiteral("tabs")), nullptr);
        EXPECT_FALSE(Button(frame, "frameApply")->isEnabled());
        Button(frame, "frameOk")->click();
        EXPECT_FALSE(frame.isVisible());
    });
    EXPECT_EQ(result, S_OK);
}

TEST_F(PropertyFrameTest, APageThatCannotBeMadeOrOpenedShowsWhyAndTheOthersWork) {
    ToyPageSetup refusing{kSecond, "Refusing", {200, 100}};
    refusing.failActivate = true;
    Run({{kUnknown, "Unknown", {200, 100}}, refusing, {kThird, "Third", {200, 100}}}, [&](PropertyFrame& frame) {
        const char* kWhy[] = {"Class not registered", "No room for the toy"};
        for (int i = 0; i < 2; ++i) {
            auto* why = Tab(frame, i)->findChild<QLabel*>(QStringLiteral("lbPageError"));
            ASSERT_NE(why, nullptr) << i;
            EXPECT_TRUE(why->text().contains(QString::fromLatin1(kWhy[i]))) << why->text().toStdString();
        }
        Tick(frame, 2);
        Button(frame, "frameOk")->click();
    });
    EXPECT_TRUE(m_calls[0].empty());
    EXPECT_EQ(m_calls[1], (std::vector<std::string>{"SetPageSite", "SetObjects(1)", "GetPageInfo", "Activate",
                                                    "SetObjects(0)", "SetPageSite(null)", "Release"}));
    EXPECT_EQ(m_calls[2], kAppliedOrder);
}

TEST_F(PropertyFrameTest, OffTheApplicationsThreadTheFrameNeedsADisplayAndMakesNoPage) {
    m_setups = {{kFirst, "First", {200, 100}}};
    m_calls.assign(1, {});
    const com::CLSID pages[] = {kFirst};
    HRESULT result = S_OK;
    std::string text;
    std::thread([&] {
        result = RunPropertyFrame({0, "Toy", {}, pages}, Maker());
        com::ComPtr<com::IErrorInfo> info;
        com::GetErrorInfo(0, info.Out());
        com::BSTR raw = nullptr;
        if (info) info->GetDescription(&raw);
        text = com::Bstr::Adopt(raw).ToAnsi();
    }).join();
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(text, com::kNeedsDisplayText);
    EXPECT_TRUE(m_calls[0].empty());
}

}  // namespace
}  // namespace orv::activex
