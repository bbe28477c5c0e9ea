/*
 * Shows error and about texts through the current prompter, or logs them when there is none. The
 * last product line is shared by all threads under one mutex.
 */
#include "activex/Prompts.h"

#include <mutex>

#include "engine/log/OrvIntfLogg.h"
#include "platform/Prompter.h"

namespace orv::activex {

void ShowCreationError(const std::string& text) {
    // "Failed" becomes "Failed.", while an empty text stays empty; the test for empty must come
    // first because back() needs a character.
    const std::string shown = (text.empty() || text.back() == '.') ? text : text + ".";
    if (Prompter* prompter = CurrentPrompter()) {
        prompter->ShowError("DAX Error", shown);
        return;
    }
    LogText(1, "DAX Error: " + shown);
}

namespace {

std::mutex g_aboutLock;
std::string g_lastAboutLine;

}  // namespace

void ShowAbout(const std::string& productLine) {
    {
        // The lock covers the assignment alone, so an open about box does not hold up other
        // callers.
        std::scoped_lock hold(g_aboutLock);
        g_lastAboutLine = productLine;
    }
    if (Prompter* prompter = CurrentPrompter()) {
        prompter->ShowAbout(productLine);
        return;
    }
    LogText(1, "About: " + productLine);
}

void ShowAboutAsLast() {
    std::string line;
    {
        std::scoped_lock hold(g_aboutLock);
        line = g_lastAboutLine;
    }
    if (Prompter* prompter = CurrentPrompter()) {
        prompter->ShowAbout(line);
        return;
    }
    LogText(1, "About: " + line);
}

}  // namespace orv::activex
