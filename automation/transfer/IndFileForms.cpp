#include "automation/transfer/IndFileForms.h"

#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"

#include <utility>

namespace orv {

namespace {

InstalledForm<IndFileForms>& TheForms() {
    static NeverDestroyed<InstalledForm<IndFileForms>> forms;
    return forms.Get();
}

}  // namespace

void SetIndFileForms(IndFileForms forms) { TheForms().Set(std::move(forms)); }

IndFileForms InstalledIndFileForms() { return TheForms().Get(); }

}  // namespace orv
