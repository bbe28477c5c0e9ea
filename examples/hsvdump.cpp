// hsvdump: shows host-application models.
//   hsvdump FILE [--fields]  the model in FILE, one line a node (see ModelDump.h); with --fields
//                            each screen's fields below it. A file that does not load prints
//                            the error and ends with status 1.
//   hsvdump --classes        the node-class registry: one line an entry (index, class, caption,
//                            allowed parents, flag bytes) with its "Add ..." menu lines below.
#include "appmodel/ModelDump.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OvAdmin.h"
#include "examples/ProgramOptions.h"

#include <cstdio>
#include <iostream>

namespace {

const orv::examples::ProgramOptions kOptions{
    .name = "hsvdump",
    .operands = "FILE",
    .about = "Shows the host-application model in FILE, one line a node, or the registry of node classes.",
    .options = {{"--fields", "", "each screen's fields below the screen"},
                {"--classes", "", "the node-class registry instead of a model: an entry a line, its menu lines below"}},
};

}  // namespace

int main(int argc, char** argv) {
    const auto line = kOptions.Read(argc, argv);
    if (line.endStatus) return *line.endStatus;
    if (line.Has("--classes")) {
        if (!line.operands.empty() || line.Has("--fields")) return kOptions.Refuse("--classes takes no model");
        orv::NodeRegistryScope registry;
        std::cout << orv::NodeRegistry()->Describe();
        return std::cout.good() ? 0 : 1;
    }
    if (line.operands.size() != 1) return kOptions.Refuse("name one model FILE");
    orv::NodeRegistryScope registry;
    orv::TOVAdmin admin;
    try {
        admin.LoadFromFile(line.operands.front());
    } catch (const orv::EModelLoadError& e) {
        std::fprintf(stderr, "hsvdump: %s\n", e.what());
        return 1;
    }
    std::cout << orv::DumpModel(*admin.Model(), line.Has("--fields"));
    return std::cout.good() ? 0 : 1;
}
