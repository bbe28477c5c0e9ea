#include "appmodel/HsComVirt.h"

#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "engine/session/OrvComApi.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"
#include "appmodel/OvAdmin.h"

#include <cstdlib>

namespace orv {

namespace {

constexpr const char* kNoAidKeyName = "NONE";
constexpr int kArmedStepMs = 50;
constexpr int kIdleStepMs = 1000;

// "PF" or "PA" followed by a number in 1..last: that number, else 0.
int KeyNumber(const std::string& upper, const char* prefix, int last) {
    if (upper.size() < 3 || upper.compare(0, 2, prefix) != 0) return 0;
    int value = 0;
    for (std::size_t i = 2; i < upper.size(); ++i) {
        if (upper[i] < '0' || upper[i] > '9' || value > 100) return 0;
        value = value * 10 + (upper[i] - '0');
    }
    return value >= 1 && value <= last ? value : 0;
}

}  // namespace

std::string PfPaMnemonic(const std::string& upper) {
    if (const int pf = KeyNumber(upper, "PF", 24))
        return std::string("@") + (pf <= 9 ? static_cast<char>('0' + pf) : static_cast<char>('a' + pf - 10));
    if (const int pa = KeyNumber(upper, "PA", 3)) return std::string("@") + static_cast<char>('x' + pa - 1);
    return {};
}

std::string AidKeyName(int index) {
    if (index < 0 || index > static_cast<int>(TAidKey::NONE)) return {};
    const auto number = AttentionKeyOf(static_cast<TAidKey>(index));
    return number ? std::string(AttentionKeyName(*number, KeyReader::Model)) : std::string(kNoAidKeyName);
}

std::string PlayerMnemonic(const std::string& aidName) {
    std::string key = PfPaMnemonic(UpperAscii(aidName));
    if (!key.empty()) return key;
    if (const auto number = AttentionKeyNumber(aidName, KeyReader::Model))
        key = AttentionKeyMnemonic(*number, KeyReader::Model);
    return key.empty() ? aidName : key;
}

namespace {

// A link's key as PlayKey spells the key pressed, straight from its number: FindAction asks
// this of every link up the chain on each key.
std::string LinkMnemonic(TAidKey key) {
    const auto number = AttentionKeyOf(key);
    if (!number) return kNoAidKeyName;
    std::string mnemonic = AttentionKeyMnemonic(*number, KeyReader::Model);
    return mnemonic.empty() ? PlayerMnemonic(AidKeyName(static_cast<int>(key))) : mnemonic;
}

}  // namespace

THostComVirt::THostComVirt(TOrvComApi& session) : m_session(session) {}

THostComVirt::~THostComVirt() {
    Stop();
    m_thread.reset();
    m_admin.reset();
}

std::string THostComVirt::ModelPath() const {
    std::scoped_lock lock(m_lock);
    return m_modelPath;
}

void THostComVirt::SetModelPath(std::string path) {
    std::scoped_lock lock(m_lock);
    m_modelPath = std::move(path);
}

void THostComVirt::Resume() {
    if (m_thread) return;
    m_thread = std::make_unique<Thread>([this] { Execute(); });
}

void THostComVirt::Stop() {
    if (!m_thread) return;
    m_terminated = true;
    m_wakeUp.Set();
    if (!m_thread->IsCurrent()) m_thread->Join(kInfinite);
}

void THostComVirt::Raise(int kind, bool handOff) {
    if (!m_callback) return;
    if (handOff) {
        Dispatcher::InvokeBlocking([this, kind] { m_callback(*this, kind); });
    } else {
        m_callback(*this, kind);
    }
}

void THostComVirt::Execute() {
    try {
        Raise(0, true);
        auto admin = std::make_unique<TOVAdmin>(nullptr, 2);
        admin->Open(ModelPath());
        // Published to the main thread by the hand-off that follows.
        Dispatcher::InvokeBlocking([&] { m_admin = std::move(admin); });
        Raise(0, false);
        Raise(5, true);
        Dispatcher::InvokeBlocking([this] { ShowScreen(); });
    } catch (const std::exception& error) {
        if (!m_terminated) {
            try {
                Dispatcher::InvokeBlocking([&] { m_admin.reset(); });
            } catch (const DispatcherShutDown&) {
            }
            m_session.SetLastErrMsg(error.what());
            m_terminated = true;
            Raise(1, false);
        }
        m_ended = true;
        return;
    }
    try {
        WaitLoop();
    } catch (const std::exception& error) {
        // A timed action that fails ends the player as a failed start does.
        if (!m_terminated) {
            m_session.SetLastErrMsg(error.what());
            m_terminated = true;
            Raise(1, false);
        }
    }
    m_ended = true;
}

void THostComVirt::WaitLoop() {
    while (!m_terminated) {
        bool armed;
        {
            std::scoped_lock lock(m_lock);
            armed = m_pending != nullptr;
        }
        const auto which = WaitAny({&m_semaphore, &m_wakeUp}, armed ? kArmedStepMs : kIdleStepMs);
        if (which && *which == 0) continue;
        if (which) return;
        unsigned due = 0;
        bool fire = false;
        {
            std::scoped_lock lock(m_lock);
            if (!m_pending) continue;
            // Each 50 ms step counts 100 ms: a timed action fires after half its time.
            m_remaining -= kArmedStepMs + 50;
            if (m_remaining <= 0) {
                fire = true;
                due = m_armGeneration;
            }
        }
        if (fire && !m_terminated) Dispatcher::InvokeBlocking([this, due] { FireTimed(due); });
    }
}

void THostComVirt::Arm(THostNode* target, int remainingMs) {
    std::scoped_lock lock(m_lock);
    m_pending = target;
    m_remaining = remainingMs;
    ++m_armGeneration;
}

void THostComVirt::FireTimed(unsigned generation) {
    {
        std::scoped_lock lock(m_lock);
        // A key rearmed or disarmed it meanwhile.
        if (generation != m_armGeneration || !m_pending) return;
        m_current = m_pending;
        m_pending = nullptr;
        ++m_armGeneration;
    }
    ShowScreen();
}

void THostComVirt::ShowScreen() {
    if (!m_admin) return;
    if (!m_current && m_admin->Model()) m_current = m_admin->Model()->InitialScreen();
    std::exception_ptr failure;
    {
        TOrvComApi::ScreenLockGuard guard(m_session);
        const auto info = m_session.NewScreen();
        try {
            if (m_current) {
                auto* screen = dynamic_cast<THostScreen*>(m_current);
                if (!screen) throw EOrvException(Format("\"%s\" is no screen", m_current->Desc().c_str()));
                const auto source = screen->GetFields();
                const auto fields = info->Fields();
                fields->Clear();
                int firstInput = 0;
                for (int i = 0; i < source->Count(); ++i) {
                    const auto from = source->Items(i);
                    auto copy = std::make_shared<TOrvField>(80, 24);
                    copy->Assign(*from);
                    if (!firstInput && copy->GetEditable()) firstInput = copy->GetPos();
                    fields->Add(std::move(copy));
                }
                fields->SetCols(80);
                fields->SetRows(24);
                const int cursor = screen->CursorPos();
                fields->SetCursorPos(static_cast<std::int16_t>(cursor == 1 && firstInput ? firstInput : cursor));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        m_session.UpdateFields();
    }
    Raise(4, true);
    Raise(6, true);
    m_semaphore.Release();
    if (failure) std::rethrow_exception(failure);
}

THostNode* THostComVirt::FindAction(THostNode* node, const std::string& mnemonic) const {
    for (; node; node = dynamic_cast<THostNode*>(node->Owner())) {
        THostNode* candidate = nullptr;
        for (THostNode* child : node->Children()) {
            auto* link = dynamic_cast<THostScreenLink*>(child);
            if (!link || !link->TargetScreen()) continue;
            if (LinkMnemonic(link->AidKey()) != mnemonic) continue;
            if (!link->ActionFieldName().empty()) {
                if (!link->ActionFieldData().empty()) {
                    const auto edits = m_session.GetEditFields();
                    FieldPtr found;
                    for (int i = 0; i < edits->Count() && !found; ++i) {
                        const auto f = edits->Items(i);
                        if (SameText(Format("R%dC%d", f->Row(), f->Col()), link->ActionFieldName())) found = f;
                    }
                    if (!found || !SameText(TrimSpaces(link->ActionFieldData()), TrimSpaces(found->GetData()))) continue;
                } else {
                    const auto field = m_session.GetHostFields()->Items(link->ActionFieldName());
                    if (!field) continue;
                    const int start = (field->Row() - 1) * 80 + field->Col();
                    const int cursor = m_session.GetEditFields()->CursorPos();
                    if (cursor < start || cursor > start + field->Len()) continue;
                }
            }
            candidate = link->TargetScreen();
        }
        if (candidate) return candidate;
    }
    return nullptr;
}

int THostComVirt::PressKey(const std::string& mnemonic) {
    if (!m_admin) return 0xFFFF;
    Raise(8, true);
    Raise(5, true);
    if (!m_current && m_admin->Model()) m_current = m_admin->Model()->InitialScreen();
    if (!m_current) {
        ShowScreen();
        return 0xFFFF;
    }
    std::exception_ptr failure;
    try {
        if (THostNode* target = FindAction(m_current, mnemonic)) m_current = target;
        for (THostNode* child : m_current->Children()) {
            auto* link = dynamic_cast<THostScreenLink*>(child);
            if (link && link->AidKey() == TAidKey::NONE) {
                Arm(link->TargetScreen(), link->AsyncTime());
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    ShowScreen();
    if (failure) std::rethrow_exception(failure);
    return 0;
}

}  // namespace orv
