// The LPD settings file: the server's settings, its queues as a stored collection (each
// with its printer settings record), then each queue's own record again.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Filer.h"
#include "platform/PropertyFiler.h"
#include "printing/lpd/OrvLPD.h"

namespace orv {

namespace {

constexpr int kFormatVersion = 1;
constexpr int kQueueRecordVersion = 1;
// Indexed by the TOrvLPDDelete value, so the order must follow the enum: entry 1 is "ldNo" because
// ldNo is 1.
constexpr const char* kDeleteNames[] = {"ldYes", "ldNo", "ldClient"};

// One queue as read from the bytes, held apart from the live queues so that a bad file can fail
// without touching them. An unset printer means the item had no printer record, and the new queue
// then keeps the printer settings it was created with.
struct QueueRecord {
    std::string name;
    bool enabled = true;
    std::string spoolDir;
    bool ebcdic = true;
    bool printDocument = true;
    bool printBanner = false;
    TOrvLPDDelete deleteFileAfterPrint = ldClient;
    std::optional<std::vector<std::uint8_t>> printer;
};

// Holds the parsed result until LoadFromBytes commits it. The queues stay in stored order, which
// is how their later records are matched to them.
struct Settings {
    int port = 0;
    bool enabled = true;
    std::string dataExtension, controlExtension, spoolDir;
    bool ebcdic = true, printBanner = false, printDocument = true;
    TOrvLPDDelete deleteFileAfterPrint = ldClient;
    bool debug = false;
    std::string debugDir;
    std::vector<QueueRecord> queues;
};

// Booleans are tags 8 and 9 only: anything else is not this file.
bool ReadBool(FilerReader& reader) {
    const FilerTag tag = reader.NextTag();
    if (tag != FilerTag::False && tag != FilerTag::True) throw EReadError(kInvalidPropertyValue);
    return reader.ReadBoolean();
}

// Guards the cast: 0, 1 and 2 pass, while -1 or 3 throws and never becomes an enum value outside
// the names table.
TOrvLPDDelete ToDelete(int value) {
    if (value < ldYes || value > ldClient) throw EReadError(kInvalidPropertyValue);
    return static_cast<TOrvLPDDelete>(value);
}

// The match is exact, including case: "ldNo" gives 1, "ldno" throws.
TOrvLPDDelete DeleteFromName(const std::string& name) {
    for (int i = 0; i <= ldClient; ++i) {
        if (name == kDeleteNames[i]) return static_cast<TOrvLPDDelete>(i);
    }
    throw EReadError(kInvalidPropertyValue);
}

// Properties may come in any order. One that is absent leaves the value the caller preset, one
// that is repeated overwrites the earlier value, and an unknown name throws, because its value
// could not be interpreted here.
void ReadQueueProperties(PropertyReader& properties, QueueRecord& queue) {
    FilerReader& reader = properties.Filer();
    std::string name;
    while (properties.NextProperty(name)) {
        if (name == "Name") {
            queue.name = reader.ReadString();
        } else if (name == "Enabled") {
            queue.enabled = ReadBool(reader);
        } else if (name == "SpoolDir") {
            queue.spoolDir = reader.ReadString();
        } else if (name == "Ebcdic") {
            queue.ebcdic = ReadBool(reader);
        } else if (name == "PrintDocument") {
            queue.printDocument = ReadBool(reader);
        } else if (name == "PrintBanner") {
            queue.printBanner = ReadBool(reader);
        } else if (name == "DeleteFileAfterPrint") {
            queue.deleteFileAfterPrint = DeleteFromName(reader.ReadIdent());
        } else if (name == "ORVPrinter") {
            queue.printer = reader.ReadBinary();
        } else {
            throw EReadError(kInvalidPropertyValue);
        }
    }
}

// Reads the fields in exactly the order SaveToBytes writes them; they carry no names, so a field
// added or moved in one function must be changed in the other too. It works on local data only, so
// a throw leaves the server as it was.
Settings Parse(std::span<const std::uint8_t> bytes) {
    FilerReader reader(bytes);
    Settings s;
    // Steps over the format version that SaveToBytes puts first.
    reader.ReadInteger();
    s.port = reader.ReadInteger();
    s.enabled = ReadBool(reader);
    s.dataExtension = reader.ReadString();
    s.controlExtension = reader.ReadString();
    s.spoolDir = reader.ReadString();
    s.ebcdic = ReadBool(reader);
    s.printBanner = ReadBool(reader);
    s.printDocument = ReadBool(reader);
    s.deleteFileAfterPrint = ToDelete(reader.ReadInteger());
    s.debug = ReadBool(reader);
    s.debugDir = reader.ReadString();
    PropertyReader properties(reader);
    reader.ReadCollectionBegin();
    while (properties.NextItem()) {
        QueueRecord queue;
        // An item that lacks one of these four properties takes the server's value, so the presets
        // must come before the properties are read.
        queue.ebcdic = s.ebcdic;
        queue.printDocument = s.printDocument;
        queue.printBanner = s.printBanner;
        queue.deleteFileAfterPrint = s.deleteFileAfterPrint;
        ReadQueueProperties(properties, queue);
        // Compares with the queues already collected: a second "lp" throws, while unnamed queues
        // may repeat.
        for (const auto& earlier : s.queues) {
            if (!queue.name.empty() && earlier.name == queue.name) throw eLPD(kLpdQueueExists);
        }
        s.queues.push_back(std::move(queue));
    }
    // The second set has no count of its own. One record is read for each queue found above, by
    // position, and its values replace those of the collection. The printer record exists only in
    // the collection, so it is left alone here.
    for (auto& queue : s.queues) {
        reader.ReadInteger();
        queue.name = reader.ReadString();
        queue.enabled = ReadBool(reader);
        queue.spoolDir = reader.ReadString();
        queue.printBanner = ReadBool(reader);
        queue.printDocument = ReadBool(reader);
        queue.deleteFileAfterPrint = ToDelete(reader.ReadInteger());
        queue.ebcdic = ReadBool(reader);
    }
    return s;
}

}  // namespace

// Stores the queues twice: first as named properties with the printer record, then as plain
// positional records. Parse relies on both passes running over the same queues in the same order.
std::vector<std::uint8_t> TOrvLPD::SaveToBytes() {
    FilerWriter w(FilerStringMode::Bytes);
    PropertyWriter properties(w);
    w.WriteInteger(kFormatVersion);
    w.WriteInteger(m_port);
    w.WriteBoolean(m_enabled);
    w.WriteString(m_dataExtension);
    w.WriteString(m_controlExtension);
    w.WriteString(m_spoolDir);
    w.WriteBoolean(m_ebcdic);
    w.WriteBoolean(m_printBanner);
    w.WriteBoolean(m_printDocument);
    w.WriteInteger(m_deleteFileAfterPrint);
    w.WriteBoolean(m_debug);
    w.WriteString(m_debugDir);
    w.WriteCollectionBegin();
    for (std::size_t i = 0; i < m_queues.Count(); ++i) {
        auto& queue = m_queues.Items(i);
        w.WriteListBegin();
        // An empty name or spool folder is left out; QueueRecord starts with empty strings, so the
        // absence reads back as the same value.
        if (!queue.Name().empty()) {
            properties.WriteName("Name");
            w.WriteString(queue.Name());
        }
        properties.WriteName("Enabled");
        w.WriteBoolean(queue.Enabled());
        if (!queue.SpoolDir().empty()) {
            properties.WriteName("SpoolDir");
            w.WriteString(queue.SpoolDir());
        }
        properties.WriteName("Ebcdic");
        w.WriteBoolean(queue.Ebcdic());
        properties.WriteName("PrintDocument");
        w.WriteBoolean(queue.PrintDocument());
        properties.WriteName("PrintBanner");
        w.WriteBoolean(queue.PrintBanner());
        properties.WriteName("DeleteFileAfterPrint");
        // Written by name here but as a number in the second record, which is why Parse has two
        // converters for it.
        w.WriteIdent(kDeleteNames[queue.DeleteFileAfterPrint()]);
        properties.WriteName("ORVPrinter");
        std::vector<std::uint8_t> record;
        queue.Printer().SaveToStream(record);
        w.WriteBinary(record);
        w.WriteListEnd();
    }
    // Closes the collection, not an item; Parse's item loop must end here before the positional
    // records begin.
    w.WriteListEnd();
    for (std::size_t i = 0; i < m_queues.Count(); ++i) {
        auto& queue = m_queues.Items(i);
        w.WriteInteger(kQueueRecordVersion);
        w.WriteString(queue.Name());
        w.WriteBoolean(queue.Enabled());
        w.WriteString(queue.SpoolDir());
        w.WriteBoolean(queue.PrintBanner());
        w.WriteBoolean(queue.PrintDocument());
        w.WriteInteger(queue.DeleteFileAfterPrint());
        w.WriteBoolean(queue.Ebcdic());
    }
    return w.Take();
}

void TOrvLPD::SaveToFile(const std::string& fileName) {
    const auto bytes = SaveToBytes();
    // The result is an error number, 0 for success, and becomes the code of the exception.
    const int error = WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (error != 0) throw std::system_error(error, std::generic_category(), "Cannot create file \"" + fileName + "\"");
}

void TOrvLPD::LoadFromFile(const std::string& fileName) {
    struct stat info {};
    // When stat fails, as for a file that does not exist yet, the call returns quietly and the
    // current settings stay.
    if (::stat(fileName.c_str(), &info) != 0) return;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), "Cannot open file \"" + fileName + "\"");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoadFromBytes(bytes);
}

