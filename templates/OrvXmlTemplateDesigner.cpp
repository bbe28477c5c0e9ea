#include "templates/OrvXmlTemplateDesigner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "engine/base/FlagScope.h"
#include "engine/fields/HostFields.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvComApi.h"
#include "templates/OrvXmlCustomArea.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/TemplateText.h"

namespace orv {

namespace {

constexpr char kGap = '\xFF';

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool AllBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlank); }

bool IsGapOrBlank(char c) { return c == kGap || IsBlank(c); }

// Closes the designer's update bracket on every way out.
class DesignerUpdate final {
public:
    explicit DesignerUpdate(TOrvXmlTemplateDesigner& designer) : m_designer(designer) { designer.BeginUpdate(); }
    ~DesignerUpdate() { m_designer.EndUpdate(); }
    DesignerUpdate(const DesignerUpdate&) = delete;
    DesignerUpdate& operator=(const DesignerUpdate&) = delete;

private:
    TOrvXmlTemplateDesigner& m_designer;
};

// Moves a field to a column and gives it a length without the edge setters' clamps undoing
// the move (a left beyond the current right would be pulled back).
void Place(TOrvXmlField& field, int column, int length) {
    if (column > field.Right()) field.SetRight(column);
    field.SetCol(column);
    field.SetLen(length);
}

// Pieces of a row: blanks at the start and end, dash and asterisk runs with the blanks around
// them, three or more blanks before a word or an asterisk, and the gaps between host fields.
constexpr const char* kSeparator =
    "(^ *|-{2,}| -{2,} *| *-{2,} +|\\*{2,} *| {2,}(-+|\\*+) +| *$)| {3,}(\\b|\\*)|\\xFF+";

}  // namespace

std::string ProposalBaseName(std::string_view title) {
    if (title.empty()) return "Screen";
    std::string name(title);
    for (char& c : name) {
        if (std::strchr("\"/:<>\\|", c) && c != '\0') c = '-';
    }
    return name;
}

TOrvXmlFieldPattern::TOrvXmlFieldPattern(std::string name, std::string expression, std::uint32_t flags, CellBox area)
    : Name(std::move(name)),
      Expression(std::move(expression)),
      Flags(flags),
      Area(area),
      m_regex(Expression, RegexDialect::Rule) {
    if (!m_regex.Valid()) LogText(1, "field pattern \"" + Name + "\" does not compile: " + m_regex.Error());
}

bool TOrvXmlFieldPattern::Match(std::string_view text, RegexMatch& match) const {
    if (m_regex.Search(text, 0, match)) return true;
    if (match.LimitReached()) {
        LogText(1, "field pattern \"" + Name + "\" gave up on a text of " + std::to_string(text.size()) +
                       " characters; taken as no match");
    }
    return false;
}

