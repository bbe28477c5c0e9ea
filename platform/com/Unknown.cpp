#include "platform/com/Unknown.h"

namespace orv::com {
namespace {

std::atomic<std::int32_t> liveObjects{0};

}  // namespace

extern "C" std::int32_t OrvLiveObjectCount() { return liveObjects.load(std::memory_order_acquire); }

namespace detail {

LiveObject::LiveObject() { liveObjects.fetch_add(1, std::memory_order_relaxed); }
LiveObject::~LiveObject() { liveObjects.fetch_sub(1, std::memory_order_acq_rel); }

}  // namespace detail
}  // namespace orv::com
