#include "appmodel/ModelDump.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OvAdmin.h"

#include "tests/support/DemoModel.h"
#include "tests/support/ModelFileWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orv::demomodeltest {

// resources/demo/models/demo.hsv is what the writer makes of the recorded screens. With
// ORV_WRITE_DEMO_MODEL=PATH the test writes it there first (to renew the stored file).
TEST(DemoModelTest, TheStoredDemoModelIsWhatTheWriterMakesOfTheScreens) {
    NodeRegistryScope registry;
    TestFolder folder("demomodel");
    TOVAdmin source;
    demomodel::BuildDemoModel(*source.Model(), ORV_SOURCE_DIR);
    const std::string fresh = folder.Path("demo.hsv");
    modelfile::WriteModelFile(fresh, *source.Model());
    if (const char* renew = std::getenv("ORV_WRITE_DEMO_MODEL")) modelfile::WriteModelFile(renew, *source.Model());

    TOVAdmin written;
    written.LoadFromFile(fresh);
    TOVAdmin stored;
    stored.LoadFromFile(ORV_SOURCE_DIR "/resources/demo/models/demo.hsv");
    const std::string dump = DumpModel(*stored.Model(), true);
    EXPECT_EQ(DumpModel(*written.Model(), true), dump);
    EXPECT_NE(dump.find("THostScreenLink \"Menu shown\" TargetScreen=\"Main Menu\" AidKey=NONE ActionFieldData=\"\" AsyncTime=3000"),
              std::string::npos)
        << dump;
}

}  // namespace orv::demomodeltest