TOrvXmlTemplateDesigner::TOrvXmlTemplateDesigner(Component* owner)
    : Component(owner),
      m_fields(THostFields::Create()),
      m_template(TOrvXmlTemplate::Create(this)),
      m_separator(kSeparator, RegexDialect::Rule),
      m_orvCom(*this, *this, Subscriptions(), {0, 50, false}) {
    using namespace TemplateFlag;
    AddPattern("Yes/No", "^(Y|y|N|n)$", YesNo | Var);
    // "." unescaped: dates and times are numbers too, as the list has always matched them.
    AddPattern("Number", "^(\\d*(,|.)?\\d+)+$", Number | Var);
    AddPattern("Date", "^(\\d{1,2}\\/){1,2}\\d{2}$", Date | Var);
    AddPattern("Time", "^(\\d{1,2}\\:){1,2}\\d{2}$", Time | Var);
    AddPattern("Help ()", "^\\(.+\\)$", Help | Value);
    AddPattern("Label 1 -", "^.{1,2} - +", Label);
    AddPattern("Label 1.", "^.{1,2}\\.$", Label);
    AddPattern("Label:", "(:)( *$| {2,})", Label);
    AddPattern("Label . .", ".+( \\.)+( |$)", Label);
    AddPattern("Label . .", "^.{1,2}(\\. )\\b", Label);
    AddPattern("Label:>", "(:|>) +\\b", Label);
    AddPattern("Label?", "^.+(\\?)( *$| {2,})", Label);
    AddPattern("Type...", "^Type .+", Label);
    AddPattern("Press...", "^Press .+", Label);
    AddPattern("Label 01=", "^\\d{1,2}=\\w+", Help | Value);
    AddPattern("Label F*=", "^F\\d{1,2}=\\b", Label);
    AddPattern("Value AS/400", "AS/400", Value);
    AddPattern("Number in phrase", "\\b\\d+\\b", Value);
    AddPattern("Number in word", "\\d+", Value);
    AddPattern("EMail",
               "^(([A-Za-z0-9]+_+)|([A-Za-z0-9]+\\-+)|([A-Za-z0-9]+\\.+)|([A-Za-z0-9]+\\++))*[A-Za-z0-9]+@((\\w+\\-+)|"
               "(\\w+\\.))*\\w{1,63}\\.[a-zA-Z]{2,6}$",
               EMail | Var);
    // "-" escaped in the classes: PCRE2 refuses "\w-_" as a range.
    AddPattern("Web",
               "^(http|ftp|ftps|https):\\/\\/[\\w\\-_]+(\\.[\\w\\-_]+)+([\\w\\-\\.,@?^=%&:/~\\+#]*[\\w\\-\\@?^=%&/~\\+#])?$",
               Web | Var);
}

TOrvXmlTemplateDesigner::~TOrvXmlTemplateDesigner() {
    SetOrvEmulator(nullptr);
    OnAreaSelected = nullptr;
    // The template's areas call back into the designer as they go.
    m_template->Clear();
}

void TOrvXmlTemplateDesigner::EndUpdate() {
    if (m_updates > 0 && --m_updates == 0) Invalidate();
}

void TOrvXmlTemplateDesigner::Invalidate() {
    if (m_updates != 0) return;
    if (!m_orvEmulator) {
        if (OnRepaint) OnRepaint();
        return;
    }
    const FlagScope redrawing(m_redrawing);
    m_orvEmulator->UpdateScreen();
}

void TOrvXmlTemplateDesigner::AddPattern(std::string name, std::string expression, std::uint32_t flags) {
    AddPattern(std::move(name), std::move(expression), flags, CellBox{});
}

void TOrvXmlTemplateDesigner::AddPattern(std::string name, std::string expression, std::uint32_t flags,
                                         const CellBox& area) {
    m_patterns.push_back(std::make_unique<TOrvXmlFieldPattern>(std::move(name), std::move(expression), flags, area));
}

const TOrvXmlFieldPattern& TOrvXmlTemplateDesigner::GetPattern(int index) const {
    if (index < 0 || index >= PatternCount()) throw std::out_of_range("pattern index out of range");
    return *m_patterns[static_cast<std::size_t>(index)];
}

void TOrvXmlTemplateDesigner::LoadFields(const THostFields* fields) {
    m_fields->Clear();
    m_template->Clear();
    m_selected = nullptr;
    m_screenText.clear();
    if (!fields) return;
    m_fields->CopyFrom(fields);
    const int rows = m_fields->Rows();
    const int cols = m_fields->Cols();
    m_footer = {1, rows + m_footer.top - m_screen.bottom, cols, rows};
    m_titles = {1, 1, cols, m_titles.bottom};
    m_screen = {1, 1, cols, rows};
    RenderScreenText();
}

