// libFuzzer target for the screen analysis: bytes become a field list whose positions and
// lengths may lie past the screen, which the template designer analyses whole and a table
// lays out over a rectangle of it. Neither reads outside its images; the proposal's document
// and file are well-formed.
//
// Layout: rows, cols, the table's left, top, right and bottom, then per field row, col, length
// (two bytes), attribute bits (1 editable, 2 underlined, 4 column separator) and a data length
// byte followed by that many data bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <pugixml.hpp>

#include "engine/base/OrvExceptions.h"
#include "engine/fields/HostFields.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"

namespace {

using namespace orv;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
};

std::shared_ptr<THostFields> Screen(Reader& in, int rows, int cols) {
    auto list = THostFields::Create();
    list->SetCursorAndSize(1, cols, rows);
    for (int count = 0; in.More() && count < 64; ++count) {
        const int row = static_cast<std::int8_t>(in.Byte());
        const int col = static_cast<std::int8_t>(in.Byte()) * 2;
        const int length = static_cast<std::int16_t>(in.Byte() | in.Byte() << 8) % 400;
        const int bits = in.Byte();
        std::string text;
        for (int n = in.Byte(); n > 0 && in.More(); --n) text += static_cast<char>(in.Byte());
        auto field = CreateField<TOrvField>(cols, rows);
        field->SetRow(static_cast<std::int16_t>(row));
        field->SetCol(static_cast<std::int16_t>(col));
        field->SetLen(static_cast<std::int16_t>(length));
        field->PutData(text);
        field->StoreAttr({(bits & 1) ? TORVAttrTypes::attUnProtected : TORVAttrTypes::attProtected,
                          TORVAttrTypes::attDisplay});
        field->SetEab(static_cast<std::uint8_t>(((bits & 2) ? 0x04 : 0) | ((bits & 4) ? 0x02 : 0)));
        list->Add(field);
    }
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const int rows = 1 + in.Byte() % 27;
    const int cols = 1 + in.Byte() % 132;
    const CellSelection table{in.Byte() % 140, in.Byte() % 30, in.Byte() % 140, in.Byte() % 30};
    const auto fields = Screen(in, rows, cols);

    TOrvXmlTemplateDesigner designer;
    designer.LoadFields(fields.get());
    for (const std::string& line : designer.ScreenText()) {
        if (line.size() > static_cast<std::size_t>(cols)) std::abort();
    }
    designer.AnalyseScreen();
    TOrvXmlTemplate& proposal = designer.XmlTemplate();
    for (const TOrvXmlField* field : proposal.Fields()) {
        if (field->Top() < 1 || field->Bottom() > rows) std::abort();
    }
    TOrvXmlTable& laid = proposal.Areas().AddTable(table);
    for (int i = 0; i < laid.GetColumnCount(); ++i) {
        if (laid.GetColumn(i).GetLeft() < laid.Left() || laid.GetColumn(i).GetLeft() > laid.Right()) std::abort();
    }
    std::string xml;
    try {
        xml = proposal.GetXml();
    } catch (const EOrvException&) {
        return 0;  // a table row the screen lacks
    }
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_latin1)) std::abort();
    return 0;
}
