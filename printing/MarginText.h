#pragma once
// How the printer dialog shows a margin: two decimals, rounded half up at the second
// decimal as the value's shortest decimal text reads, so 1.005 (stored as 1.00499...)
// still shows "1.01", and 2.5 shows "2.50".
#include <string>

namespace orv {

// cm is a margin as the printer keeps it: finite and not negative; anything else gives
// "0.00".
std::string MarginText(double cm);

}  // namespace orv
