// tracedump: prints a trace file (".hst") one line a record:
//
//   hh:nn:ss.zzz THREAD TYPE TEXT
//
// TYPE is the record type's name (Event, Screen, Input, Host, Aid ...; a type without a name
// as its number). For Screen and Input records the text is the field list's size, and the
// rows of the list that hold something follow, each as "    RR |row text|"; a list without
// a screen size (the input fields) shows one line a field, "    RR CC |data|". The file's
// hidden fields show as their trace wrote them (asterisks, unless masking was off).
// Exit status 1 when the file cannot be read or a record does not read, 2 for a usage error.
#include "automation/TraceRecord.h"
#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"
#include "examples/NamedFile.h"
#include "examples/ProgramOptions.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace orv;

const examples::ProgramOptions kOptions{
    .name = "tracedump",
    .operands = "FILE",
    .about = "Prints the trace file FILE (\".hst\") one line a record: time, thread, record type and text;\n"
             "a screen's or an input's field list follows its record, one line a row that holds something.",
    .options = {},
};

// Control bytes would move the terminal's cursor or start an escape sequence, and a line end
// would spread one record over several lines.
std::string Printable(std::string text) {
    for (char& c : text) c = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return text;
}

void PrintFields(const std::vector<std::uint8_t>& bytes) {
    std::stringstream stream(std::string(bytes.begin(), bytes.end()));
    const auto fields = THostFields::Create<TORVFields>();
    if (!fields->LoadFromStream(stream, FieldClassOf<THostBasicField>)) std::printf("    (the list is cut short)\n");
    if (fields->Rows() <= 0) {
        for (const FieldPtr& field : fields->Snapshot()) {
            std::printf("    %02d %02d |%s|\n", field->Row(), field->Col(), Printable(field->GetData()).c_str());
        }
        return;
    }
    for (int row = 1; row <= fields->Rows(); ++row) {
        const std::string text = Printable(fields->GetRowText(row));
        if (text.find_first_not_of(' ') == std::string::npos) continue;
        std::printf("    %02d |%s|\n", row, text.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto line = kOptions.Read(argc, argv);
    if (line.endStatus) return *line.endStatus;
    if (line.operands.size() != 1) return kOptions.Refuse("name one trace FILE");
    const std::string& name = line.operands.front();
    const auto text = orv::examples::ReadNamedFile("tracedump", name);
    if (!text) return 1;
    const std::vector<std::uint8_t> file(text->begin(), text->end());
    try {
        for (const auto bytes : SplitTraceFile(file)) {
            const TraceRecord record = ReadTraceRecord(bytes);
            const LocalTime t = FromTraceTimeStamp(record.head.stamp);
            std::printf("%02d:%02d:%02d.%03d %lld %s ", t.hour, t.minute, t.second, t.millisecond,
                        static_cast<long long>(record.head.threadId), TraceRecordTypeName(record.head.recordType).c_str());
            if (!record.IsBytes()) {
                std::printf("%s\n", Printable(record.text).c_str());
                continue;
            }
            std::printf("(%zu bytes)\n", record.bytes.size());
            if (record.head.recordType == trScreen || record.head.recordType == trInput) PrintFields(record.bytes);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tracedump: %s: %s\n", name.c_str(), e.what());
        return 1;
    }
    return 0;
}
