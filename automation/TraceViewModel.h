#pragma once
// What a trace viewer makes of the trace records it receives (TraceRecord.h), without any
// widget: a tree of events (one root per connection or page, the wait object's calls as
// nodes that open and close, session events as leaves, screens and inputs as nodes that carry
// their field lists), the last screen, the screen records, the fields marked as typed input
// and a temporary trace file of everything received. The Trace Viewer window and the
// workbench's own viewer draw it; a screen view they give shows the field lists.
//
// Threads: the main thread only (the viewers subscribe to the event manager synchronised).
// A record handed to DecodeRecord is borrowed for the call; the model keeps copies.
#include "automation/TraceRecord.h"
#include "engine/fields/HostFields.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A node's data: a record's bytes (a field-list stream, or a text's bytes). Shared, so that a
// published selection stays valid while the tree changes.
using TraceBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The payload of the selection message: the record type of the selected node and its data.
struct TTraceData {
    std::int32_t Type = 0;
    TraceBytes Data;
};

// The screen that shows field lists (the emulator of the hosting window).
class TraceScreenView {
public:
    virtual ~TraceScreenView() = default;
    virtual int Cols() const = 0;
    virtual int Rows() const = 0;
    virtual void SetCols(int cols) = 0;
    virtual void SetRows(int rows) = 0;
    virtual void SetPaintSuspended(bool on) = 0;
    // The view keeps its own copy of fields.
    virtual void LoadFields(const THostFields& fields) = 0;
    // The list the view shows now.
    virtual std::shared_ptr<THostFields> ShownFields() const = 0;
    // 0-based offset, row * columns + column.
    virtual void SetCursorPos(int offset) = 0;
    // Outlines the shown fields whose template value is 1.
    virtual void MarkFields() = 0;
    virtual void ClearScreen() = 0;
};

struct TraceTreeNode {
    std::int32_t Type = 0;  // the record type, also the node's image
    std::string Text;
    TraceBytes Data;        // none for nodes without data
    TraceTreeNode* Parent = nullptr;
    std::vector<std::unique_ptr<TraceTreeNode>> Children;
};

// An open entry of the pending list.
struct TTraceNode {
    std::int32_t Type = 0;
    std::string Text;
    TraceTreeNode* Node = nullptr;
};

// What the drawing side hears; every call comes from inside a model operation.
class TraceViewListener {
public:
    virtual ~TraceViewListener() = default;
    virtual void NodeAdded(const TraceTreeNode& node) = 0;
    virtual void NodeTextChanged(const TraceTreeNode& node) = 0;
    virtual void NodeSelected(const TraceTreeNode& node) = 0;
    // The tree is empty again; every node handed out before is gone.
    virtual void TreeCleared() = 0;
    // Save and Clear have something to act on, or no longer.
    virtual void ActionsChanged(bool enabled) = 0;
    // A field list was shown: "Copy Fields" has something to copy.
    virtual void FieldsShown() {}
};

class TraceViewModel final {
public:
    explicit TraceViewModel(TraceViewListener* listener = nullptr);
    ~TraceViewModel();
    TraceViewModel(const TraceViewModel&) = delete;
    TraceViewModel& operator=(const TraceViewModel&) = delete;

    // The view outlives the model or is set back to null first.
    void SetView(TraceScreenView* view) { m_view = view; }
    TraceScreenView* View() const { return m_view; }

    // One received record; none: a new connection starts (ClearAll). A record that does not
    // read is dropped without a node.
    void DecodeRecord(std::optional<std::span<const std::uint8_t>> record);

    void PushPending(std::int32_t type, const std::string& text, TraceTreeNode* parent);
    void ClosePending(std::int32_t type, const std::string& text, bool update);
    void ClearPending() { m_pending.clear(); }
    TraceTreeNode& AddRecordNode(std::int32_t type, const std::string& text, TraceBytes data, TraceTreeNode* parent);
    // Marks the counterparts of the typed fields of input in a copy of screen and shows it.
    void MergeInput(const THostFields& screen, const THostFields& input);
    // For types 9 and 10 shows data's field list; selects the node that holds data.
    void SelectRecord(std::int32_t type, const TraceBytes& data);
    void ShowFieldStream(std::span<const std::uint8_t> stream);
    void AppendToTempFile(std::span<const std::uint8_t> record);
    // Empties the tree, the pending list, the screen records and the temporary file.
    void ClearAll();

    // The records received so far, in trace-file form, written to path atomically (an
    // existing file is replaced). False when there is nothing to save or writing failed.
    bool SaveTo(const std::string& path) const;

    const std::vector<std::unique_ptr<TraceTreeNode>>& Roots() const { return m_roots; }
    const TraceTreeNode* Selected() const { return m_selected; }
    void SetSelected(const TraceTreeNode* node) { m_selected = const_cast<TraceTreeNode*>(node); }
    const std::vector<TTraceNode>& Pending() const { return m_pending; }
    const std::vector<std::uint8_t>& LastScreen() const { return m_lastScreen; }
    const std::vector<TraceBytes>& ScreenRecords() const { return m_screenRecords; }
    const std::shared_ptr<THostFields>& MarkedFields() const { return m_marked; }
    const std::string& TempFileName() const { return m_tempName; }
    bool HasTempFile() const { return m_tempFd >= 0; }
    TraceTimeStamp LastRecordTime() const { return m_lastTime; }
    TraceTimeStamp PreviousRecordTime() const { return m_previousTime; }
    // Every node, depth first in tree order.
    std::vector<const TraceTreeNode*> AllNodes() const;

private:
    TraceTreeNode* LastPendingNode() const { return m_pending.empty() ? nullptr : m_pending.back().Node; }
    void SetNodeText(TraceTreeNode& node, const std::string& text);
    void AddByType(const TraceRecord& record, const std::string& text, TraceBytes bytes);
    void AddInput(TraceBytes bytes);
    void CloseTempFile();

    TraceViewListener* m_listener;
    TraceScreenView* m_view = nullptr;
    std::vector<std::unique_ptr<TraceTreeNode>> m_roots;
    TraceTreeNode* m_selected = nullptr;
    std::vector<TTraceNode> m_pending;
    std::vector<std::uint8_t> m_lastScreen;
    std::vector<TraceBytes> m_screenRecords;
    std::shared_ptr<THostFields> m_marked;
    int m_tempFd = -1;
    std::string m_tempName;
    TraceTimeStamp m_lastTime;
    TraceTimeStamp m_previousTime;
};

}  // namespace orv
