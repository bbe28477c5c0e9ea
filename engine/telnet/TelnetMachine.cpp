/*
 * Splits the Telnet byte stream into data runs, commands, option verbs and subnegotiations, and
 * gives the standard answers to the negotiation. Feed cuts the input into steps and TakeStep
 * drives the state machine, whose state outlives the call, so a command may be split between
 * blocks at any byte. Completed negotiations go to the host, which can pass them back to
 * BaseNegotiate and BaseSubNegotiate; these choose the answer, update the mode flags and send
 * through the host. A new connection needs Reset first, or a half-read command, the last answer
 * and the request counters would carry over.
 */
#include "engine/telnet/TelnetMachine.h"

#include "engine/log/LogLevels.h"
#include "engine/net/ConnectionPath.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Format.h"

namespace orv {

using namespace telnet;

namespace {

constexpr const char* kTnStreamSent = "TN STREAM SENT (ASCII): %d BYTES";
constexpr const char* kGatewaySent = "GATEWAY SENT (ASCII): %d BYTES";
constexpr const char* kInvalidTermType = "Invalid Terminal Type or LU Name";


// The answers a plain session gives, by the verb received; 0 = no answer. The conditional
// cases (END-OF-RECORD in a session without records, NEW-ENVIRON, TN3270E) are adjusted in
// AnswerFor.
struct OptionAnswers {
    std::uint8_t option;
    std::uint8_t onWill;
    std::uint8_t onWont;
    std::uint8_t onDo;
    std::uint8_t onDont;
};

// SEND-LOCATION and TERMINAL-TYPE are offered by this side only, so just a DO gets an answer. An
// option without a row is refused in AnswerFor.
constexpr OptionAnswers kOptionAnswers[] = {
    {kOptBinary, kDo, 0, kWill, 0},
    {kOptEcho, kDo, kDont, kWill, kWont},
    {kOptSga, kDo, 0, kWill, 0},
    {kOptStatus, kDont, kDont, kWont, kWont},
    {kOptTimingMark, kDont, 0, kWont, 0},
    {kOptSendLocation, 0, 0, kWill, 0},
    {kOptTerminalType, 0, 0, kWill, 0},
    {kOptEor, kDo, 0, kWill, 0},
    {29, kDont, 0, kWont, 0},  // 3270-REGIME
    {kOptNaws, kWill, kWill, kWill, kWill},
    {32, kDont, 0, kWont, 0},  // TERMINAL-SPEED
    {33, kDont, 0, kWont, 0},  // TOGGLE-FLOW-CONTROL
    {35, kDont, 0, kWont, 0},  // X-DISPLAY-LOCATION
    {36, kDont, 0, kWont, 0},  // ENVIRON
    {37, kDont, 0, kWont, 0},  // AUTHENTICATION
    {kOptNewEnviron, kDo, 0, kWill, 0},
    {kOptTn3270e, 0, 0, kWill, 0},
};

const OptionAnswers* FindOption(std::uint8_t option) {
    const auto* it = std::find_if(std::begin(kOptionAnswers), std::end(kOptionAnswers),
                                  [&](const OptionAnswers& row) { return row.option == option; });
    return it == std::end(kOptionAnswers) ? nullptr : it;
}

std::uint8_t AnswerOf(const OptionAnswers& row, std::uint8_t verb) {
    switch (verb) {
        case kWill: return row.onWill;
        case kWont: return row.onWont;
        case kDo: return row.onDo;
        case kDont: return row.onDont;
        default: return 0;
    }
}

// The refusing form of an accepting answer.
std::uint8_t Refusal(std::uint8_t answer) {
    if (answer == kDo) return kDont;
    if (answer == kWill) return kWont;
    // Zero stays zero, so a session without records still keeps silent on WONT and DONT for
    // END-OF-RECORD.
    return answer;
}

// Borrows the string's storage: callers hold the string in a named local until the send has
// returned.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// NAWS values are 16 bits on the wire.
std::uint16_t WindowValue(int value) {
    // Clamped before the cast, because 70000 would otherwise wrap to 4464 instead of becoming
    // 65535; a negative size becomes 0.
    return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

}  // namespace

TelnetMachine::TelnetMachine(ITelnetMachineHost& host) : m_host(host) {}

void TelnetMachine::Reset() {
    m_state = State::Data;
    m_pendingVerb = 0;
    ClearSubBuffer();
    m_sbOverflow = false;
    m_lastAnswer.reset();
    m_binaryMode = false;
    m_echoOn = false;
    m_sgaOn = false;
    m_tn3270eMode = false;
    m_termTypeCount = 0;
    // Allows one gateway answer per connection; AnswerGateway fails the connection on a second
    // request.
    m_gatewayPending = true;
    m_eorSeen = false;
}

void TelnetMachine::Feed(std::span<const std::uint8_t> bytes) {
    // The length is worked out anew for each step because the step before may have changed the
    // state. In the Data state, 65 66 IAC EOR 67 is taken as steps of 2, 1, 1 and 1 bytes.
    while (!bytes.empty()) {
        const std::size_t length = StepLength(bytes);
        TakeStep(bytes.first(length));
        bytes = bytes.subspan(length);
    }
}

void TelnetMachine::ProcessByte(std::uint8_t byte) { Feed({&byte, 1}); }

bool TelnetMachine::StartsData(std::uint8_t first) const {
    // After an IAC, a second IAC is the data byte 255 and opens a run.
    if (m_state == State::Iac) return first == kIac;
    return m_state == State::Data && first != kIac;
}

// The search starts at the second byte, since the first one is already known to be data even when
// it is 255: after an IAC, the bytes 255 65 66 255 give a step of 3. Non-empty input yields at
// least 1, which is what lets Feed's loop end.
std::size_t TelnetMachine::StepLength(std::span<const std::uint8_t> bytes) const {
    if (bytes.empty()) return 0;
    if (!StartsData(bytes[0])) return 1;
    // A screen record is a long run: the library search takes it many bytes at a time.
    const void* const iac = std::memchr(bytes.data() + 1, kIac, bytes.size() - 1);
    return iac ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(iac) - bytes.data()) : bytes.size();
}

void TelnetMachine::TakeStep(std::span<const std::uint8_t> step) {
    if (StartsData(step[0])) {
        // Ends the after-IAC state when the run began with a doubled IAC. It is done before the
        // call, so a handler that raises leaves the machine ready for data.
        m_state = State::Data;
        m_host.AddData(step);
        return;
    }
    const std::uint8_t byte = step[0];
    switch (m_state) {
        case State::Data: m_state = State::Iac; break;  // the IAC that opens a command
        case State::Iac: EventIac(byte); break;
        case State::Verb: EventVerb(byte); break;
        case State::Sub: EventSub(byte); break;
        case State::SubIac: EventSubIac(byte); break;
    }
}

void TelnetMachine::EventIac(std::uint8_t byte) {
    // Every command leaves the after-IAC state, also those that are dropped.
    m_state = State::Data;
    switch (byte) {
        case kEor:
            // Set before the host is called, so it already holds while the host handles this
            // record.
            m_eorSeen = true;
            m_host.EndOfRecord();
            m_host.NotifyEvent(ceEndRecord);
            break;
        case kDm:
            m_host.NotifyEvent(ceKbdUnLocked);
            break;
        case kSb:
            // The buffer is empty at this point: the end of the previous subnegotiation or Reset
            // cleared it.
            m_state = State::Sub;
            break;
        case kWill:
        case kWont:
        case kDo:
        case kDont:
            m_pendingVerb = byte;
            m_state = State::Verb;
            break;
        // NOP and the other commands without a case are swallowed here together with their IAC, so
        // they never reach the data stream.
        default:
            break;
    }
}

void TelnetMachine::EventVerb(std::uint8_t byte) {
    const std::uint8_t verb = m_pendingVerb;
    // Leave the state first, so a handler that raises does not leave the machine waiting
    // for an option byte.
    m_pendingVerb = 0;
    m_state = State::Data;
    // Comes before the handler, so that the answer it sends can already go out together with those
    // that follow.
    m_host.HoldSends();
    m_host.Negotiate(verb, byte);
    m_host.NotifyEvent(ceNegociateOption);
}

void TelnetMachine::EventSub(std::uint8_t byte) {
    if (byte == kIac) {
        m_state = State::SubIac;
        return;
    }
    // A 240 without an IAC before it is payload and is stored like any other byte; it means SE
    // only in the SubIac state.
    StoreSubByte(byte);
}

void TelnetMachine::EventSubIac(std::uint8_t byte) {
    if (byte == kIac) {
        // A doubled IAC is one data byte 255.
        m_state = State::Sub;
        StoreSubByte(byte);
        return;
    }
    if (byte == kSe) {
        EndSubnegotiation();
        return;
    }
    // Any other byte after IAC is kept and the IAC still waits for its partner.
    StoreSubByte(byte);
}

// Past the limit the bytes are dropped, but the machine goes on reading until IAC SE, so the rest
// of an oversized subnegotiation is not mistaken for screen data. The host then gets the first
// kMaxSubnegotiation bytes. The flag limits the log to one line per subnegotiation.
void TelnetMachine::StoreSubByte(std::uint8_t byte) {
    if (m_sbBuf.size() < kMaxSubnegotiation) {
        m_sbBuf.push_back(byte);
        return;
    }
    if (m_sbOverflow) return;
    m_sbOverflow = true;
    m_host.Log(kLogErrors,
               Format("Subnegotiation longer than %zu bytes: the rest is dropped.", kMaxSubnegotiation));
}

void TelnetMachine::EndSubnegotiation() {
    m_state = State::Data;
    m_sbOverflow = false;
    // The bytes stay in place during the call; nothing writes the buffer until the next
    // subnegotiation, which cannot begin before this call returns. A handler that raises
    // still leaves the next one an empty buffer.
    struct Clearing {
        TelnetMachine& machine;
        ~Clearing() { machine.ClearSubBuffer(); }
    } clearing{*this};
    m_host.HoldSends();
    m_host.SubNegotiate(m_sbBuf);
    m_host.NotifyEvent(ceNegociateSubOption);
}

void TelnetMachine::ClearSubBuffer() {
    // Must precede clear, after which the size is 0 and there is nothing left to overwrite. The
    // capacity stays for the next subnegotiation.
    std::fill(m_sbBuf.begin(), m_sbBuf.end(), std::uint8_t{0});
    m_sbBuf.clear();
}

void TelnetMachine::BaseNegotiate(std::uint8_t verb, std::uint8_t option) {
    if (FindOption(option) == nullptr) {
        m_host.Log(kLogErrors, Format("WARNING: Negociate option is ignored: $%.2X.", option));
    }
    // The answer goes out before ApplyOption, which may send a subnegotiation: the host has to see
    // WILL NAWS before the window size, and WILL SEND-LOCATION before the location.
    if (const std::uint8_t answer = AnswerFor(verb, option); answer != 0) Answer(answer, option);
    ApplyOption(verb, option);
}

std::uint8_t TelnetMachine::AnswerFor(std::uint8_t verb, std::uint8_t option) const {
    const OptionAnswers* row = FindOption(option);
    if (row == nullptr) {
        if (verb == kWill) return kDont;
        if (verb == kDo) return kWont;
        // WONT and DONT for an unlisted option only confirm that it is off. Answering them could
        // set two peers replying to each other without end.
        return 0;
    }
    const std::uint8_t answer = AnswerOf(*row, verb);
    switch (option) {
        case kOptEor:
            // Without records a WILL is answered DONT and a DO is answered WONT.
            return m_host.UsesEndOfRecord() ? answer : Refusal(answer);
        case kOptNewEnviron:
            return verb == kDo && !m_host.NewEnvironAllowed() ? kWont : answer;
        case kOptTn3270e:
            return m_host.Extended() ? answer : kWont;
        default:
            return answer;
    }
}

void TelnetMachine::ApplyOption(std::uint8_t verb, std::uint8_t option) {
    // BINARY, ECHO and SUPPRESS-GO-AHEAD are accepted in both directions by the answer table, so
    // their flags can follow the verb received without looking at the answer.
    const bool enable = verb == kWill || verb == kDo;
    switch (option) {
        case kOptBinary:
            m_binaryMode = enable;
            break;
        case kOptEcho:
            m_echoOn = enable;
            break;
        case kOptSga:
            m_sgaOn = enable;
            break;
        case kOptSendLocation:
            if (verb == kDo) SendLocation();
            break;
        case kOptNaws:
            SendWindowSize();
            break;
        case kOptTn3270e:
            // The same test as in AnswerFor, so the mode goes on only where the answer chosen was
            // WILL. Binary mode comes with it, without a BINARY negotiation of its own.
            if (verb == kDo && m_host.Extended()) {
                m_tn3270eMode = true;
                m_binaryMode = true;
            }
            break;
        default:
            break;
    }
}

void TelnetMachine::Answer(std::uint8_t verb, std::uint8_t option) {
    const std::array<std::uint8_t, 2> answer{verb, option};
    // Only the answer directly before counts: two DO BINARY in a row send one WILL BINARY, but a
    // different answer between them lets the second out again. TIMING-MARK is exempt because each
    // request marks its own point in the stream and needs its own reply. After Reset nothing is
    // stored, so the first answer always passes.
    if (option != kOptTimingMark && m_lastAnswer == answer) return;
    if (m_host.LogOn(kLogSettings)) {
        m_host.Log(kLogSettings, Format("Answer(%s, %s)", TelnetVerbName(verb), TelnetOptionName(option)));
    }
    m_lastAnswer = answer;
    const std::uint8_t bytes[] = {kIac, verb, option};
    if (m_host.LogOn(kLogDumps)) m_host.Dump(kLogDumps, Format(kTnStreamSent, 3), bytes);
    m_host.SendBuffer(bytes);
}

void TelnetMachine::SendSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> payload,
                                       SendDump dump) {
    // Framed once, so the dump shows the very bytes that are sent, and handed over whole, so that
    // no other send can land inside the subnegotiation.
    const std::vector<std::uint8_t> wire = FrameSubnegotiation(option, payload);
    const int count = static_cast<int>(wire.size());
    if (m_host.LogOn(kLogDumps)) {
        if (dump == SendDump::TnStream) m_host.Dump(kLogDumps, Format(kTnStreamSent, count), wire);
        if (dump == SendDump::Gateway) m_host.Dump(kLogDumps, Format(kGatewaySent, count), wire);
    }
    m_host.SendBuffer(wire);
}

