#include "emulator/qt/DisplayCodePages.h"

#include <algorithm>

namespace orv {

const DisplayCodePage& FindDisplayCodePage(int page) {
    const auto pages = DisplayCodePages();
    const auto found = std::ranges::find(pages, page, &DisplayCodePage::Page);
    if (found != pages.end()) return *found;
    return *std::ranges::find(pages, 1252, &DisplayCodePage::Page);
}

}  // namespace orv
