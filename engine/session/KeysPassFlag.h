#pragma once
// The pass flag of a display session's SendKeys. The first call makes a round through the
// session's TOrvSync, which splits the key string at its wait marks and calls SendKeys again
// for each part; a call that finds the flag set is such a part and is typed.
//
//     if (m_keysPass.TakePart()) { Interpret(text); return; }
//     const KeysPassFlag::Round round(m_keysPass);
//     Sync().SendKeys(text);
//
// Threads: the flag is atomic; the round belongs to the calling thread.
#include <atomic>
#include <cstdint>

namespace orv {

class KeysPassFlag final {
public:
    enum class OnPart : std::uint8_t {
        Clear,  // a part clears the flag, so a later part makes the round through the TOrvSync once more
        Keep,   // the flag stays set until the round ends, so every part is typed directly
    };

    explicit KeysPassFlag(OnPart onPart) : m_onPart(onPart) {}
    KeysPassFlag(const KeysPassFlag&) = delete;
    KeysPassFlag& operator=(const KeysPassFlag&) = delete;

    bool IsSet() const { return m_set.load(); }

    // True when this call is a part handed back by the TOrvSync.
    bool TakePart() { return m_set.exchange(m_onPart == OnPart::Keep); }

    // Sets the flag for one round and clears it however the round ends.
    class Round final {
    public:
        explicit Round(KeysPassFlag& flag) : m_flag(flag) { m_flag.m_set = true; }
        ~Round() { m_flag.m_set = false; }
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;

    private:
        KeysPassFlag& m_flag;
    };

private:
    const OnPart m_onPart;
    std::atomic<bool> m_set{false};
};

}  // namespace orv
