#pragma once
// The hook through which Qt-free code runs a dialog: the program with a user interface
// installs a form, the code takes a copy and calls it. The copy is called outside the lock, so
// a form may install another (or none) while it runs. Empty until installed: a headless
// program has none, and the caller says so. A store is kept in a NeverDestroyed
// (platform/NeverDestroyed.h): what installed a form may take it out again at exit.
//
// Threads: Set and Get from any thread; the forms themselves run where the caller calls them.
#include <mutex>
#include <utility>

namespace orv {

template <class Form>
class InstalledForm {
public:
    // An empty form removes the installed one.
    void Set(Form form) {
        std::scoped_lock lock(m_lock);
        m_form = std::move(form);
    }
    Form Get() const {
        std::scoped_lock lock(m_lock);
        return m_form;
    }

private:
    mutable std::mutex m_lock;
    Form m_form;
};

}  // namespace orv