void TOrvXmlTemplateDesigner::RenderScreenText() {
    m_screenText.clear();
    const int rows = m_fields->Rows();
    const int cols = m_fields->Cols();
    m_fields->WithFields([&](std::span<const FieldPtr> list) {
        for (const auto& field : list) {
            const int row = field->Row();
            const int col = field->Col();
            if (row < 1 || row > rows || col < 1 || col > cols) continue;
            if (m_screenText.size() < static_cast<std::size_t>(row)) m_screenText.resize(static_cast<std::size_t>(row));
            const auto length = static_cast<std::size_t>(std::max<int>(field->Len(), 0));
            const std::string data = field->GetData();
            std::string piece;
            if (field->GetEditable() || field->GetUnderline() || field->GetColumnSeparator()) {
                const std::string_view trimmed = TrimControl(data);
                if (!trimmed.empty()) {
                    piece.assign(static_cast<std::size_t>(trimmed.data() - data.data()), 'X');
                    piece += trimmed;
                }
                if (piece.size() < length) piece.resize(length, 'X');
            } else {
                piece = data;
                if (piece.size() < length) piece.resize(length, ' ');
            }
            piece.resize(length);
            std::string& line = m_screenText[static_cast<std::size_t>(row - 1)];
            if (line.size() < static_cast<std::size_t>(col - 1)) line.resize(static_cast<std::size_t>(col - 1), kGap);
            line += piece;
            if (line.size() > static_cast<std::size_t>(cols)) line.resize(static_cast<std::size_t>(cols));
        }
    });
}

std::string TOrvXmlTemplateDesigner::LineText(int row, int col, int length) const {
    if (row < 1 || static_cast<std::size_t>(row) > m_screenText.size() || col < 1 || length <= 0) return {};
    const std::string& line = m_screenText[static_cast<std::size_t>(row - 1)];
    if (static_cast<std::size_t>(col - 1) >= line.size()) return {};
    return line.substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(length));
}

void TOrvXmlTemplateDesigner::AnalyseScreen() { Analyse(m_screen); }

void TOrvXmlTemplateDesigner::Analyse(const CellBox& box) {
    DesignerUpdate bracket(*this);
    const int left = std::max(box.left, 1);
    const int top = std::max(box.top, 1);
    const int right = std::min(box.right, m_fields->Cols());
    const int bottom = std::min(box.bottom, m_fields->Rows());
    RegexMatch match;
    for (int row = top; row <= bottom && right >= left; ++row) {
        if (static_cast<std::size_t>(row) > m_screenText.size()) break;
        const std::string segment = LineText(row, left, right - left + 1);
        if (!m_separator.Search(segment, 0, match)) continue;
        std::size_t b = match.Offset(0) + match.Group(0).size();
        for (std::size_t start = match.Next(); start <= segment.size() && m_separator.Search(segment, start, match);
             start = match.Next()) {
            const std::size_t p = match.Offset(0);
            if (p > b) {
                const std::string_view piece = std::string_view(segment).substr(b, p - b);
                if (!std::all_of(piece.begin(), piece.end(), IsGapOrBlank)) {
                    TOrvXmlField& field = TOrvXmlField::CreateAt(*m_template, nullptr, static_cast<int>(p - b),
                                                                 left + static_cast<int>(b), row);
                    ClassifyField(field);
                }
            }
            b = p + match.Group(0).size();
        }
    }
    for (int i = 0; i < static_cast<int>(m_template->Fields().size()); ++i) AdjustToHostField(i);
    MergeValues();
    if (OnAfterAnalysis) OnAfterAnalysis(*this);
    MarkIdentification();
}

