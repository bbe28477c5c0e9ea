#pragma once
// The XML virtual host's connection editor as the Qt-free code sees it: a form the program
// installs, run by the host's ShowEditor.
//
// Threads: installing and showing happen on the main thread.
#include <functional>

namespace orv {

class TOrvXmlVirtual;

inline constexpr const char* kNoXmlVirtualEditor =
    "There is no XML virtual host editor: the program has no user interface to show it";

// parent: the window to embed the form in, null for a modal form.
using XmlVirtualEditorForm = std::function<void(TOrvXmlVirtual& host, void* parent)>;

// An empty form removes the installed one.
void SetXmlVirtualEditorForm(XmlVirtualEditorForm form);
bool XmlVirtualEditorInstalled();
// EOrvException kNoXmlVirtualEditor when no form is installed (a headless program).
void ShowXmlVirtualEditor(TOrvXmlVirtual& host, void* parent);

}  // namespace orv
