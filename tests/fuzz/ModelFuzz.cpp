// Fuzz target for the host-application model's readers. The first byte picks the reader:
//   0: one data block (the second byte picks the registered class, the third the block index)
//   1: a node stream through the administrator
//   2: a model file, in design mode, or 3: in private mode with every screen's fields on demand
// Any input must load or fail cleanly; what loads is dumped and written as a node stream again.
#include "appmodel/ModelDump.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OvAdmin.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace {

void Exercise(orv::TOVAdmin& admin) {
    if (!admin.Model()) return;
    (void)orv::DumpModel(*admin.Model(), true);
    orv::MemoryStream stream;
    admin.SaveToStream(stream);
}

void LoadScreens(orv::THostNode& node) {
    for (orv::THostNode* child : node.Children()) {
        if (auto* screen = dynamic_cast<orv::THostScreen*>(child)) {
            try {
                screen->GetFields();
            } catch (const std::exception&) {
            }
        }
        LoadScreens(*child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static orv::NodeRegistryScope registry;
    const auto rest = std::span(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            const auto& entries = orv::NodeRegistry()->Entries();
            orv::TOVAdmin admin;
            orv::THostApp* app = admin.Model();
            app->SetLoading(true);
            orv::THostNode* node = entries[data[1] % entries.size()].cls->create(app);
            node->SetParentComponent(app);
            node->SetCurrentBlock(data[2] % 4);
            orv::FilerReader reader(rest.subspan(2));
            try {
                node->ReadData(reader);
            } catch (const std::exception&) {
            }
            node->SetCurrentBlock(0);
            app->SetLoading(false);
            Exercise(admin);
            break;
        }
        case 1: {
            orv::TOVAdmin admin;
            orv::MemoryStream stream(std::vector<std::uint8_t>(rest.begin(), rest.end()));
            try {
                admin.LoadFromStream(stream);
            } catch (const std::exception&) {
            }
            Exercise(admin);
            break;
        }
        default: {
            static const std::string path = "/tmp/ModelFuzz-" + std::to_string(::getpid()) + ".hsv";
            FILE* file = std::fopen(path.c_str(), "wb");
            if (!file) return 0;
            std::fwrite(rest.data(), 1, rest.size(), file);
            std::fclose(file);
            orv::TOVAdmin admin(nullptr, data[0] % 4 == 3 ? 2 : 0);
            try {
                admin.LoadFromFile(path);
            } catch (const orv::EModelLoadError&) {
            }
            if (admin.Model()) LoadScreens(*admin.Model());
            Exercise(admin);
            std::remove(path.c_str());
            break;
        }
    }
    return 0;
}
