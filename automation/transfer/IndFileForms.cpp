#include "automation/transfer/IndFileForms.h"

#include "platform/InstalledForm.h"

#include <utility>

namespace orv {

namespace {

InstalledForm<IndFileForms>& TheForms() {
    static InstalledForm<IndFileForms> forms;
    return forms;
}

}  // namespace

void SetIndFileForms(IndFileForms forms) { TheForms().Set(std::move(forms)); }

IndFileForms InstalledIndFileForms() { return TheForms().Get(); }

}  // namespace orv
