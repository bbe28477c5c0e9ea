#include "printing/lpd/MaskParser.h"

namespace orv {

int TMaskParser::Score(std::string_view mask, std::string_view name) const {
    if (mask.empty()) return -1;
    if (mask.front() == kRest) return 0;
    int score = 0;
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
        if (i >= mask.size()) return -1;  // the mask ended before the name
        if (mask[i] == name[i]) {
            ++score;
        } else if (mask[i] != kAnyOne) {
            break;
        }
    }
    if (i == name.size()) return score;
    return mask[i] == kRest ? score : -1;
}

}  // namespace orv
