#pragma once
// The automation view of a screen's fields: TORVXFields over one field list, TORVXField over
// one field of it. Both are made only inside the library.
//
// Lifetime: each object holds the list it was made over (and a field object its field), so
// an object a client keeps across newer screens still shows its own screen, and nothing it
// reads was freed. The session is only linked: while it lives, field members are read and
// written under its screen lock; once it has gone no other thread touches its fields.
//
// Threads: the apartment thread, like every member (DispatchObject).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "OrvLib.h"
#include "activex/OrvLibModule.h"
#include "engine/fields/HostFields.h"
#include "engine/session/OrvComApi.h"
#include "platform/ComponentLink.h"
#include "platform/com/DispatchObject.h"

namespace orv::activex {

// The screen lock of a session while it lives; nothing once it has gone.
class ScreenAccess final {
public:
    explicit ScreenAccess(TOrvComApi* session) : m_session(session) {}

    // Holds the session's screen lock for a scope.
    class Hold final {
    public:
        explicit Hold(const ScreenAccess& access) {
            if (TOrvComApi* session = access.Session()) m_lock.emplace(*session);
        }

    private:
        std::optional<TOrvComApi::ScreenLockGuard> m_lock;
    };

    TOrvComApi* Session() const { return m_session.Get(); }

private:
    ComponentLink<TOrvComApi> m_session;
};

class TORVXField final : public com::DispatchObject<TORVXField, orvlib::IORVXField> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::ORVXFieldCoclass(); }

    // `list` holds `field`; `session` owns the list, or null for a list of no session.
    TORVXField(std::shared_ptr<THostFields> list, FieldPtr field, TOrvComApi* session)
        : m_list(std::move(list)), m_field(std::move(field)), m_access(session) {}

    // Without trailing blanks and control characters.
    std::string GetData() override;
    void SetData(const std::string& value) override;
    bool GetAutoEnter() override;
    std::int32_t GetRow() override;
    // Cut to 16 bits, as the field keeps it.
    void SetRow(std::int32_t value) override;
    std::int32_t GetCol() override;
    void SetCol(std::int32_t value) override;
    std::int32_t GetLen() override;
    void SetLen(std::int32_t value) override;
    std::int32_t GetPos() override;
    void SetPos(std::int32_t value) override;
    std::string GetName() override;
    void SetName(const std::string& value) override;
    std::int32_t GetAttr() override;
    void SetAttr(std::int32_t value) override;
    std::uint8_t GetEab() override;
    void SetEab(std::uint8_t value) override;
    bool GetVisible() override;
    bool GetHigh() override;
    bool GetReverse() override;
    bool GetBlinking() override;
    bool GetUnderline() override;
    // $00BBGGRR.
    std::int32_t GetColor() override;
    bool GetEditable() override;
    bool GetNumeric() override;
    bool GetMandatory() override;
    bool GetModified() override;
    void SetModified(bool value) override;
    bool GetSkip() override;
    // A 5250 field's own attribute; Skip for any other field.
    bool GetByPass() override;
    bool GetMonocase() override;
    std::uint8_t GetHllApiAttr() override;
    std::uint8_t GetHllApiEab() override;

private:
    // Runs read(field) under the screen lock.
    template <class Read>
    auto Locked(Read read) {
        ScreenAccess::Hold hold(m_access);
        return read(*m_field);
    }

    com::ModuleReference m_hold{OrvLibModule()};
    std::shared_ptr<THostFields> m_list;
    FieldPtr m_field;
    ScreenAccess m_access;
};

class TORVXFields final : public com::DispatchObject<TORVXFields, orvlib::IORVXFields> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::ORVXFieldsCoclass(); }

    // `session` owns `list`, or null for a list of no session.
    TORVXFields(std::shared_ptr<THostFields> list, TOrvComApi* session)
        : m_list(std::move(list)), m_access(session) {}

    // A number is a 0-based index, a text a key of THostFields::Items; null when nothing matches.
    com::ComPtr<com::IDispatch> GetItems(const com::Variant& index) override;
    std::int32_t GetCursorPos() override;
    void SetCursorPos(std::int32_t value) override;
    // The first field, in list order, with Pos <= cursor < Pos + Len; null when none.
    com::ComPtr<com::IDispatch> GetCursorField() override;
    // CursorPos becomes the given field's Pos, read by name.
    void SetCursorField(const com::ComPtr<com::IDispatch>& value) override;
    std::int32_t GetCount() override;
    void Lock() override;

    const std::shared_ptr<THostFields>& List() const { return m_list; }

private:
    com::ComPtr<com::IDispatch> Wrap(FieldPtr field) const;

    com::ModuleReference m_hold{OrvLibModule()};
    std::shared_ptr<THostFields> m_list;
    ScreenAccess m_access;
};

}  // namespace orv::activex