void TOrvXmlTemplateDesigner::ClassifyField(TOrvXmlField& field) {
    using namespace TemplateFlag;
    std::string text = LineText(field.GetRow(), field.GetCol(), field.GetLen());
    if (AllBlank(text)) return;
    if (static_cast<unsigned char>(text[0]) > 200) {
        text.erase(0, 1);
        field.SetCol(field.GetCol() + 1);
    }
    const auto split = [&](int keep) {
        const int length = field.GetLen();
        field.SetLen(keep);
        TOrvXmlField& rest = TOrvXmlField::CreateAt(*m_template, &field, length - keep, field.GetCol() + keep,
                                                    field.GetRow());
        ClassifyField(rest);
    };
    if (field.LabelTie()) {
        field.SetFlags(field.Flags() | Var);
    } else if (field.IsEditable()) {
        field.SetFlags(field.Flags() | Var);
        TieToLeftField(field);
    } else {
        RegexMatch match;
        for (const auto& pattern : m_patterns) {
            if (!pattern->Match(text, match)) continue;
            field.SetFlags(field.Flags() | pattern->Flags);
            const int end = static_cast<int>(match.Offset(0) + match.Group(0).size());
            if (field.Has(Label) && end >= 1 && end < field.GetLen()) split(end);
            break;
        }
        if (const auto host = field.GetHostField()) {
            const int hostEnd = host->Col() + host->Len();
            const int keep = hostEnd - field.GetCol();
            if (field.GetCol() + field.GetLen() > hostEnd && keep >= 1 && keep < field.GetLen() &&
                !AllBlank(std::string_view(text).substr(std::min<std::size_t>(static_cast<std::size_t>(keep), text.size()),
                                                        static_cast<std::size_t>(field.GetLen() - keep)))) {
                text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(keep)));
                split(keep);
            }
        }
        if (!field.Has(Label)) {
            if (field.Flags() == 0 || field.Flags() == Value) {
                TieToLabelOnLeft(field);
                if (field.LabelTie()) {
                    field.SetFlags((field.Flags() | Var) & ~Value);
                } else if (field.GetRow() > m_titles.bottom) {
                } else if (CountWords(text) <= 1 && IsUpperCaseText(text)) {
                } else {
                    const int titles = CountTitles();
                    bool title = field.GetRow() == 1 || titles == 0;
                    if (!title && titles == 1 && field.GetRow() > 1) {
                        const TOrvXmlField* above =
                            m_template->FieldAt(field.GetCol() - 1 + field.GetLen() / 2, field.GetRow() - 2);
                        title = above && above->Has(Title);
                    }
                    if (title) field.SetFlags(field.Flags() | Title | Value);
                }
            } else if (field.Has(Var)) {
                TieToLeftField(field);
            }
        }
    }
    // Final trim: gaps count as blanks.
    std::string kept = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(field.GetLen())));
    std::replace(kept.begin(), kept.end(), kGap, ' ');
    std::size_t leading = 0;
    while (leading < kept.size() && IsBlank(kept[leading])) ++leading;
    const int length = static_cast<int>(TrimControl(kept).size());
    Place(field, field.GetCol() + static_cast<int>(leading), length);
}

std::string TOrvXmlTemplateDesigner::SaveProposal(const std::string& folder) {
    m_template->MakeTitle();
    const std::string base = ProposalBaseName(m_template->Title());
    const std::filesystem::path dir(folder.empty() ? std::string(".") : folder);
    for (int n = 1;; ++n) {
        const std::string name = base + (n > 1 ? "(" + std::to_string(n) + ")" : std::string()) + ".xtp";
        const std::string path = (dir / name).string();
        // The name is taken by making the file: a file made meanwhile by another is never replaced.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw ETemplateError(path + ": cannot be made (" + std::strerror(errno) + ")");
        }
        ::close(fd);
        try {
            m_template->SaveToFile(path);
        } catch (...) {
            ::unlink(path.c_str());
            throw;
        }
        return name;
    }
}

int TOrvXmlTemplateDesigner::IndexOf(const TOrvXmlField& field) const {
    const auto& fields = m_template->Fields();
    const auto found = std::find(fields.begin(), fields.end(), &field);
    return found == fields.end() ? -1 : static_cast<int>(found - fields.begin());
}

void TOrvXmlTemplateDesigner::TieToLeftField(TOrvXmlField& field) {
    const int index = IndexOf(field);
    if (index <= 0) return;
    TOrvXmlField& previous = *m_template->Fields()[static_cast<std::size_t>(index) - 1];
    if (previous.GetRow() == field.GetRow() && !previous.IsEditable() && !previous.Has(TemplateFlag::Var) &&
        !previous.GetText().empty()) {
        field.SetLabelTie(&previous);
        previous.SetFlags(TemplateFlag::Label);
    } else if (previous.Has(TemplateFlag::Var)) {
        field.SetLabelTie(previous.LabelTie());
    }
}

void TOrvXmlTemplateDesigner::TieToLabelOnLeft(TOrvXmlField& field) {
    const int index = IndexOf(field);
    if (index > 0) {
        TOrvXmlField& previous = *m_template->Fields()[static_cast<std::size_t>(index) - 1];
        if (previous.Has(TemplateFlag::Label) && previous.GetRow() == field.GetRow()) field.SetLabelTie(&previous);
    }
    if (!field.LabelTie()) field.SetFlags((field.Flags() & ~TemplateFlag::Var) | TemplateFlag::Value);
}

