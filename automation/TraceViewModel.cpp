/*
 * Turns received trace records into a tree of nodes, and drives an optional screen view and
 * listener along the way. DecodeRecord first stores the raw record in a temporary file, then
 * parses it, shows a binary payload as a field list and passes the result to AddByType. There the
 * record becomes a leaf, or opens or closes an entry of the pending list, whose last entry is the
 * parent for records that nest, so arrival order decides the tree's shape. An input is merged into
 * the last screen before its node's data is settled. SaveTo copies the temporary file, which lasts
 * until ClearAll or destruction.
 */
#include "automation/TraceViewModel.h"

#include "engine/base/TextCase.h"
#include "engine/fields/HostBasicField.h"
#include "platform/AtomicFile.h"
#include "platform/Filer.h"
#include "platform/Format.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

namespace orv {

namespace {

constexpr const char* kScreenNodeText = "OnScreenChange";
constexpr const char* kInputNodeText = "OnSendAid";

// Whether an open entry of type entry ends with a record of type record.
bool Closes(std::int32_t entry, std::int32_t record) {
    // An AID closes the AID before it, so AIDs in a row become siblings instead of an ever deeper
    // chain.
    return (entry == trCallEntered && record == trCallLeft) || (entry == trPageStart && record == trPageEnd) ||
           (entry == trHost && record == trAid) || (entry == trAid && record == trAid);
}

// write may take only part of the bytes: if 60 of 100 go out, the loop goes on with the 40 at
// bytes + 60. An interrupted call is repeated; a result of 0 counts as failure, so the loop cannot
// spin.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Null stands for a stream that raised a read error; the callers then leave the view as it is.
std::shared_ptr<THostFields> LoadList(std::span<const std::uint8_t> stream) {
    auto fields = THostFields::Create();
    std::istringstream in(std::string(stream.begin(), stream.end()));
    try {
        // A list cut short keeps the fields read before the fault.
        fields->LoadFromStream(in, FieldClassOf<THostBasicField>);
    } catch (const EReadError&) {
        return nullptr;
    }
    return fields;
}

// Returns a new buffer each time. SelectRecord compares pointers, so this result is distinct from
// the record's own bytes even when the contents agree.
TraceBytes SaveList(THostFields& fields) {
    std::stringstream out;
    fields.SaveToStream(out, false);
    const std::string text = out.str();
    return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

}  // namespace

// Both times start equal, so their difference is zero until a record is read. This relies on
// m_lastTime being declared before m_previousTime.
TraceViewModel::TraceViewModel(TraceViewListener* listener)
    : m_listener(listener), m_marked(THostFields::Create()), m_lastTime(TraceTimeStampNow()), m_previousTime(m_lastTime) {}

TraceViewModel::~TraceViewModel() { CloseTempFile(); }

void TraceViewModel::DecodeRecord(std::optional<std::span<const std::uint8_t>> record) {
    m_previousTime = m_lastTime;
    if (!record) {
        ClearAll();
        return;
    }
    // Stored before parsing, so a record that does not read is still in the file SaveTo writes.
    AppendToTempFile(*record);
    TraceRecord read;
    try {
        read = ReadTraceRecord(*record);
    } catch (const std::exception&) {
        return;  // a head or string that does not read: no node
    }
    m_lastTime = read.head.stamp;
    std::string text = read.IsText() ? read.text : Format("Unknown data type: %d", read.valueType);
    TraceBytes bytes;
    if (read.IsBytes()) {
        bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(read.bytes));
        text = "(Binary Data)";
        // Shown before AddInput runs: if MergeInput then gives up, the view still holds the
        // input's own list, provided that it loaded, and the node stores that.
        ShowFieldStream(*bytes);
    }
    AddByType(read, text, std::move(bytes));
}

void TraceViewModel::AddByType(const TraceRecord& record, const std::string& text, TraceBytes bytes) {
    // Read before the switch, so it is the entry open when the record arrived. A case that changes
    // the pending list must ask again, as trAid does.
    TraceTreeNode* parent = LastPendingNode();
    switch (record.head.recordType) {
    case trText:
    case trTextEx:
        // The text also becomes the node's data, never null even for empty text, so SelectRecord
        // can find the node by it.
        AddRecordNode(record.head.recordType, text, std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end()),
                      parent);
        break;
    case trPageStart:
    case trHost: PushPending(record.head.recordType, text, nullptr); break;
    // Closes whatever is still open, including calls that never reported their end. The nodes stay
    // in the tree; only their role as parents ends.
    case trPageEnd: ClearPending(); break;
    case trCallEntered: PushPending(trCallEntered, text, parent); break;
    case trCallLeft: ClosePending(trCallLeft, text, true); break;
    case trTextEx6:
    case trTextEx7: AddRecordNode(record.head.recordType, text, nullptr, parent); break;
    case trEvent:
        // The screen record that follows shows the screen change.
        if (text != kScreenNodeText) AddRecordNode(trEvent, text, nullptr, parent);
        break;
    case trScreen: {
        TraceTreeNode& node = AddRecordNode(trScreen, kScreenNodeText, bytes, parent);
        if (!bytes) break;
        // A copy for the next input to merge into. A screen record without binary data leaves the
        // earlier one in place.
        m_lastScreen = *bytes;
        m_selected = &node;
        if (m_listener) m_listener->NodeSelected(node);
        break;
    }
    case trInput: AddInput(std::move(bytes)); break;
    case trAid:
        // With a page, a call and an AID pending, the new AID replaces the old one under the same
        // call. With only a trHost entry pending, that entry is closed and the AID becomes a root.
        ClosePending(trAid, {}, false);
        PushPending(trAid, text, LastPendingNode());
        break;
    default: break;  // 12, the connection name, and types no writer makes
    }
}

