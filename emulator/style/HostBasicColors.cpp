/*
 * Copies the colours and styles together once the source's class has been checked.
 */
#include "emulator/style/HostBasicColors.h"

namespace orv {

void THostBasicColors::Assign(const Persistent& source) {
    *this = SourceAs<THostBasicColors>(source);
}

}  // namespace orv