int TOrvXmlTemplateDesigner::CountTitles() const {
    int count = 0;
    for (const TOrvXmlField* field : m_template->Fields()) {
        if (field->GetRow() > m_titles.bottom) break;
        if (field->Has(TemplateFlag::Title)) ++count;
    }
    return count;
}

void TOrvXmlTemplateDesigner::AdjustToHostField(int index) {
    const auto& fields = m_template->Fields();
    if (index < 0 || index >= static_cast<int>(fields.size())) return;
    TOrvXmlField& field = *fields[static_cast<std::size_t>(index)];
    const auto host = field.GetHostField();
    if (!host) return;
    const TOrvXmlField* next = static_cast<std::size_t>(index) + 1 < fields.size() ? fields[index + 1] : nullptr;
    if (next && next->GetRow() != field.GetRow()) next = nullptr;
    const TOrvXmlField* previous = index > 0 ? fields[index - 1] : nullptr;
    if (previous && previous->GetRow() != field.GetRow()) previous = nullptr;
    const int cols = m_fields->Cols();
    const int hostCol = host->Col();
    const int hostEnd = host->Col() + host->Len();
    const int fieldEnd = field.GetCol() + field.GetLen();
    if (field.Has(TemplateFlag::Var) && field.LabelTie()) {
        const TOrvXmlField& label = *field.LabelTie();
        const int s = label.GetCol() + label.GetLen();
        // Only a label on the field's own row can reach into its host field; an input on a
        // later row that took an earlier row's label stays in its host field.
        if (label.GetRow() == field.GetRow() && s > hostCol) {
            Place(field, s, next ? next->GetCol() - s - 1 : cols - s + 1);
        } else if (fieldEnd > hostEnd) {
            Place(field, hostCol, fieldEnd - hostCol);
        } else {
            Place(field, hostCol, next && next->GetCol() <= hostEnd ? next->GetCol() - hostCol - 1 : host->Len());
        }
    } else if (field.Flags() == TemplateFlag::Value) {
        int s = hostCol;
        if (previous && previous->GetCol() + previous->GetLen() >= hostCol) s = previous->GetCol() + previous->GetLen();
        int length = 0;
        if (fieldEnd > hostEnd) {
            length = fieldEnd - s;
        } else {
            length = next && hostEnd >= next->GetCol() ? next->GetCol() - 1 - s : hostEnd - s;
        }
        Place(field, s, length);
    }
}

void TOrvXmlTemplateDesigner::MergeValues() {
    const int cols = m_fields->Cols();
    TOrvXmlField* previous = nullptr;
    const auto& fields = m_template->Fields();
    for (std::size_t i = 0; i < fields.size();) {
        TOrvXmlField& field = *fields[i];
        if (field.GetLen() == 0) {
            ++i;
            continue;
        }
        bool merge = false;
        if (previous && previous->Has(TemplateFlag::Value) && field.Has(TemplateFlag::Value) &&
            previous->GetLen() > 0 && !previous->IsEditable() && !field.IsEditable() &&
            field.Bottom() > m_titles.bottom && field.Bottom() < m_footer.top) {
            const int shift = previous->GetCol() - field.GetCol();
            if (field.Bottom() == previous->Bottom()) {
                merge = field.GetCol() <= previous->GetCol() + previous->GetLen() + 3;
            } else if (field.Bottom() == previous->Bottom() + 1) {
                merge = (shift >= -2 && shift <= 0) || (shift >= 0 && shift <= 4 && previous->Right() + 4 >= cols);
            }
        }
        if (merge) {
            m_template->MergeFields(*previous, field);
        } else {
            previous = &field;
            ++i;
        }
    }
}

void TOrvXmlTemplateDesigner::MarkIdentification() {
    bool marked = false;
    for (TOrvXmlField* field : m_template->Fields()) {
        if (marked && field->GetRow() > 3) break;
        if (field->Has(TemplateFlag::Title) || field->Has(TemplateFlag::Label)) {
            field->SetFlags(field->Flags() | TemplateFlag::Identification);
            marked = true;
        }
    }
}

