#pragma once
// The four field lists of one host screen: every field, the editable fields, the fields joined
// over row ends, and the editable joined fields.
//
// Ownership: a screen's lists are handed to the emulator, waits and traces while the session's
// history moves on, so the set lives in a std::shared_ptr; make it with TOrvFieldsInfo::Create.
// The lists share cursor, size and screen number through Fields, their master.
// Threads: the lists lock themselves (HostFields.h); the set itself never changes its lists.
#include "engine/fields/HostFields.h"

#include <array>
#include <memory>

namespace orv {

class IOrvFieldsInfo {
public:
    virtual ~IOrvFieldsInfo() = default;

    virtual std::shared_ptr<THostFields> Fields() const = 0;
    // The editable fields of Fields, the same objects, in screen order.
    virtual std::shared_ptr<THostFields> EditFields() const = 0;
    // Fields that continue each other joined into one; this list owns the joined fields.
    virtual std::shared_ptr<THostFields> JoinedFields() const = 0;
    // The editable fields of JoinedFields.
    virtual std::shared_ptr<THostFields> JoinedEditFields() const = 0;
    // Frees the fields of Fields and JoinedFields and empties the other two.
    virtual void Clear() = 0;
};

class TOrvFieldsInfo final : public IOrvFieldsInfo {
public:
    static std::shared_ptr<TOrvFieldsInfo> Create() { return std::make_shared<TOrvFieldsInfo>(); }

    TOrvFieldsInfo();

    std::shared_ptr<THostFields> Fields() const override { return m_fields; }
    std::shared_ptr<THostFields> EditFields() const override { return m_editFields; }
    std::shared_ptr<THostFields> JoinedFields() const override { return m_joinedFields; }
    std::shared_ptr<THostFields> JoinedEditFields() const override { return m_joinedEditFields; }
    void Clear() override;

    // Makes the lists new again in place (empty, header of new lists) when only this set
    // holds them, and answers true; answers false and changes nothing while anyone else
    // holds one. The caller holds the set's only reference. One renewal at a time.
    bool Renew();

private:
    std::array<long, 4> UseCounts() const;

    const std::shared_ptr<THostFields> m_fields;
    const std::shared_ptr<THostFields> m_editFields;
    const std::shared_ptr<THostFields> m_joinedFields;
    const std::shared_ptr<THostFields> m_joinedEditFields;
    // The lists' reference counts when only the set and its lists hold them.
    const std::array<long, 4> m_ownCounts;
};

}  // namespace orv
