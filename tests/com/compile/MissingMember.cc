// Compiled by the tests, not into them: an object of a described interface must implement
// every member. Built once with all members (it must compile) and once without Ping (it
// must not).
#include "ToyObject.h"

namespace {

class Lacking final : public orv::com::DispatchObject<Lacking, toy::IToyBase> {
public:
#ifdef ORV_WITH_EVERY_MEMBER
    std::int32_t Ping() override { return 2; }
#endif
};

}  // namespace

int main() {
    auto object = orv::com::New<Lacking>();
    return object ? 0 : 1;
}