// ---------------------------------------------------------------- binding

std::span<const SessionSubscription<TOrvXmlTemplateDesigner>> TOrvXmlTemplateDesigner::Subscriptions() {
    static constexpr std::array<SessionSubscription<TOrvXmlTemplateDesigner>, 3> kEntries = {{
        {ceSendAid, &TOrvXmlTemplateDesigner::DoSendAid},
        {ceScreenChanged, &TOrvXmlTemplateDesigner::DoScreenChanged},
        {ceSessionDisconnected, &TOrvXmlTemplateDesigner::DoDisconnected},
    }};
    return kEntries;
}

void TOrvXmlTemplateDesigner::Unhook(IDesignerScreen& screen) {
    screen.SetOnAfterPaint({});
    screen.SetOnFieldSelected({});
    screen.SetOnCursorMoved({});
    screen.SetOnGone({});
}

void TOrvXmlTemplateDesigner::SetOrvEmulator(IDesignerScreen* screen) {
    if (screen == m_orvEmulator) return;
    if (m_orvEmulator) Unhook(*m_orvEmulator);
    m_orvEmulator = nullptr;
    if (screen && screen->IsEmulator()) SetOrvCom(screen->Session());
    if (screen) {
        screen->SetOnAfterPaint([this](std::vector<OverlayStep>& steps) { PaintOverlay(steps); });
        screen->SetOnGone([this] { m_orvEmulator = nullptr; });
        if (screen->IsEmulator()) {
            screen->SetOnCursorMoved([this] { CursorMoved(); });
            screen->SetOnFieldSelected([this](const TOrvField* field) { FieldClicked(field); });
        }
    }
    m_orvEmulator = screen;
}

void TOrvXmlTemplateDesigner::SetOrvCom(TOrvComApi* session) { m_orvCom.Set(session); }

void TOrvXmlTemplateDesigner::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    if (operation == Operation::Remove) m_orvCom.Forget(component);
}

void TOrvXmlTemplateDesigner::SetActive(bool on) {
    if (on == Active) return;
    Active = on;
    if (on) {
        RefreshFromSession();
    } else {
        m_template->Clear();
    }
    Invalidate();
}

void TOrvXmlTemplateDesigner::SetDrawOptions(TDrawOptions options) {
    m_drawOptions = options;
    Invalidate();
}

void TOrvXmlTemplateDesigner::RefreshFromSession() {
    if (!Active || !m_orvCom) return;
    try {
        DesignerUpdate bracket(*this);
        const std::shared_ptr<THostFields> fields = m_orvCom->GetHostFields();
        LoadFields(fields.get());
        m_template->Clear();
    } catch (...) {
        // A screen change must not fail the session's dispatch; what was loaded stays.
    }
}

void TOrvXmlTemplateDesigner::SetTemplatesDir(const std::string& folder) {
    m_templatesDir = folder;
    m_template->SetFolder(folder);
}

bool TOrvXmlTemplateDesigner::SelectTemplate() {
    DesignerUpdate bracket(*this);
    m_template->RecreateRuleSet();
    return m_template->SelectTemplateOrRaise();
}

void TOrvXmlTemplateDesigner::LoadTemplate(const std::string& file) { m_template->LoadFromFile(file); }

void TOrvXmlTemplateDesigner::SaveTemplate(const std::string& file) { m_template->SaveToFile(file); }

// ---------------------------------------------------------------- selecting

void TOrvXmlTemplateDesigner::SelectArea(TOrvXmlArea* area) {
    m_selected = area;
    if (OnAreaSelected) OnAreaSelected(area, nullptr);
}

void TOrvXmlTemplateDesigner::AreaGone(const TOrvXmlArea& area) {
    // The inspector must not keep showing a freed area.
    if (&area == m_selected) SelectArea(nullptr);
}

