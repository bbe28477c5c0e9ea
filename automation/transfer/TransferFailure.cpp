#include "automation/transfer/TransferFailure.h"

#include <exception>

#include "engine/session/OrvComApi.h"

namespace orv {

namespace {

// A row with control bytes and attribute cells as blanks, trimmed, runs of blanks made one.
std::string Squeezed(const std::string& row) {
    std::string text;
    for (const char c : row) {
        const bool blank = static_cast<unsigned char>(c) <= ' ';
        if (blank && (text.empty() || text.back() == ' ')) continue;
        text += blank ? ' ' : c;
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::string ScreenHeadline(TOrvComApi& session, int rows) {
    std::string headline;
    int quoted = 0;
    for (int row = 1; row <= session.GetRows() && quoted < rows; ++row) {
        const std::string text = Squeezed(session.GetScreenRow(row));
        if (text.empty()) continue;
        if (!headline.empty()) headline += " / ";
        headline += text;
        ++quoted;
    }
    return headline;
}

std::string TransferFailureText(const std::string& message, TOrvComApi* session) {
    const bool notStarted = message == kTransferCantStart || message == kTransferUnknownError;
    if (!notStarted || session == nullptr) return message;
    std::string shown;
    try {
        shown = ScreenHeadline(*session);
    } catch (const std::exception&) {
        // The session went while it was read: the component's message still has to reach the user.
        return message;
    }
    if (shown.empty()) return message;
    return message + " The host showed: \"" + shown + "\"";
}

}  // namespace orv