void TraceViewModel::AddInput(TraceBytes bytes) {
    TraceTreeNode& node = AddRecordNode(trInput, kInputNodeText, bytes, LastPendingNode());
    if (!bytes) return;
    m_selected = &node;
    // Without an earlier screen there is nothing to merge into, and the view keeps what
    // DecodeRecord showed.
    if (!m_lastScreen.empty()) {
        const auto screen = LoadList(m_lastScreen);
        const auto input = LoadList(*bytes);
        if (screen && input) MergeInput(*screen, *input);
    }
    // The node keeps what the viewer showed: the screen with the typed text in it.
    node.Data = m_view ? SaveList(*m_view->ShownFields()) : std::make_shared<const std::vector<std::uint8_t>>();
    if (m_listener) m_listener->NodeSelected(node);
}

// The returned reference and the parent pointers stay valid while siblings are added, because the
// vectors own each node through its own heap allocation. They end with ClearAll.
TraceTreeNode& TraceViewModel::AddRecordNode(std::int32_t type, const std::string& text, TraceBytes data,
                                             TraceTreeNode* parent) {
    auto node = std::make_unique<TraceTreeNode>();
    node->Type = type;
    node->Text = text;
    node->Data = data;
    node->Parent = parent;
    TraceTreeNode& added = *node;
    (parent ? parent->Children : m_roots).push_back(std::move(node));
    // Shares the node's pointer, so an entry of this list passed to SelectRecord leads back to its
    // node.
    if (type == trScreen && data) m_screenRecords.push_back(data);
    if (m_listener) m_listener->NodeAdded(added);
    // A new root takes the selection, whatever its type; a child leaves it to the caller.
    if (!parent) {
        m_selected = &added;
        if (m_listener) m_listener->NodeSelected(added);
    }
    return added;
}

void TraceViewModel::PushPending(std::int32_t type, const std::string& text, TraceTreeNode* parent) {
    TraceTreeNode& node = AddRecordNode(type, text, nullptr, parent);
    m_pending.push_back({type, text, &node});
}

// Works from the newest entry down. If that entry neither matches nor is an AID under a closing
// call, nothing is closed and the text is dropped.
void TraceViewModel::ClosePending(std::int32_t type, const std::string& text, bool update) {
    const bool newText = update && !text.empty();
    while (!m_pending.empty()) {
        const TTraceNode entry = m_pending.back();
        if (Closes(entry.Type, type)) {
            if (newText) {
                // When both texts agree up to the closing text's first comma, the rest is
                // appended: "Wait,5" closed by "Wait,ok" reads "Wait,5,ok". Otherwise the closing
                // text replaces the opening one.
                const std::size_t comma = text.find(',');
                const std::string_view closing(text), opening(entry.Text);
                const bool shared = comma != std::string::npos && SameText(closing.substr(0, comma), opening.substr(0, comma));
                SetNodeText(*entry.Node, shared ? entry.Text + text.substr(comma) : text);
            }
            m_pending.pop_back();
            return;
        }
        // A call that began before the AID ends after it: the AID's entry goes too.
        if (entry.Type != trAid || type != trCallLeft) return;
        if (newText) SetNodeText(*entry.Node, text);
        m_pending.pop_back();
    }
}

void TraceViewModel::SetNodeText(TraceTreeNode& node, const std::string& text) {
    node.Text = text;
    if (m_listener) m_listener->NodeTextChanged(node);
}

void TraceViewModel::MergeInput(const THostFields& screen, const THostFields& input) {
    if (!m_view) return;
    auto larger = THostFields::Create();
    auto smaller = THostFields::Create();
    // On equal counts the input takes the smaller role. Both lists are copies, so the caller's
    // fields are not changed.
    const bool inputSmaller = input.Count() <= screen.Count();
    larger->CopyFromAs(inputSmaller ? &screen : &input, FieldClassOf<THostBasicField>);
    smaller->CopyFromAs(inputSmaller ? &input : &screen, FieldClassOf<THostBasicField>);
    const std::vector<FieldPtr> big = larger->Snapshot();
    std::vector<std::pair<FieldPtr, FieldPtr>> pairs;
    // All positions are paired before anything is changed, so one field without a counterpart
    // leaves both the view and m_marked untouched.
    for (const FieldPtr& field : smaller->Snapshot()) {
        const auto match = std::find_if(big.begin(), big.end(), [&field](const FieldPtr& other) {
            return other->Row() == field->Row() && other->Col() == field->Col();
        });
        if (match == big.end()) return;  // not the same screen: the display stays as it is
        pairs.emplace_back(field, *match);
    }
    m_marked = THostFields::Create();
    for (const auto& [typed, counterpart] : pairs) {
        if (!typed->GetModified()) continue;
        // The counterpart is a field of larger, so these changes reach the view through LoadFields
        // below. Template value 1 is what MarkFields outlines and ShowFieldStream collects.
        counterpart->SetTemplate(1);
        counterpart->StoreAttr(typed->Attr());
        counterpart->PutData(typed->GetData());
        m_marked->Add(counterpart);
    }
    m_view->LoadFields(*larger);
    // The list counts the cursor from 1 and the view from 0: 81 becomes 80, and 0 stays 0.
    m_view->SetCursorPos(std::max(0, smaller->CursorPos() - 1));
    m_view->MarkFields();
}

