// The settings dialog Run shows through the installed forms: which direction it locks, and
// that its Cancel ends Run before any session is asked for.
#include "automation/transfer/IndFileForms.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "automation/transfer/OrvIndFile.h"

namespace orv {
namespace {

TEST(IndFileFormsTest, SendAndReceiveLockTheirDirectionForThatCallOnly) {
    std::vector<IndFileDialogMode> modes;
    SetIndFileForms({[&modes](TOrvIndFile&, IndFileDialogMode mode) {
                         modes.push_back(mode);
                         return false;
                     },
                     {}});
    TOrvIndFile file;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"send", [&] { file.Send(); }},
        {"run after send", [&] { file.Run(); }},
        {"receive", [&] { file.Receive(); }},
        {"run after receive", [&] { file.Run(); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(call());
    }
    file.SetShowEditor(false);
    file.Send();
    SetIndFileForms({});
    EXPECT_EQ((std::vector<IndFileDialogMode>{IndFileDialogMode::Send, IndFileDialogMode::Run, IndFileDialogMode::Receive,
                                              IndFileDialogMode::Run}),
              modes);
    EXPECT_EQ(ftSend, file.Direction());
}

}  // namespace
}  // namespace orv