std::vector<std::uint8_t> TelnetMachine::FrameSubnegotiation(std::uint8_t option,
                                                             std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> wire{kIac, kSb};
    // The 6 covers IAC SB, IAC SE and an option byte that may itself be doubled; only doubled
    // payload bytes can make the vector grow further.
    wire.reserve(payload.size() + 6);
    AppendEscaped(wire, {&option, 1});
    // Only the option and payload are escaped; a doubled framing IAC would read as data. Option 31
    // with payload 0 255 becomes 255 250 31 0 255 255 255 240.
    AppendEscaped(wire, payload);
    wire.push_back(kIac);
    wire.push_back(kSe);
    return wire;
}

void TelnetMachine::SendLocation() {
    const std::string location = m_host.Location();
    SendSubnegotiation(kOptSendLocation, AsBytes(location));
}

void TelnetMachine::SendWindowSize() {
    const std::uint16_t cols = WindowValue(m_host.GetCols());
    const std::uint16_t rows = WindowValue(m_host.GetRows());
    // High byte first, as NAWS requires: 80 by 24 gives 0 80 0 24. A width of 255 is doubled later
    // by the framing.
    const std::uint8_t size[] = {
        static_cast<std::uint8_t>(cols >> 8), static_cast<std::uint8_t>(cols & 0xFF),
        static_cast<std::uint8_t>(rows >> 8), static_cast<std::uint8_t>(rows & 0xFF),
    };
    SendSubnegotiation(kOptNaws, size, SendDump::None);
}

