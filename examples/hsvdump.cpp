// hsvdump: shows host-application models. --classes prints the node-class registry: one line an
// entry (index, class, caption, allowed parents, flag bytes) with its "Add ..." menu lines below.
#include "workbench/templates/model/NodeRegistry.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

int Usage() {
    std::fputs("usage: hsvdump --classes\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--classes") != 0) return Usage();
    orv::NodeRegistryScope registry;
    std::cout << orv::NodeRegistry()->Describe();
    return std::cout.good() ? 0 : 1;
}
