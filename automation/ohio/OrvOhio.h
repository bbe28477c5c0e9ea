#pragma once
// TOrvOhio: what every object of the host-access object model answers alike: the model's
// version and the vendor's texts. Each derived class answers its own VendorObject, the
// engine object it stands for; none of them frees it.
#include "automation/ohio/OrvOhioPosition.h"

#include <string>

namespace orv {

class TOrvOhio {
public:
    static constexpr const char* kOhioVersion = "OHIO 1.00";
    static constexpr const char* kVendorName = "Arkwell Software Inc.";
    static constexpr const char* kVendorProductVersion = "Orvane Zendal";

    virtual ~TOrvOhio() = default;

    std::string OhioVersion() const { return kOhioVersion; }
    std::string VendorName() const { return kVendorName; }
    std::string VendorProductVersion() const { return kVendorProductVersion; }
    // A position with that row and column and no width (80 columns).
    static TOrvOhioPosition createOhioPosition(std::int32_t row, std::int32_t col) { return {row, col}; }

protected:
    TOrvOhio() = default;
    TOrvOhio(const TOrvOhio&) = delete;
    TOrvOhio& operator=(const TOrvOhio&) = delete;
};

}  // namespace orv