void TOrvLPD::LoadFromBytes(std::span<const std::uint8_t> bytes) {
    // An empty change goes first, so that if Change throws, it does so before the bytes are
    // parsed, a folder is made or the user is asked anything.
    Change([] {});
    Settings s = Parse(bytes);
    // Folders are checked (and made) before anything changes; a folder the prompt keeps
    // from being made leaves that setting as it was.
    const std::string debugDir = LpdDebugFolder(s.debugDir);
    const bool takeDebugDir = LpdEnsureFolder(debugDir, m_folderPrompt);
    const std::string spoolDir = LpdSpoolFolder(s.spoolDir);
    std::vector<bool> takeSpool;
    // One flag per queue, at the same index as in s.queues; the commit below reads them by that
    // index.
    for (const auto& queue : s.queues) takeSpool.push_back(LpdEnsureFolder(LpdSpoolFolder(queue.spoolDir), m_folderPrompt));
    Change([&] {
        m_port = s.port;
        m_enabled = s.enabled;
        m_dataExtension = s.dataExtension;
        m_controlExtension = s.controlExtension;
        m_spoolDir = spoolDir;
        m_ebcdic = s.ebcdic;
        m_printBanner = s.printBanner;
        m_printDocument = s.printDocument;
        m_deleteFileAfterPrint = s.deleteFileAfterPrint;
        m_debug = s.debug;
        if (takeDebugDir) m_debugDir = debugDir;
        // The stored queues replace the list rather than merge with it. Where takeSpool[i] is
        // false, the new queue keeps the spool folder it got when it was added.
        m_queues.Clear();
        for (std::size_t i = 0; i < s.queues.size(); ++i) {
            const auto& record = s.queues[i];
            auto& queue = m_queues.Add();
            queue.StoreName(record.name);
            queue.SetEnabled(record.enabled);
            if (takeSpool[i]) queue.SetSpoolDir(record.spoolDir);
            queue.SetEbcdic(record.ebcdic);
            queue.SetPrintDocument(record.printDocument);
            queue.SetPrintBanner(record.printBanner);
            queue.SetDeleteFileAfterPrint(record.deleteFileAfterPrint);
            if (record.printer) queue.Printer().LoadFromStream(*record.printer);
        }
    });
}

}  // namespace orv
