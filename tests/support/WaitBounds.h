#pragma once
// How long a test waits for something that must happen. Header-only.

namespace orv::test {

// Long enough for a loaded machine under a sanitizer; a hang still fails the test.
inline constexpr int kBoundMs = 10000;

}  // namespace orv::test
