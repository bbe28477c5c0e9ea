#include "emulator/qt/OrvScreen.h"
#include "emulator/qt/ScrSettings.h"

namespace orv {

bool TOrvScreen::ShowEditor() {
    AssertGuiThread();
    TScrSettings dialog(*this, window());
    if (dialog.exec() != QDialog::Accepted) return false;
    Layout(0, 0);
    if (m_loaded) Paint();
    return true;
}

}  // namespace orv
