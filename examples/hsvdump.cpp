// hsvdump: shows host-application models.
//   hsvdump FILE [--fields]  the model in FILE, one line a node (see ModelDump.h); with --fields
//                            each screen's fields below it. A file that does not load prints
//                            the error and ends with status 1.
//   hsvdump --classes        the node-class registry: one line an entry (index, class, caption,
//                            allowed parents, flag bytes) with its "Add ..." menu lines below.
#include "appmodel/ModelDump.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OvAdmin.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

int Usage() {
    std::fputs("usage: hsvdump FILE [--fields] | hsvdump --classes\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--classes") == 0) {
        orv::NodeRegistryScope registry;
        std::cout << orv::NodeRegistry()->Describe();
        return std::cout.good() ? 0 : 1;
    }
    const bool fields = argc == 3 && std::strcmp(argv[2], "--fields") == 0;
    if ((argc != 2 && !fields) || argv[1][0] == '-') return Usage();
    orv::NodeRegistryScope registry;
    orv::TOVAdmin admin;
    try {
        admin.LoadFromFile(argv[1]);
    } catch (const orv::EModelLoadError& e) {
        std::fprintf(stderr, "hsvdump: %s\n", e.what());
        return 1;
    }
    std::cout << orv::DumpModel(*admin.Model(), fields);
    return std::cout.good() ? 0 : 1;
}
