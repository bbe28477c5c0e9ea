// Every attention-key name, alias and "@" mnemonic through both display sessions' key strings
// and SendAid, with the bytes each puts on the wire compared with the golden file written
// when the key tables were first gathered into one. ORV_REGENERATE_GOLDEN=1 rewrites it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/KeyNameCases.h"
#include "tests/support/ScreenListsDump.h"
#include "tests/support/WireProbe.h"

namespace orv {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(ORV_SOURCE_DIR) / "tests" / "data" / "keys";

template <class Session>
std::string Transcript() {
    std::ostringstream out;
    const auto each = [&out](const std::string& label, auto act) {
        test::WireProbe<Session> probe;
        out << label << " " << probe.Run(act) << "\n";
    };
    for (const std::string& name : test::KeyNameCases()) {
        each("SendAid " + name, [&](Session& s) { s.SendAid(name); });
        each("keys ab{" + name + "}", [&](Session& s) { s.SendKeys("ab{" + name + "}"); });
    }
    for (const std::string& mnemonic : test::MnemonicCases()) {
        each("keys ab" + mnemonic, [&](Session& s) { s.SendKeys("ab" + mnemonic); });
    }
    return out.str();
}

class KeyStringsWireTest : public MainThreadTest {};

TEST_F(KeyStringsWireTest, Every3270KeyNameAndMnemonicSendsItsGoldenBytes) {
    test::ExpectGolden(Transcript<TOrv3270E>(), kGolden / "wire3270.golden");
}

TEST_F(KeyStringsWireTest, Every5250KeyNameAndMnemonicSendsItsGoldenBytes) {
    test::ExpectGolden(Transcript<TOrv5250>(), kGolden / "wire5250.golden");
}

}  // namespace
}  // namespace orv
