// The XML view offscreen: records and field lists as screen documents, the template's output
// with a designer, the text view, saving under names that never overwrite, printing, and the
// tree's band colours on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabBar>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "automation/TraceRecord.h"
#include "automation/TraceViewModel.h"
#include "engine/fields/HostFields.h"
#include "engine/tn3270/Orv3270E.h"
#include "tests/automation/hotspots/HotspotTestSupport.h"
#include "workbench/shell/qt/XMLTree.h"
#include "workbench/shell/qt/XmlFrame.h"
#include "workbench/shell/qt/XmlTreeModel.h"
#include "templates/IXmlTemplateDesigner.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTemplate.h"
#include "tests/support/AsUnprivileged.h"

namespace orv {
namespace xmlframetest {

namespace fs = std::filesystem;

class Scratch {
public:
    Scratch() : m_path(fs::temp_directory_path() / ("xmlframe-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count))) {
        fs::create_directories(m_path);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::owner_all, ignored);
        fs::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& Path() const { return m_path; }

private:
    static inline int s_count = 0;
    fs::path m_path;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool XmllintAccepts(const std::string& path) {
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// The sign-on screen of a small host: captions and two input fields.
std::shared_ptr<THostFields> SignOn(const std::string& user = "") {
    std::string entry = user;
    entry.resize(8, ' ');
    return test::MakeScreen({{1, 1, "SIGN ON"}, {3, 1, "User:"}, {3, 10, entry, true}, {4, 1, "Caf\xE9"}, {4, 10, "        ", true}});
}

TraceBytes Stream(THostFields& fields) {
    std::ostringstream out;
    fields.SaveToStream(out, false);
    const std::string bytes = out.str();
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

void Select(TXmlFrame& frame, std::int32_t type, TraceBytes data) {
    const TTraceData record{type, std::move(data)};
    frame.RecordSelected(OrvEvSender(static_cast<const TTraceData*>(&record)));
}

// A designer face with one template whose single field makes it fit any screen.
class FakeDesigner final : public IXmlTemplateDesigner {
public:
    explicit FakeDesigner(std::shared_ptr<THostFields> fields) : m_fields(std::move(fields)), m_template(this) {
        TOrvXmlField::CreateAt(m_template, nullptr, 7, 1, 1).SetFlags(TemplateFlag::Value);
    }
    std::shared_ptr<THostFields> GetFields() override { return m_fields; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Invalidate() override {}
    bool GetActive() const override { return active; }
    TOrvXmlTemplate* GetXmlTemplate() const override { return const_cast<TOrvXmlTemplate*>(&m_template); }
    bool active = true;

private:
    std::shared_ptr<THostFields> m_fields;
    TOrvXmlTemplate m_template;
};

struct Shown {
    QWidget viewer;  // stands for the trace viewer
    TXmlFrame frame;
    Shown() {
        frame.SetTraceViewer(&viewer);
        frame.resize(700, 500);
        frame.show();
        QApplication::processEvents();
    }
};

TEST(XmlFrame, AnInputRecordGivesAnInputDocumentWithItsAidAndATextRecordChangesNothing) {
    Shown view;
    auto input = SignOn("JOE");
    input->SetAidText("ENTER");
    Select(view.frame, trInput, Stream(*input));
    const std::string xml = view.frame.XMLTree()->Xml();
    EXPECT_NE(xml.find("INPUT"), std::string::npos) << xml;
    EXPECT_NE(xml.find("ENTER"), std::string::npos) << xml;
    EXPECT_NE(xml.find("JOE"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("SIGN ON"), std::string::npos) << "only the input fields: " << xml;
    Select(view.frame, 8, Stream(*SignOn()));
    EXPECT_EQ(view.frame.XMLTree()->Xml(), xml);
    Select(view.frame, trScreen, Stream(*SignOn()));
    const std::string output = view.frame.XMLTree()->Xml();
    EXPECT_NE(output.find("OUTPUT"), std::string::npos) << output;
    EXPECT_NE(output.find("SIGN ON"), std::string::npos) << output;
    EXPECT_NE(output.find("Caf\xE9"), std::string::npos) << "8-bit text kept";
}

TEST(XmlFrame, ARecordSelectedWhileHiddenIsShownOnBecomingVisible) {
    QWidget viewer;
    TXmlFrame frame;
    frame.SetTraceViewer(&viewer);
    Select(frame, trScreen, Stream(*SignOn()));
    EXPECT_EQ(frame.XMLTree()->Xml(), "");
    frame.show();
    QApplication::processEvents();
    EXPECT_NE(frame.XMLTree()->Xml().find("SIGN ON"), std::string::npos);
    // Without the trace viewer records are not shown.
    TXmlFrame alone;
    alone.show();
    Select(alone, trScreen, Stream(*SignOn()));
    EXPECT_EQ(alone.XMLTree()->Xml(), "");
}

TEST(XmlFrame, TheTerminalTypeIsTheSessionTypeWithoutTn) {
    Shown view;
    auto session = TOrvComApi::Make<TOrv3270E>();
    view.frame.SetSession(session.get());
    const struct {
        const char* type;
        const char* terminal;
    } kCases[] = {{"TN3270", "3270"}, {"TN5250", "5250"}, {"tn3270E", "3270E"}, {"VIRTUAL", "VIRTUAL"}};
    for (const auto& c : kCases) {
        session->SetSessionType(c.type);
        EXPECT_EQ(view.frame.TerminalType(), c.terminal);
        view.frame.ShowFields(SignOn().get());
        EXPECT_NE(view.frame.XMLTree()->Xml().find(std::string(">") + c.terminal + "<"), std::string::npos)
            << view.frame.XMLTree()->Xml();
    }
    view.frame.SetSession(nullptr);
    EXPECT_EQ(view.frame.TerminalType(), "");
}

TEST(XmlFrame, AnActiveDesignerWithAFittingTemplateShowsTheTemplatesOutput) {
    Shown view;
    auto screen = SignOn();
    FakeDesigner designer(screen);
    view.frame.SetDesigner(&designer);
    view.frame.ShowFields(screen.get());
    const std::string xml = view.frame.XMLTree()->Xml();
    EXPECT_EQ(xml.rfind("<Screen", 0), 0u) << xml;
    EXPECT_NE(xml.find("SIGN ON"), std::string::npos) << xml;
    Scratch folder;
    const std::string saved = view.frame.SaveToFile(folder.File("t.xml"));
    EXPECT_NE(ReadAll(saved).find("<Screen"), std::string::npos);
    designer.active = false;
    view.frame.ShowFields(nullptr);
    EXPECT_EQ(view.frame.XMLTree()->Xml().rfind("<ORVANE", 0), 0u) << view.frame.XMLTree()->Xml();
}

TEST(XmlFrame, TheTextViewShowsTheTreesDocument) {
    Shown view;
    view.frame.ShowFields(SignOn().get());
    view.frame.TabSetXml()->setCurrentIndex(1);
    EXPECT_TRUE(view.frame.edXML()->isVisible());
    EXPECT_FALSE(view.frame.XMLTree()->isVisible());
    EXPECT_EQ(view.frame.edXML()->toPlainText().toLatin1().toStdString(), view.frame.XMLTree()->Xml());
    EXPECT_TRUE(view.frame.edXML()->isReadOnly());
    // A render while the text view is in front refreshes it.
    view.frame.ShowFields(SignOn("ANN").get());
    EXPECT_TRUE(view.frame.edXML()->toPlainText().contains(QStringLiteral("ANN")));
    view.frame.TabSetXml()->setCurrentIndex(0);
    EXPECT_TRUE(view.frame.XMLTree()->isVisible());
}

TEST(XmlFrame, SavingOneNameTwiceNumbersTheSecondAndXmllintReadsBoth) {
    Shown view;
    view.frame.ShowFields(SignOn().get());
    Scratch folder;
    const struct {
        const char* name;
        const char* written;
    } kCases[] = {{"screen.xml", "screen.xml"}, {"screen.xml", "screen.xml(2)"}, {"screen.xml", "screen.xml(3)"},
                  {"a?b*.xml", "a?b*.xml"}};
    for (const auto& c : kCases) {
        EXPECT_EQ(view.frame.SaveToFile(folder.File(c.name)), folder.File(c.written));
        const std::string bytes = ReadAll(folder.File(c.written));
        EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
        EXPECT_NE(bytes.find("Caf\xE9"), std::string::npos);
        EXPECT_TRUE(XmllintAccepts(folder.File(c.written))) << c.written;
    }
}

TEST(XmlFrame, AFolderThatIsNoneGivesTheSystemsErrorAndLeavesNothing) {
    Shown view;
    view.frame.ShowFields(SignOn().get());
    Scratch folder;
    std::ofstream(folder.File("blocker")) << "x";
    const struct {
        const char* name;
        const char* reason;
    } kCases[] = {{"missing/screen.xml", "No such file or directory"}, {"blocker/screen.xml", "Not a directory"}};
    for (const auto& c : kCases) {
        try {
            view.frame.SaveToFile(folder.File(c.name));
            ADD_FAILURE() << c.name;
        } catch (const std::system_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(XmlFrame, AFolderThatCannotBeWrittenGivesTheSystemsErrorAndLeavesNothing) {
    Shown view;
    view.frame.ShowFields(SignOn().get());
    Scratch folder;
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    try {
        test::AsUnprivileged user;
        view.frame.SaveToFile(folder.File("screen.xml"));
        ADD_FAILURE() << "saved into a read-only folder";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
    }
    fs::permissions(folder.Path(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(XmlFrame, PrintingLaysTheTextOnPages) {
    Shown view;
    auto screen = SignOn();
    view.frame.ShowFields(screen.get());
    view.frame.TabSetXml()->setCurrentIndex(1);
    Scratch folder;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder.File("out.pdf")));
    view.frame.PrintTo(printer);
    const std::string pdf = ReadAll(folder.File("out.pdf"));
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_GT(pdf.size(), 1000u);
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_NEAR(margins.left(), 25, 0.5);
    EXPECT_NEAR(margins.right(), 15, 0.5);
}

TEST(XmlFrame, TheTreeIsPaintedInTheBandsOfItsKinds) {
    Shown view;
    view.frame.ShowFields(SignOn().get());
    TXMLTree& tree = *view.frame.XMLTree();
    tree.expandAll();
    // The band left of a leaf row is its parent's colour, the cell the leaf's own.
    const XmlTreeDocument::Node* leaf = nullptr;
    for (const XmlTreeDocument::Node* node = &tree.Document().Root(); node && !node->children.empty();) {
        node = node->children.back().get();
        if (node->kind == xkAttribute) leaf = node;
    }
    ASSERT_NE(leaf, nullptr);
    tree.scrollTo(tree.IndexOf(leaf));
    QApplication::processEvents();
    const QImage picture = tree.viewport()->grab().toImage();
    // Each kind's colour is somewhere in the picture: the rows of attributes, leaves and the
    // document element, and the bands of the indentation.
    const auto found = [&](QRgb wanted) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) return true;
        return false;
    };
    for (const QRgb color : {qRgb(0xEE, 0xEE, 0xFF), qRgb(0xEE, 0xFF, 0xEE)}) EXPECT_TRUE(found(color)) << std::hex << color;
    const QRect row = tree.visualRect(tree.IndexOf(leaf));
    const QRgb band = picture.pixel(tree.indentation() * (leaf->Level() - 1) + 2, row.center().y());
    EXPECT_EQ(QColor(band), tree.Model()->BackColor(*leaf->parent));
    EXPECT_EQ(QColor(picture.pixel(row.right() - 3, row.center().y())), tree.Model()->BackColor(*leaf));
}

TEST(XmlFrame, EditingAValueInTheTreeReachesTheDocument) {
    Shown view;
    view.frame.ShowFields(SignOn().get());
    TXMLTree& tree = *view.frame.XMLTree();
    XmlTreeDocument::Node* root = tree.Document().FindPath("ORVANE");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(tree.Model()->setData(tree.IndexOf(root, 0), QStringLiteral("X"))) << "elements keep their names";
    EXPECT_FALSE(tree.Model()->flags(tree.IndexOf(root, 0)) & Qt::ItemIsEditable);
    const XmlTreeDocument::Node* attribute = nullptr;
    std::vector<const XmlTreeDocument::Node*> pending{root};
    while (!pending.empty() && !attribute) {
        const XmlTreeDocument::Node* node = pending.back();
        pending.pop_back();
        if (node->IsAttribute()) attribute = node;
        for (const auto& child : node->children) pending.push_back(child.get());
    }
    ASSERT_NE(attribute, nullptr);
    const std::string path = attribute->path;
    EXPECT_TRUE(tree.Model()->setData(tree.IndexOf(attribute, 1), QStringLiteral("edited")));
    EXPECT_NE(tree.Xml().find("\"edited\""), std::string::npos) << tree.Xml();
    EXPECT_TRUE(tree.isExpanded(tree.IndexOf(tree.Document().FindPath("ORVANE"))));
}

TEST(XmlFrame, AReloadKeepsCollapsedNodesAndTheFocusedRow) {
    Shown view;
    view.frame.ShowFields(SignOn().get());
    TXMLTree& tree = *view.frame.XMLTree();
    tree.expandAll();
    XmlTreeDocument::Node* first = tree.Document().Root().children.front()->children.front().get();
    const std::string collapsedPath = first->path;
    tree.collapse(tree.IndexOf(first));
    XmlTreeDocument::Node* focus = tree.Document().Root().children.front()->children.back().get();
    const std::string focusedPath = focus->path;
    tree.setCurrentIndex(tree.IndexOf(focus));
    view.frame.ShowFields(SignOn("OTHER").get());
    EXPECT_FALSE(tree.isExpanded(tree.IndexOf(tree.Document().FindPath(collapsedPath))));
    const XmlTreeDocument::Node* current = tree.NodeAt(tree.currentIndex());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->path, focusedPath);
}

}  // namespace xmlframetest
}  // namespace orv