void TelnetMachine::BaseSubNegotiate(std::span<const std::uint8_t> bytes) {
    // The size test comes first, since a subnegotiation may hold the option byte alone or nothing
    // at all.
    if (bytes.size() < 2 || bytes[1] != kSbSend) return;
    if (bytes[0] == kOptTerminalType) AnswerTerminalType();
    if (bytes[0] == kOptGateway) AnswerGateway();
}

void TelnetMachine::AnswerTerminalType() {
    // Saturates, so a host that keeps asking keeps being refused.
    if (m_termTypeCount < UINT16_MAX) ++m_termTypeCount;
    // The first two requests get the name and the third ends the connection; Reset starts the
    // count again.
    if (m_termTypeCount > 2) {
        FailConnection();
        return;
    }
    // The count-and-character constructor is needed because kSbIs is 0, which a C string would
    // take as its end.
    const std::string payload = std::string(1, static_cast<char>(kSbIs)) + m_host.GetTerminalTypeName();
    SendSubnegotiation(kOptTerminalType, AsBytes(payload));
}

void TelnetMachine::AnswerGateway() {
    if (!m_gatewayPending) {
        FailConnection();
        return;
    }
    m_gatewayPending = false;
    // Host and port are separated by one space: a zero byte, then for example "myhost 23". The
    // gateway address follows after another space where it applies.
    std::string payload = std::string(1, static_cast<char>(kSbIs)) + m_host.GetHost() + " " +
                          std::to_string(m_host.GetPort());
    const std::string gatewayIP = m_host.GatewayIP();
    if (UsesHttpGateway(gatewayIP, m_host.IsHTTPGateway())) payload += " " + gatewayIP;
    SendSubnegotiation(kOptGateway, AsBytes(payload), SendDump::Gateway);
}

void TelnetMachine::FailConnection() {
    // The text is stored before Close, so it is already in place when the connection goes down.
    m_host.SetLastErrMsg(kInvalidTermType);
    m_host.Log(kLogErrors, Format("TN_ERROR: %s.", kInvalidTermType));
    m_host.Close();
}

bool TelnetMachine::UsesHttpGateway(std::string_view gatewayIP, bool isHTTPGateway) {
    // The qualification selects the free function; without it the name would find this member,
    // which would call itself forever.
    return orv::UsesHttpGateway(gatewayIP, isHTTPGateway);
}

}  // namespace orv
