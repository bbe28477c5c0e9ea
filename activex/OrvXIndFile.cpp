#include "activex/OrvXIndFile.h"

#include <mutex>

#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvComApi.h"

namespace orv::activex {
namespace {

// The engine's enumerations hold a byte: a value past their last one would pass as another.
template <class Engine>
Engine EngineValue(std::int32_t value, std::int32_t last) {
    if (value < 0 || value > last) throw com::OleError(E_INVALIDARG, "Value out of range");
    return static_cast<Engine>(value);
}

}  // namespace

void TOrvXIndFile::BindEvents() {
    m_relay = std::make_shared<EventRelay>(EventPoint());
    TOrvIndFile& file = Own();
    file.OnUpdateLength = FireOf<TOrvIndFile>(m_relay, kOnUpdateLength);
    file.OnRunning = FireOf<TOrvIndFile>(m_relay, kOnRunning);
    file.OnComplete = FireOf<TOrvIndFile>(m_relay, kOnComplete);
    file.OnAborting = FireOf<TOrvIndFile>(m_relay, kOnAborting);
    // A receive into memory leaves exactly the bytes received, whatever was there before;
    // here, after the settings dialog, the direction is the one that runs.
    file.OnBeforeRun = [this](TOrvIndFile& sender) {
        if (!m_useStream || sender.Direction() != ftReceive) return;
        std::scoped_lock hold(sender.StreamLock());
        m_memory->Clear();
    };
}

TOrvXIndFile::~TOrvXIndFile() {
    if (m_relay) m_relay->Detach();
    // No component may keep the memory's C++ stream beyond it.
    Own().OnBeforeRun = nullptr;
    Own().SetStream(nullptr);
    if (m_useStream) {
        try {
            Current().SetStream(nullptr);
        } catch (...) {
            // The current component is gone, and the stream with it.
        }
    }
}

void TOrvXIndFile::SetHostKind(orvlib::TxHostKind value) { Current().SetHostKind(EngineValue<THostKind>(value, hCics)); }

void TOrvXIndFile::SetRecfm(orvlib::TxRecordFmt value) { Current().SetRecfm(EngineValue<TRecordFmt>(value, rfUndefined)); }

void TOrvXIndFile::SetUnits(orvlib::TxUnits value) { Current().SetUnits(EngineValue<TUnits>(value, uAvBlock)); }

void TOrvXIndFile::SetDirection(orvlib::TxFtDirection value) {
    Current().SetDirection(EngineValue<TFtDirection>(value, ftReceive));
}

void TOrvXIndFile::RunOne(void (TOrvIndFile::*run)(const std::string&)) {
    TOrvIndFile& file = Current();
    try {
        (file.*run)({});
    } catch (const EOrvException&) {
        // The transfer ended with its message, which AbortString and OnAborting carry.
        if (!file.AbortString().empty()) return;
        throw;
    }
}

void TOrvXIndFile::Run() { RunOne(&TOrvIndFile::Run); }

void TOrvXIndFile::Receive() { RunOne(&TOrvIndFile::Receive); }

void TOrvXIndFile::Send() { RunOne(&TOrvIndFile::Send); }

void TOrvXIndFile::SetTelnetControl(const com::Variant& value) {
    Current().SetOrvCom(LinkedComponent<TOrvComApi>(value));
}

void TOrvXIndFile::SetProfilesControl(const com::Variant& value) {
    Current().SetOrvProfiles(LinkedComponent<TOrvProfiles>(value));
}

com::ComPtr<com::IUnknown> TOrvXIndFile::GetStream() {
    return com::ComPtr<com::IUnknown>(com::NewMemoryStream(m_memory));
}

void TOrvXIndFile::SetUseStream(bool value) {
    TOrvIndFile& file = Current();
    std::scoped_lock hold(file.StreamLock());
    m_useStream = value;
    m_memory->Clear();
    file.SetStream(value ? m_memoryStream.get() : nullptr);
}

std::string TOrvXIndFile::GetText() {
    if (!m_useStream) return {};
    std::scoped_lock hold(Current().StreamLock());
    const std::vector<std::uint8_t> bytes = m_memory->Bytes();
    return std::string(bytes.begin(), bytes.end());
}

void TOrvXIndFile::SetText(const std::string& value) {
    if (!m_useStream) return;
    std::scoped_lock hold(Current().StreamLock());
    m_memory->Assign({reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
}

}  // namespace orv::activex
