#pragma once
// The component library and the toy control module registered into the test's own registry,
// in an apartment on the test's thread, with a QApplication of the test's own that goes
// before the apartment does (WithApplication false: none at all).
#include <dlfcn.h>

#include <QApplication>

#include <memory>

#include "tests/activex/LibraryTestBase.h"

class QtLibraryTest : public LibraryTest {
protected:
    virtual bool WithApplication() const { return true; }

    void SetUp() override {
        LibraryTest::SetUp();
        if (WithApplication()) m_application = std::make_unique<QApplication>(m_argc, m_argv);
        ASSERT_EQ(DllRegisterServer(), orv::S_OK);
        m_toys = ::dlopen(ORV_TOY_CONTROLS, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_toys, nullptr) << ::dlerror();
        using Export = orv::HRESULT (*)();
        const auto registerToys = reinterpret_cast<Export>(::dlsym(m_toys, "DllRegisterServer"));
        ASSERT_NE(registerToys, nullptr);
        ASSERT_EQ(registerToys(), orv::S_OK);
    }
    void TearDown() override {
        m_application.reset();
        LibraryTest::TearDown();
        if (m_toys) ::dlclose(m_toys);
    }

    std::unique_ptr<QApplication> m_application;

private:
    int m_argc = 1;
    char m_name[16] = "test_activex_qt";
    char* m_argv[2] = {m_name, nullptr};
    void* m_toys = nullptr;
};