void TOrvXmlTemplateDesigner::CursorMoved() {
    if (!Active || !OnAreaSelected || !m_orvEmulator || !m_orvEmulator->IsEmulator() || m_orvEmulator->HasSelection()) return;
    const int cols = m_orvEmulator->Cols();
    if (cols <= 0) return;
    const int offset = m_orvEmulator->CursorOffset();
    const int x = offset % cols;
    const int y = offset / cols;
    TOrvXmlArea* area = m_template->FieldAt(x, y);
    if (!area) area = m_template->Areas().AreaAt(x, y);
    if (area != m_selected) SelectArea(area);
}

void TOrvXmlTemplateDesigner::FieldClicked(const TOrvField* field) {
    if (m_redrawing) return;
    m_selected = nullptr;
    if (!field) {
        CursorMoved();
    } else if (OnAreaSelected) {
        OnAreaSelected(nullptr, field);
    }
}

// ---------------------------------------------------------------- overlay

namespace {

OverlayColor KindColor(const TOrvXmlField& field) {
    if (field.Has(TemplateFlag::Label)) return OverlayColor::Lime;
    if (field.Has(TemplateFlag::Value)) return OverlayColor::White;
    if (field.Has(TemplateFlag::Var)) return OverlayColor::Red;
    return OverlayColor::Aqua;
}

void AddFrame(std::vector<OverlayStep>& steps, OverlayColor color, const PixelRect& box) {
    steps.push_back({OverlayShape::Frame, color, {{box.left, box.top}, {box.right - 1, box.bottom - 1}}});
}

}  // namespace

void TOrvXmlTemplateDesigner::PaintOverlay(std::vector<OverlayStep>& steps) const {
    using enum TDrawOption;
    if (m_drawOptions.Contains(doNone) || !Active || !m_orvEmulator) return;
    TOrvXmlAreas& areas = m_template->Areas();
    for (int i = 0; i < areas.GetCount(); ++i) {
        const TOrvXmlArea& area = areas.GetItem(i);
        const bool selected = m_drawOptions.Contains(doSelected) && &area == m_selected;
        const AreaKind kind = area.Kind();
        const bool shown = selected || (kind == AreaKind::Custom && m_drawOptions.Contains(doCustomAreas)) ||
                           (kind == AreaKind::Table && m_drawOptions.Contains(doTables)) ||
                           (kind == AreaKind::Field && (m_drawOptions.Contains(doFields) || m_drawOptions.Contains(doId)));
        if (!shown) continue;
        const PixelRect first = m_orvEmulator->CellRect(area.Left() - 1, area.Top() - 1);
        const int cellWidth = first.right - first.left;
        const int cellHeight = first.bottom - first.top;
        const PixelRect box{first.left, first.top, first.right + (area.Right() - area.Left()) * cellWidth,
                            first.bottom + (area.Bottom() - area.Top()) * cellHeight};
        switch (kind) {
            case AreaKind::Field: DrawField(static_cast<const TOrvXmlField&>(area), box, steps); break;
            case AreaKind::Table: DrawTable(area, box, cellWidth, cellHeight, steps); break;
            case AreaKind::Custom: AddFrame(steps, OverlayColor::InfoBackground, box); break;
        }
    }
}

void TOrvXmlTemplateDesigner::DrawField(const TOrvXmlField& field, const PixelRect& box,
                                        std::vector<OverlayStep>& steps) const {
    using enum TDrawOption;
    OverlayColor color;
    if (m_drawOptions.Contains(doId) && field.Has(TemplateFlag::Identification)) {
        color = OverlayColor::White;
    } else if ((m_drawOptions.Contains(doSelected) && &field == m_selected) || m_drawOptions.Contains(doFields)) {
        color = KindColor(field);
    } else {
        return;
    }
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    steps.push_back({OverlayShape::Polyline, color, {{l + 5, b - 1}, {l, b - 1}, {l, t + 1}, {l + 5, t + 1}}});
    steps.push_back({OverlayShape::Polyline, color, {{r - 6, t + 1}, {r - 1, t + 1}, {r - 1, b - 1}, {r - 6, b - 1}}});
}

