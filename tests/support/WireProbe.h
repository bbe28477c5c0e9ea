#pragma once
// A display session on a small form of two input fields, the cursor in the first, that keeps
// what it sends instead of reaching a socket and counts as connected: for tests of what a
// key puts on the wire. Header-only.
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "tests/support/HexBytes.h"
#include "tests/support/StreamSetup.h"

namespace orv::test {

// Erase/Write with keyboard restore: a label, an input field at cells 7 .. 16 holding "OLD"
// and a second one at 87 .. 94; the cursor at cell 8.
inline std::vector<std::uint8_t> ProbeForm3270() {
    return FromHex("F5 C3 11 40 40 1D 60 D5 C1 D4 C5 7A 1D 40 D6 D3 C4 11 40 D1 1D 60 "
                   "11 C1 50 1D 40 11 C1 5F 1D 60 11 40 C8 13");
}

// Put/Get: input fields at row 2 column 10 (10 long, holding "OLDTEXT") and row 3 column 10
// (5 long); the cursor in the first; then Read MDT Fields, which frees the keyboard.
inline std::vector<std::uint8_t> ProbeForm5250() {
    return Host5250Record(0x03, FromHex("04 40 04 11 00 08 01 07 00 00 00 00 00 00 00 "
                                        "11 02 09 1D 40 00 24 00 0A D6 D3 C4 E3 C5 E7 E3 11 02 14 20 "
                                        "11 03 09 1D 40 00 24 00 05 11 03 0F 20 13 02 0A 04 52 00 00"));
}

template <class Session>
class WireSession final : public Session {
public:
    int SendBuffer(std::span<const std::uint8_t> bytes) override {
        m_sent.insert(m_sent.end(), bytes.begin(), bytes.end());
        return static_cast<int>(bytes.size());
    }
    void Dump(int, const std::string&, std::span<const std::uint8_t>) override {}
    bool IsConnected() const override { return true; }
    // The stream wired to the session as Connect wires it, without a reader thread.
    void HookStream() {
        TOrvStream* stream = this->GetStream();
        stream->SetSendProc([this](std::span<const std::uint8_t> record) { this->SendRecord(record); });
        stream->SetStatusHandler([this](TOrvdisplay&) { this->CheckKeyboardLock(); });
        stream->SetEventProc([this](NotificationCode code) { this->PostEvent(code); });
    }
    std::vector<std::uint8_t> TakeSent() { return std::exchange(m_sent, {}); }

private:
    std::vector<std::uint8_t> m_sent;
};

template <class Session>
class WireProbe {
public:
    WireProbe() {
        m_session->HookStream();
        m_session->NewData(BinaryModeOffer());
        m_session->NewData(Framed(std::is_same_v<Session, TOrv3270E> ? ProbeForm3270() : ProbeForm5250()));
        m_session->RefreshStatus();  // as the reader does after each block
        m_session->UpdateFields();
        m_session->TakeSent();  // the screen's answers are not the key's
    }

    WireSession<Session>& Get() { return *m_session; }

    // What one call put on the wire and the AID the session recorded, or the text it raised.
    template <class Act>
    std::string Run(Act act) {
        std::string outcome;
        try {
            act(*m_session);
        } catch (const std::exception& e) {
            outcome = std::string("raised '") + e.what() + "' ";
        }
        return outcome + Outcome();
    }
    std::string Outcome() {
        const auto sent = m_session->TakeSent();
        return "aid='" + m_session->GetAidString() + "' sent=" + (sent.empty() ? "-" : Hex(sent));
    }

private:
    std::unique_ptr<WireSession<Session>> m_session = TOrvComApi::Make<WireSession<Session>>();
};

}  // namespace orv::test
