#pragma once
// A session whose screens the test supplies, for the tests of the session base and its wait
// object. Its rebuild does what the session classes do: screen lock, NewScreen, fill the new
// field list, the base part, unlock.
//
//     auto session = TOrvComApi::Make<TFakeSession>();
//     session->SetConnected(true);
//     session->PushScreen(24, 80, {{1, 2, 10, "name", true}});   // raises ceScreenChanged
//
// Header-only so that the engine and automation tests share it.
#include "engine/fields/HostBasicField.h"
#include "engine/session/OrvComApi.h"
#include "engine/base/OrvExceptions.h"
#include "engine/log/OrvFechaLogg.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

struct FakeField {
    int row;
    int col;
    int len;
    std::string data;
    bool input;
    bool hidden = false;  // non-display
    // When given, the whole attribute set, replacing input and hidden.
    std::optional<TORVFieldAttribute> attr = std::nullopt;
    std::uint8_t eab = 0;
    std::int32_t tabOrder = 0;
};

inline FieldPtr MakeFakeField(const FakeField& def, int rows, int cols) {
    using A = TORVAttrTypes;
    auto field = CreateField<THostBasicField>(cols, rows);
    field->SetRow(static_cast<std::int16_t>(def.row));
    field->SetCol(static_cast<std::int16_t>(def.col));
    field->SetLen(static_cast<std::int16_t>(def.len));
    TORVFieldAttribute attr{def.input ? A::attUnProtected : A::attProtected, A::attAlphanumeric,
                            def.hidden ? A::attNonDisplay : A::attDisplay, A::attNonModified};
    field->StoreAttr(def.attr.value_or(attr));
    field->SetEab(def.eab);
    field->SetTabOrder(def.tabOrder);
    field->PutData(def.data);
    return field;
}

class TFakeSession final : public TOrvComApi {
public:
    using TOrvComApi::TOrvComApi;

    void SetConnected(bool value) { m_connected = value; }
    void SetLocked(bool value) { SetIsLocked(value); }
    void SetState(TSessionState state) { SetStoredSessionState(state); }
    void SetModel(std::string model) {
        std::scoped_lock lock(m_recordLock);
        m_model = std::move(model);
    }
    std::string GetModel() const override {
        std::scoped_lock lock(m_recordLock);
        return m_model;
    }
    // The host cursor of the next screens, 1-based (0: none).
    void SetHostCursor(int pos) { m_hostCursor = pos; }

    // Kept on the following screens' header field, as a 5250 message line is.
    void SetMessageLine(const std::string& text) override {
        {
            std::scoped_lock lock(m_recordLock);
            m_messageLines.push_back(text);
            m_messageLine = text;
        }
        PutMessageLine(text);
    }
    std::vector<std::string> MessageLines() const {
        std::scoped_lock lock(m_recordLock);
        return m_messageLines;
    }

    bool SystemRequest(const std::string& command) override {
        std::scoped_lock lock(m_recordLock);
        m_systemRequests.push_back(command);
        return true;
    }
    bool AsksSysReqCommand() const override { return m_asksSysReq; }
    void SetAsksSysReqCommand(bool value) { m_asksSysReq = value; }
    std::vector<std::string> SystemRequests() const {
        std::scoped_lock lock(m_recordLock);
        return m_systemRequests;
    }

    // Rebuilds the field lists for a screen of rows x cols. Rows of text, when given, are what
    // GetRowText reads; otherwise the rows are made of the fields. firstCellIsAttribute is the
    // attribute mark of position 1.
    void ShowScreen(int rows, int cols, std::vector<FakeField> fields, std::vector<std::string> text = {},
                    std::uint8_t firstCellIsAttribute = 1) {
        {
            std::scoped_lock lock(m_pendingLock);
            m_pendingRows = rows;
            m_pendingCols = cols;
            m_pendingFields = std::move(fields);
            m_pendingText = std::move(text);
            m_pendingFirstCell = firstCellIsAttribute;
        }
        UpdateFields();
    }

    // ShowScreen, then ceScreenChanged.
    void PushScreen(int rows, int cols, std::vector<FakeField> fields, std::vector<std::string> text = {}) {
        ShowScreen(rows, cols, std::move(fields), std::move(text));
        NotifyEvent(ceScreenChanged);
    }