void TOrvXmlTemplateDesigner::DrawTable(const TOrvXmlArea& area, const PixelRect& box, int cellWidth, int cellHeight,
                                        std::vector<OverlayStep>& steps) const {
    const auto& table = static_cast<const TOrvXmlTable&>(area);
    AddFrame(steps, OverlayColor::Aqua, box);
    for (int i = 1; i < table.GetColumnCount(); ++i) {
        const int x = box.left + (table.GetColumn(i).GetLeft() - table.Left()) * cellWidth;
        steps.push_back({OverlayShape::Line, OverlayColor::Aqua, {{x, box.top}, {x, box.bottom - 1}}});
    }
    const int y = box.top + table.HeaderRows() * cellHeight;
    steps.push_back({OverlayShape::Line, OverlayColor::Aqua, {{box.left, y}, {box.right - 1, y}}});
}

// ---------------------------------------------------------------- context menu

std::vector<DesignerMenuItem> TOrvXmlTemplateDesigner::BuildContextMenu(const IDesignerScreen& screen,
                                                                        PixelPoint clientPoint) {
    std::vector<DesignerMenuItem> items;
    if (!Active) return items;
    if (screen.HasSelection()) {
        const CellSelection selection = screen.Selection();
        items.push_back({"Add XmlField", [this, selection] { AddFieldFromSelection(selection); }});
        if (selection.bottom > selection.top) {
            items.push_back({"Add XmlTable", [this, selection] { AddTableFromSelection(selection); }});
            items.push_back({"Add Custom XmlArea", [this, selection] { AddCustomAreaFromSelection(selection); }});
        }
        items.push_back({"-", {}});
        items.push_back({"Generate XmlFields", [this, selection] { GenerateFields(selection); }});
        if (m_template->HasFieldIn(selection)) {
            items.push_back({"Delete XmlFields", [this, selection] { DeleteFieldsInSelection(selection); }});
        }
        return items;
    }
    const ScreenCell cell = screen.PixelToCell(clientPoint.x, clientPoint.y);
    if (const TOrvXmlArea* area = m_template->Areas().AreaAt(cell.col, cell.row)) {
        items.push_back({area->Kind() == AreaKind::Table ? "Delete XmlTable" : "Delete Custom XmlArea",
                         [this, cell] { DeleteAreaAt(cell); }});
    } else if (m_template->FieldAt(cell.col, cell.row)) {
        items.push_back({"Delete XmlField", [this, cell] { DeleteFieldAt(cell); }});
    }
    return items;
}

void TOrvXmlTemplateDesigner::AddFieldFromSelection(const CellSelection& selection) {
    m_template->RemoveFieldsIn(selection);
    TOrvXmlField& field =
        TOrvXmlField::Create(*m_template, selection.right + 2, selection.bottom + 1, selection.left + 1, selection.top + 1);
    // Its kind before it is handed out, so the inspector shows it as it stays.
    field.SetFlags(TemplateFlag::Value);
    SelectArea(&field);
    Invalidate();
}

void TOrvXmlTemplateDesigner::AddTableFromSelection(const CellSelection& selection) {
    SelectArea(&m_template->Areas().AddTable(selection));
    Invalidate();
}

void TOrvXmlTemplateDesigner::AddCustomAreaFromSelection(const CellSelection& selection) {
    SelectArea(&m_template->Areas().AddCustomArea(selection));
    Invalidate();
}

void TOrvXmlTemplateDesigner::GenerateFields(const CellSelection& selection) {
    m_template->RemoveFieldsIn(selection);
    Analyse({selection.left + 1, selection.top + 1, selection.right + 1, selection.bottom + 1});
}

void TOrvXmlTemplateDesigner::DeleteFieldsInSelection(const CellSelection& selection) {
    m_template->RemoveFieldsIn(selection);
}

void TOrvXmlTemplateDesigner::DeleteAreaAt(ScreenCell cell) { m_template->Areas().RemoveAreaAt(cell.col, cell.row); }

void TOrvXmlTemplateDesigner::DeleteFieldAt(ScreenCell cell) {
    if (TOrvXmlField* field = m_template->FieldAt(cell.col, cell.row)) m_template->Areas().Remove(field);
    Invalidate();
}

}  // namespace orv