void TraceViewModel::SelectRecord(std::int32_t type, const TraceBytes& data) {
    if (!data) return;
    if (type == trScreen || type == trInput) ShowFieldStream(*data);
    // Compares pointers, not contents, so two records with equal bytes remain different
    // selections. Returning here also avoids a repeated NodeSelected.
    if (m_selected && m_selected->Data == data) return;
    for (const TraceTreeNode* node : AllNodes()) {
        if (node->Data != data) continue;
        m_selected = const_cast<TraceTreeNode*>(node);
        if (m_listener) m_listener->NodeSelected(*node);
        return;
    }
}

void TraceViewModel::ShowFieldStream(std::span<const std::uint8_t> stream) {
    if (!m_view) return;
    const auto fields = LoadList(stream);
    if (!fields) return;
    // The view takes the list's size before the fields are loaded. A list without a size leaves
    // the view's size alone.
    if (fields->Cols() > 0 && fields->Rows() > 0 && (fields->Cols() != m_view->Cols() || fields->Rows() != m_view->Rows())) {
        m_view->SetCols(fields->Cols());
        m_view->SetRows(fields->Rows());
    }
    m_view->SetPaintSuspended(false);
    m_view->LoadFields(*fields);
    m_view->SetCursorPos(std::max(0, fields->CursorPos() - 1));
    // Rebuilt from the fields the view shows, so MarkedFields refers to those and not to the local
    // list.
    m_marked = THostFields::Create();
    for (const FieldPtr& field : m_view->ShownFields()->Snapshot()) {
        if (field->Template() == 1) m_marked->Add(field);
    }
    m_view->MarkFields();
    if (m_listener) m_listener->FieldsShown();
}

void TraceViewModel::AppendToTempFile(std::span<const std::uint8_t> record) {
    if (m_tempFd < 0) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        std::string name = ((error ? std::filesystem::path("/tmp") : folder) / "HSTXXXXXX").string();
        // mkstemp makes the file 0600, so other users never read the traced screens.
        const int fd = ::mkstemp(name.data());
        // The record is then missing from the file, but the next one tries again to create it.
        if (fd < 0) return;
        m_tempFd = fd;
        m_tempName = name;
        if (m_listener) m_listener->ActionsChanged(true);
    }
    const auto length = TraceLengthBytes(static_cast<std::uint32_t>(record.size()));
    // A short write leaves a cut record at the end, which readers of trace files skip.
    if (WriteAll(m_tempFd, length.data(), length.size())) WriteAll(m_tempFd, record.data(), record.size());
}

bool TraceViewModel::SaveTo(const std::string& path) const {
    if (m_tempFd < 0) return false;
    std::string bytes;
    char buffer[65536];
    for (off_t offset = 0;;) {
        // pread leaves the descriptor's own position alone, so records appended after a save still
        // go to the end.
        const ssize_t got = ::pread(m_tempFd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return WriteFileAtomically(path, bytes) == 0;
}

void TraceViewModel::ClearAll() {
    CloseTempFile();
    // The selection and the pending entries point into the tree, so they are dropped before
    // m_roots frees the nodes.
    m_selected = nullptr;
    m_pending.clear();
    m_roots.clear();
    m_screenRecords.clear();
    m_previousTime = {};
    if (m_listener) {
        m_listener->TreeCleared();
        m_listener->ActionsChanged(false);
    }
}

void TraceViewModel::CloseTempFile() {
    if (m_tempFd < 0) return;
    ::close(m_tempFd);
    ::unlink(m_tempName.c_str());
    // Makes the next AppendToTempFile start a new file.
    m_tempFd = -1;
    m_tempName.clear();
}

std::vector<const TraceTreeNode*> TraceViewModel::AllNodes() const {
    std::vector<const TraceTreeNode*> nodes;
    std::vector<const TraceTreeNode*> stack;
    // Pushed in reverse, so the first sibling is popped first: roots A (children A1, A2) and B
    // come out as A, A1, A2, B.
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const TraceTreeNode* node = stack.back();
        stack.pop_back();
        nodes.push_back(node);
        for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) stack.push_back(it->get());
    }
    return nodes;
}

}  // namespace orv
