#pragma once
// The four field lists of one host screen: every field, the editable fields, the fields joined
// over row ends, and the editable joined fields.
//
// Ownership: a screen's lists are handed to the emulator, waits and traces while the session's
// history moves on, so the set lives in a std::shared_ptr; make it with TOrvFieldsInfo::Create.
// The lists share cursor, size and screen number through Fields, their master.
// Threads: the lists lock themselves (HostFields.h); the set itself never changes its lists.
// A session's joined lists are made on their first read, on the reader's thread (Join); so
// are its host and edit lists when the rebuild leaves them to a source (Defer).
#include "engine/fields/FieldPool.h"
#include "engine/fields/HostFields.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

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

// The plain fields a session's joined lists are made of, kept from screen to screen. Screens
// are joined on whichever thread reads them first, so the pool has a lock of its own.
class JoinPool final {
public:
    // JoinFields with this pool's fields.
    void Join(const THostFields& fields, THostFields& joinedList, THostFields& joinedEditList);

private:
    std::mutex m_lock;
    FieldPool<TOrvField> m_pool;
};

// What a screen's host fields are made of when they are made on their first read: a copy of
// the screen taken at the rebuild, which nothing changes while a set holds it for a fill.
class IHostFieldsSource {
public:
    virtual ~IHostFieldsSource() = default;
    // Appends the screen's fields to `fields`, a list that holds none.
    virtual void AppendFields(THostFields& fields) const = 0;
};

class TOrvFieldsInfo final : public IOrvFieldsInfo {
public:
    static std::shared_ptr<TOrvFieldsInfo> Create() { return std::make_shared<TOrvFieldsInfo>(); }

    TOrvFieldsInfo();

    // Each makes the joined lists first when they are due (Join).
    std::shared_ptr<THostFields> Fields() const override { return Handed(m_fields); }
    std::shared_ptr<THostFields> EditFields() const override { return Handed(m_editFields); }
    std::shared_ptr<THostFields> JoinedFields() const override { return Handed(m_joinedFields); }
    std::shared_ptr<THostFields> JoinedEditFields() const override { return Handed(m_joinedEditFields); }
    void Clear() override;

    // Makes the lists new again in place (empty, header of new lists) when only this set
    // holds them, and answers true; answers false and changes nothing while anyone else
    // holds one. The caller holds the set's only reference. One renewal at a time.
    bool Renew();

    // The end of a rebuild, once Fields and EditFields are filled: the joined lists are made
    // from Fields by pool. While nobody but this set holds any of its lists, that waits for the
    // first of the four getters, which hands out nothing before: until then no caller can
    // reach a field to change it, so the lists come out as they would now. A held list is
    // read without asking the set again, so then they are made at once. One rebuild at a time.
    void Join(std::shared_ptr<JoinPool> pool);
    // Join for lists that are still empty (their header set): the host fields come from
    // `source`, then the edit list is built as BuildEditFields builds it with the two flags,
    // all on the first read as the joined lists are. The set keeps `source` after the fill,
    // for the session to take its next screen into once the set is renewed (Source).
    void Defer(std::shared_ptr<IHostFieldsSource> source, bool excludeEmpty, std::uint8_t firstCellMark,
               std::shared_ptr<JoinPool> pool);
    // The source the last Defer gave, kept for reuse; only the rebuild's thread asks.
    const std::shared_ptr<IHostFieldsSource>& Source() const { return m_source; }
    // Source when it is a Copy (a copy an earlier screen of these lists was taken into), or
    // a new Copy: the copy the rebuild takes this screen into.
    template <class Copy>
    std::shared_ptr<Copy> KeptCopy() const {
        if (auto kept = std::dynamic_pointer_cast<Copy>(m_source)) return kept;
        return std::make_shared<Copy>();
    }
    // The edit counts of Fields and EditFields less what a deferred fill added: the counts a
    // fill at the end of the rebuild would have left, so a session can tell a read from a change.
    std::array<std::uint32_t, 2> EditsBesideFill() const;
    // Whether the joined lists are as the last Join made them: still to be made, or not
    // edited since and none of their fields modified.
    bool JoinedAsMade() const;
    // EditsBesideFill() == edits, JoinedAsMade() and no field of Fields modified, in one
    // hold: the look a session takes at every host record.
    bool Unchanged(const std::array<std::uint32_t, 2>& edits) const;
    // The four lists in the order of the getters, joined or not: for the rebuild that fills
    // them and the session's own checks of them.
    std::array<THostFields*, 4> Lists() const {
        return {m_fields.get(), m_editFields.get(), m_joinedFields.get(), m_joinedEditFields.get()};
    }

private:
    std::array<long, 4> UseCounts() const;
    std::shared_ptr<THostFields> Handed(const std::shared_ptr<THostFields>& list) const;
    void JoinLocked() const;
    void MakeLocked() const;
    // Raises m_joinDue, then makes the lists at once when a list is held (see Join).
    void DueLocked(std::shared_ptr<JoinPool> pool);
    void ForgetJoin();
    std::array<std::uint32_t, 2> EditsBesideFillLocked() const;
    bool JoinedAsMadeLocked() const;

    const std::shared_ptr<THostFields> m_fields;
    const std::shared_ptr<THostFields> m_editFields;
    const std::shared_ptr<THostFields> m_joinedFields;
    const std::shared_ptr<THostFields> m_joinedEditFields;
    // The lists' reference counts when only the set and its lists hold them.
    const std::array<long, 4> m_ownCounts;

    mutable std::mutex m_joinLock;
    mutable std::atomic<bool> m_joinDue{false};
    std::shared_ptr<JoinPool> m_joinPool;  // under m_joinLock
    // The joined lists' edit counts as the join left them; under m_joinLock.
    mutable std::array<std::uint32_t, 2> m_joinedEdits{};
    // A deferred fill (m_joinDue is raised with it) and what it added to the edit counts of
    // Fields and EditFields; under m_joinLock. m_source is written by the rebuild only.
    mutable bool m_fillDue = false;
    bool m_excludeEmpty = false;
    std::uint8_t m_firstCellMark = 0;
    mutable std::array<std::uint32_t, 2> m_fillEdits{};
    std::shared_ptr<IHostFieldsSource> m_source;
};

}  // namespace orv
