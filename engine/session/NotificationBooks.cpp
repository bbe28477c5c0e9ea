/*
 * Looks up what a notification code calls for in a table built at compile time, so a query is one
 * masked index and a code without a row gives nullopt; it also folds CR LF ended text into one
 * line.
 */
#include "engine/session/NotificationBooks.h"

#include <array>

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

// Every code a row or nothing: asked for each notification, most of which have none.
constexpr auto kByCode = [] {
    std::array<std::optional<NotificationBooks>, 0x80> table{};
    // Runs at compile time, so a row with a code of 0x80 or more fails the build.
    for (const Row& row : kRows) table[row.code] = row.books;
    return table;
}();

}  // namespace

std::optional<NotificationBooks> BookkeepingFor(std::uint8_t code) { return kByCode[code & 0x7F]; }

std::string CipherLogLine(std::string text) {
    // Resumes just past the inserted " | ": in "a\r\nb\r\n" the hit at 1 is replaced, and the
    // search from 4 finds the next at 5.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 3)) {
        text.replace(at, 2, " | ");
    }
    return text;
}

}  // namespace orv
