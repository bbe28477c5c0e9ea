#pragma once
// What the published emulator control adds to the editing half, for tests: edits may go to
// the session while it is connected, and an AID goes through the core's door.
#include <exception>
#include <string>

#include "emulator/EmulatorCore.h"
#include "engine/session/OrvComApi.h"

namespace orv::test {

struct PublishedHooks final : EmulatorHooks {
    EmulatorCore* core = nullptr;
    std::string clipboard;
    int repaints = 0;
    bool CanSendKeys() override { return core && core->IsConnected(); }
    bool AidKeyPressed(const std::string& aid) override { return core->SendAttentionKey(aid); }
    // The session's error reaches the test as the session raised it.
    void SessionRaised(const std::string& /*aid*/, const std::exception& /*error*/) override { throw; }
    std::string ClipboardText() const override { return clipboard; }
    void RepaintScreen() override { ++repaints; }
};

}  // namespace orv::test
