// Profile loads and saves without a store bound: what is recorded, what is refused, and that
// none of the session's steps runs.
#include "engine/session/ProfileStoreUse.h"

#include "engine/base/OrvExceptions.h"
#include "engine/session/BaseProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

class RecordingSession final : public IProfileSession {
public:
    std::vector<std::string> calls;

    std::string GetSubKey() const override { return "Fake"; }
    std::string ProfileType() const override { return "3270"; }
    void LoadProfile(const std::string& name, const std::string&) override { calls.push_back("LoadProfile " + name); }
    void SetXml(const std::string&) override { calls.push_back("SetXml"); }
    std::string GetXml() override {
        calls.push_back("GetXml");
        return {};
    }
    void SetConnectionString(const std::string&) override { calls.push_back("SetConnectionString"); }
    std::string GetConnectionString() override {
        calls.push_back("GetConnectionString");
        return {};
    }
};

TEST(ProfileStoreUse, WithoutAStoreANameIsOnlyRecordedAndLoadsAndSavesAreRefused) {
    BaseProfile profile;
    RecordingSession session;
    ProfileStoreUse use(profile, session);

    use.SetConnectionName("Payroll");
    EXPECT_EQ("Payroll", profile.Name());
    EXPECT_EQ("Payroll", profile.LoadedName());
    use.SetConnectionName("");
    EXPECT_EQ("", profile.Name());
    EXPECT_EQ("Payroll", profile.LoadedName());  // an empty name loads nothing

    use.LoadDefault();
    use.Load("", "");  // nothing asked: nothing refused
    EXPECT_THROW(use.Load("Payroll", ""), EOrvException);
    EXPECT_THROW(use.Load("", "{id}"), EOrvException);
    EXPECT_THROW(use.Save("Payroll"), EOrvException);
    EXPECT_TRUE(session.calls.empty()) << session.calls.front();
}

}  // namespace
}  // namespace orv
