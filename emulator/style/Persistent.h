#pragma once
// The base of the small value classes that copy themselves from another object of their own
// class, the way styles and colour sets are handed between a screen and its dialog.
#include <stdexcept>

namespace orv {

// Assign from an object of another class.
class EInvalidCast final : public std::runtime_error {
public:
    EInvalidCast() : std::runtime_error("Invalid class typecast") {}
};

class Persistent {
public:
    virtual ~Persistent() = default;

    // Copies the source's values; EInvalidCast, before anything is copied, when the source
    // is not of the receiver's class.
    virtual void Assign(const Persistent& source) = 0;

protected:
    Persistent() = default;
    Persistent(const Persistent&) = default;
    Persistent& operator=(const Persistent&) = default;

    // The source as the receiver's class, or EInvalidCast.
    template <class Self>
    static const Self& SourceAs(const Persistent& source) {
        const auto* typed = dynamic_cast<const Self*>(&source);
        if (typed == nullptr) throw EInvalidCast();
        return *typed;
    }
};

}  // namespace orv
