#pragma once
// A trace component that keeps its records as "type:text" lines, for the tests of sessions
// and wait objects. Records may come from any thread.
#include "engine/session/IOrvTrace.h"
#include "platform/Component.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace orv::test {

class FakeTrace final : public Component, public IOrvTrace {
public:
    void WriteText(std::uint8_t recordType, std::string_view text) override { Add(recordType, std::string(text)); }

    void WriteValues(std::uint8_t recordType, std::string_view name, std::span<const Variant> args) override {
        std::string text(name);
        for (const auto& arg : args) {
            text += ',';
            if (arg.Kind() == VariantKind::Bool) {
                text += arg.Bool() ? "True" : "False";
            } else if (arg.Kind() == VariantKind::Text) {
                text += "'" + arg.Text() + "'";
            } else {
                text += std::to_string(arg.Int());
            }
        }
        Add(recordType, std::move(text));
    }

    std::vector<std::string> Records() const {
        std::scoped_lock lock(m_mutex);
        return m_records;
    }

    // Blocks until the record was written; false when it did not come within the bound.
    bool AwaitRecord(const std::string& record, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        return m_added.wait_for(lock, bound, [&] {
            for (const auto& r : m_records) {
                if (r == record) return true;
            }
            return false;
        });
    }

private:
    void Add(std::uint8_t recordType, std::string text) {
        {
            std::scoped_lock lock(m_mutex);
            m_records.push_back(std::to_string(recordType) + ":" + text);
        }
        m_added.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    std::vector<std::string> m_records;
};

}  // namespace orv::test