    void UpdateFields() override {
        LockScreen();
        const auto info = NewScreen();
        {
            std::scoped_lock lock(m_pendingLock);
            SetStoredScreenSize(m_pendingRows, m_pendingCols);
            const auto list = info->Fields();
            list->SetRows(m_pendingRows);
            list->SetCols(m_pendingCols);
            for (const auto& def : m_pendingFields) list->Add(MakeFakeField(def, m_pendingRows, m_pendingCols));
            list->SetCursorPos(static_cast<std::int16_t>(m_hostCursor.load()));
            ScreenPlane(ScreenPlaneKind::Flags)[0] = m_pendingFirstCell;
            SetScreenEmpty(std::all_of(m_pendingFields.begin(), m_pendingFields.end(),
                                       [](const FakeField& f) { return f.data.empty(); }));
            std::scoped_lock textLock(m_textLock);
            m_text = m_pendingText;
        }
        TOrvComApi::UpdateFields();
        {
            std::scoped_lock recordLock(m_recordLock);
            if (!m_messageLine.empty()) PutMessageLine(m_messageLine);
        }
        UnLockScreen();
    }

    std::string GetRowText(int row, bool /*attr*/, bool eab) override {
        if (row < 1 || row > GetRows()) throw EParameterError("Invalid row");
        std::string text;
        {
            std::scoped_lock lock(m_textLock);
            if (!m_text.empty()) text = static_cast<std::size_t>(row) <= m_text.size() ? m_text[row - 1] : "";
        }
        if (text.empty()) text = GetHostFields()->GetRowText(row);
        text.resize(static_cast<std::size_t>(GetCols()), ' ');
        if (!eab) return text;
        std::string pairs;
        for (char c : text) {
            pairs += c;
            pairs += 'e';  // every cell's extended attribute reads as "e"
        }
        return pairs;
    }

    bool IsConnected() const override { return m_connected; }

    bool SendAid(const std::string& name) override {
        std::scoped_lock lock(m_recordLock);
        m_aidsSent.push_back(name);
        return true;
    }

    void SetAidKey(std::uint8_t number) override {
        TOrvComApi::SetAidKey(number);
        std::scoped_lock lock(m_recordLock);
        if (number != 0) m_aidKeys.push_back(number);
    }

    // With RecordKeys on, key strings are recorded instead of typed.
    void SendKeys(const std::string& text) override {
        if (!m_recordKeys) return TOrvComApi::SendKeys(text);
        std::scoped_lock lock(m_recordLock);
        m_keys.push_back(text);
    }
    void SetRecordKeys(bool value) { m_recordKeys = value; }

    std::string GetConversionTable() const override { return {}; }
    void SetConversionTable(const std::string& /*name*/) override {}

    std::vector<std::string> AidsSent() const {
        std::scoped_lock lock(m_recordLock);
        return m_aidsSent;
    }
    std::vector<int> AidKeys() const {
        std::scoped_lock lock(m_recordLock);
        return m_aidKeys;
    }
    std::vector<std::string> Keys() const {
        std::scoped_lock lock(m_recordLock);
        return m_keys;
    }

    // The session's own log files in folder, as Debug opens them.
    void OpenOwnLogs(const std::string& folder) {
        SetSessionLogs(std::make_unique<CFechaLogg>(9, "LOG", "TNfake_", folder),
                       std::make_unique<CFechaLogg>(9, "DAT", "TNfake_", folder));
    }

    using TOrvComApi::ScreenPlane;
    using TOrvComApi::SetStoredScreenSize;

private:
    // The message line's field starts in column 2, after its attribute.
    void PutMessageLine(const std::string& text) {
        auto& header = GetHostFields()->HeaderField();
        header.SetCol(2);
        header.SetLen(static_cast<std::int16_t>(GetCols() > 1 ? GetCols() - 1 : 79));
        header.PutData(text);
    }

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_recordKeys{false};
    std::atomic<bool> m_asksSysReq{false};
    std::atomic<int> m_hostCursor{0};
    std::mutex m_pendingLock;
    int m_pendingRows = 0;
    int m_pendingCols = 0;
    std::vector<FakeField> m_pendingFields;
    std::vector<std::string> m_pendingText;
    std::uint8_t m_pendingFirstCell = 1;
    std::mutex m_textLock;
    std::vector<std::string> m_text;
    mutable std::mutex m_recordLock;
    std::vector<std::string> m_aidsSent;
    std::vector<int> m_aidKeys;
    std::vector<std::string> m_keys;
    std::string m_model = "2E";
    std::string m_messageLine;
    std::vector<std::string> m_messageLines;
    std::vector<std::string> m_systemRequests;
};

}  // namespace orv::test
