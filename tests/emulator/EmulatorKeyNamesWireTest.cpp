// Every attention-key name, alias and "@" mnemonic through the emulator over both display
// sessions (its key strings, and a pressed key as the published control hands it on), with
// the bytes that reach the wire compared with the golden file written when the key tables
// were first gathered into one. ORV_REGENERATE_GOLDEN=1 rewrites it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "emulator/EmulatorCore.h"
#include "tests/emulator/EmulatorFixture.h"
#include "tests/emulator/PublishedHooks.h"
#include "tests/support/KeyNameCases.h"
#include "tests/support/ScreenListsDump.h"
#include "tests/support/WireProbe.h"

namespace orv {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(ORV_SOURCE_DIR) / "tests" / "data" / "keys";

class EmulatorKeyNamesWireTest : public MainThreadTest {
protected:
    template <class Session>
    std::string Transcript() {
        std::ostringstream out;
        const auto each = [&out](const std::string& label, auto act) {
            test::WireProbe<Session> probe;
            TScreenProps props;
            test::ConnectedGrid gridHooks;
            ScreenGrid grid{props, &gridHooks};
            test::PublishedHooks hooks;
            EmulatorCore core(grid, props, &hooks);
            hooks.core = &core;
            core.SetOrvCom(&probe.Get());
            probe.Get().NotifyEvent(ceScreenChanged);
            probe.Get().TakeSent();
            out << label << " " << probe.Run([&](auto&) { act(core, hooks); }) << "\n";
            core.SetOrvCom(nullptr);
        };
        for (const std::string& name : test::KeyNameCases()) {
            each("pressed " + name, [&](EmulatorCore&, test::PublishedHooks& h) { h.AidKeyPressed(name); });
            each("keys ab{" + name + "}", [&](EmulatorCore& c, auto&) { c.SendKeys("ab{" + name + "}"); });
        }
        for (const std::string& mnemonic : test::MnemonicCases()) {
            each("keys ab" + mnemonic, [&](EmulatorCore& c, auto&) { c.SendKeys("ab" + mnemonic); });
        }
        return out.str();
    }
};

TEST_F(EmulatorKeyNamesWireTest, Every3270KeyNameAndMnemonicSendsItsGoldenBytes) {
    test::ExpectGolden(Transcript<TOrv3270E>(), kGolden / "emulator3270.golden");
}

TEST_F(EmulatorKeyNamesWireTest, Every5250KeyNameAndMnemonicSendsItsGoldenBytes) {
    test::ExpectGolden(Transcript<TOrv5250>(), kGolden / "emulator5250.golden");
}

}  // namespace
}  // namespace orv
