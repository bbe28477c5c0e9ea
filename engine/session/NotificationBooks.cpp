#include "engine/session/NotificationBooks.h"

#include <algorithm>
#include <iterator>

#include "engine/base/OrvConsts.h"

namespace orv {

namespace {

struct Row {
    std::uint8_t code;
    NotificationBooks books;
};

constexpr Row kRows[] = {
    {ceSessionConnected, {"Notify event ceSessionConnected", true, true, false}},
    {ceSessionConnectFail, {"Notify event ceSessionConnectedFail", false, true, false}},
    {ceSessionDisconnected, {"Notify event ceSessionDisconnected", false, false, false}},
    {ceSessionState, {"Notify event ceSessionState", false, false, std::nullopt}},
    {ceScreenChanged, {"Notify event ceScreenChanged", false, false, std::nullopt}},
    {ceKbdLocked, {"Notify event ceSystemLocked", false, false, true}},
    {ceKbdUnLocked, {"Notify event ceSystemUnLocked", false, false, false}},
};

}  // namespace

std::optional<NotificationBooks> BookkeepingFor(std::uint8_t code) {
    const std::uint8_t bare = code & 0x7F;
    const auto* row = std::find_if(std::begin(kRows), std::end(kRows), [bare](const Row& r) { return r.code == bare; });
    if (row == std::end(kRows)) return std::nullopt;
    return row->books;
}

std::string CipherLogLine(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 3)) {
        text.replace(at, 2, " | ");
    }
    return text;
}

}  // namespace orv
