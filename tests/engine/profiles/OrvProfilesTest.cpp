/*
 * Pins down how TOrvProfiles keeps named profiles in XML files and, once the streaming type is
 * switched, as streams in compound files. A test points a store at a file in its temporary folder
 * with SetFileName, then compares what the store returns or what lies on disk. In the XML form,
 * changes go into a document in memory that stores on the same file share, and Save writes it out.
 * In the compound form, changes reach the file without a Save. Further tests cover several
 * locations in one store, read-only and damaged files, and the resolving of file names.
 */
#include "engine/profiles/OrvProfiles.h"

#include "engine/base/OrvExceptions.h"
#include "platform/ModuleInfo.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

using Items = std::vector<std::string>;

// Builds the element in the compact form that ReadProfile returns, so a test can compare a result
// with the same call. An empty id leaves the Id attribute out altogether, and the store then has
// to identify the profile by name and type.
std::string Connection(std::string_view name, std::string_view id, std::string_view host = "h") {
    std::string xml = "<Connection Name=\"" + std::string(name) + "\"";
    if (!id.empty()) xml += " Id=\"" + std::string(id) + "\"";
    return xml + " Type=\"3270\"><Host Address=\"" + std::string(host) + "\"/></Connection>";
}

// Wraps the sections in the declaration and the ORVANE root. An empty argument gives a well-formed
// file whose root has no children.
std::string File(std::string_view sections) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE>" + std::string(sections) + "</ORVANE>\r\n";
}

class OrvProfilesTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return m_folder.Path(name); }

    TestFolder m_folder{"orv-profiles"};
    // Initialised from m_folder, so it has to stay declared below it.
    const fs::path& m_dir = m_folder.Path();
};

TEST_F(OrvProfilesTest, NewFileIsWrittenWithDeclarationRootSectionAndElement) {
    const std::string path = Path("Connections.xml");
    TOrvProfiles store;
    store.SetFileName(path);
    // A file that does not exist reads as an empty list and raises nothing.
    EXPECT_EQ(store.GetItems("Connections"), Items{});
    store.WriteProfile("Connections", Connection("Host A", "id-1"));
    // WriteProfile has changed only the document in memory, so the file must not exist before
    // Save.
    EXPECT_FALSE(fs::exists(path));
    store.Save();
    // Save lays the document out afresh, with two spaces per level, CRLF line ends and a space
    // before "/>", although the profile was handed over as compact text.
    EXPECT_EQ(ReadFileBytes(path),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
              "<ORVANE>\r\n"
              "  <Connections>\r\n"
              "    <Connection Name=\"Host A\" Id=\"id-1\" Type=\"3270\">\r\n"
              "      <Host Address=\"h\" />\r\n"
              "    </Connection>\r\n"
              "  </Connections>\r\n"
              "</ORVANE>\r\n");
}

TEST_F(OrvProfilesTest, ProfilesAreFoundByIdElseByNameAndType) {
    const std::string path = Path("p.xml");
    WriteFileBytes(path, File("<Connections MRUName=\"B\">" + Connection("A", "id-a", "ha") + Connection("B", "", "hb") +
                         "<Connection Name=\"B\" Type=\"5250\"/></Connections>"));
    TOrvProfiles store;
    store.SetFileName(path);
    // A given Id decides alone and without regard to letter case: "ID-A" finds id-a even though no
    // profile is named "ignored".
    EXPECT_EQ(store.ReadProfile("Connections", "ignored", "", "ID-A"), Connection("A", "id-a", "ha"));
    EXPECT_EQ(store.ReadProfile("Connections", "b", "5250"), "<Connection Name=\"B\" Type=\"5250\"/>");
    // Without a type the first element of that name is taken, here the 3270 one. Names are
    // compared without regard to letter case too.
    EXPECT_EQ(store.ReadProfile("Connections", "b"), Connection("B", "", "hb"));
    // An Id that matches nothing ends the search. There is no second try by name, or profile A
    // would be returned here.
    EXPECT_EQ(store.ReadProfile("Connections", "A", "", "id-other"), "");
    EXPECT_EQ(store.ReadProfile("Other", "A"), "");
    // Two elements are named B, so the second is listed with the index of its location, 0, as a
    // suffix. With the 3270 filter below, the 5250 element drops out and no suffix is needed.
    EXPECT_EQ(store.GetItems("Connections"), (Items{"A", "B", "B (0)"}));
    EXPECT_EQ(store.GetItems("Connections", "3270"), (Items{"A", "B"}));
    // With the third argument set, the Id follows the name after "=". B has no Id and is listed by
    // its name alone.
    EXPECT_EQ(store.GetItems("Connections", "3270", true), (Items{"A=id-a", "B"}));
}

TEST_F(OrvProfilesTest, WritingReplacesInPlaceOrAppends) {
    const std::string path = Path("p.xml");
    WriteFileBytes(path, File("<Connections>" + Connection("A", "1") + Connection("B", "2") + Connection("C", "") +
                         "</Connections>"));
    TOrvProfiles store;
    store.SetFileName(path);
    store.WriteProfile("Connections", Connection("A renamed", "1", "new"));  // same Id, new name
    store.WriteProfile("Connections", Connection("C", "", "c2"));            // same name and type
    store.WriteProfile("Connections", Connection("D", "4"));                 // new Id
    // The order shows that replaced elements keep their places, the renamed one included, and that
    // D went to the end.
    EXPECT_EQ(store.GetItems("Connections", "", true), (Items{"A renamed=1", "B=2", "C", "D=4"}));
    EXPECT_NE(store.ReadProfile("Connections", "A renamed").find("new"), std::string::npos);
    EXPECT_NE(store.ReadProfile("Connections", "C").find("c2"), std::string::npos);

    // An element with neither Id nor Name stands for the section's own child; with an
    // empty section the root's child of its name.
    store.WriteProfile("Settings", "<Settings Level=\"1\"/>");
    store.WriteProfile("Settings", "<Settings Level=\"2\"/>");
    store.WriteProfile("", "<Global A=\"1\"/>");
    store.WriteProfile("", "<Global A=\"2\"/>");
    store.Save();
    const std::string text = ReadFileBytes(path);
    EXPECT_NE(text.find("<Settings>\r\n    <Settings Level=\"2\" />\r\n  </Settings>"), std::string::npos) << text;
    EXPECT_NE(text.find("  <Global A=\"2\" />\r\n</ORVANE>"), std::string::npos) << text;
    EXPECT_EQ(text.find("Level=\"1\""), std::string::npos);

    // Only the first 44 characters, the length of the expected text, are compared, so whatever
    // detail follows them is left open.
    EXPECT_EQ(Raised([&] { store.WriteProfile("Connections", "not xml"); }).substr(0, 44),
              "EOrvException: The profile is no XML element");
}

TEST_F(OrvProfilesTest, StoresOnOneFileShareTheDocument) {
    const std::string path = Path("shared.xml");
    TOrvProfiles first;
    TOrvProfiles second;
    first.SetFileName(path);
    second.SetFileName(path);
    // This read makes the second store load its document before the first one writes. The next
    // check then shows that a write is seen even by a store that has already read the file.
    EXPECT_EQ(second.GetItems("Connections"), Items{});
    first.WriteProfile("Connections", Connection("A", "1"));
    EXPECT_EQ(second.GetItems("Connections"), Items{"A"});
    second.Save();
    // The outside change has to come after the Save, because Save writes the shared document over
    // the file.
    WriteFileBytes(path, File("<Connections>" + Connection("Outside", "9") + "</Connections>"));
    // Save dropped the cached documents of every store on the file.
    EXPECT_EQ(first.GetItems("Connections"), Items{"Outside"});
}

TEST_F(OrvProfilesTest, ReloadReadsTheFileAgain) {
    const std::string path = Path("p.xml");
    WriteFileBytes(path, File("<Connections>" + Connection("A", "1") + "</Connections>"));
    TOrvProfiles store;
    store.SetFileName(path);
    EXPECT_EQ(store.GetItems("Connections"), Items{"A"});
    WriteFileBytes(path, File("<Connections>" + Connection("B", "2") + "</Connections>"));
    // The old content is still served: a loaded document is not compared with the file again, so a
    // change from outside stays unseen until Reload.
    EXPECT_EQ(store.GetItems("Connections"), Items{"A"});
    store.Reload();
    EXPECT_EQ(store.GetItems("Connections"), Items{"B"});
}

TEST_F(OrvProfilesTest, DuplicateNamesGetTheLocationSuffix) {
    const std::string local = Path("local.xml");
    const std::string shared = Path("shared.xml");
    // The two files overlap on purpose: "Both" has the same Id in each, while "Mine" has Id m1
    // here and m2 in the shared file. The two "Dup" elements have no Id and differ only in their
    // host.
    WriteFileBytes(local, File("<Connections>" + Connection("Dup", "", "first") + Connection("Dup", "", "second") +
                          Connection("Both", "same") + Connection("Mine", "m1") + Connection("X (12)", "") +
                          "</Connections>"));
    WriteFileBytes(shared, File("<Connections>" + Connection("Mine", "m2", "theirs") + Connection("Both", "same") +
                           "</Connections>"));
    TOrvProfiles store;
    store.SetFileName(local);
    store.AddLocation("shared", shared, false);
    ASSERT_EQ(store.GetLocationCount(), 2);
    // Locations are listed in order. The second Dup repeats a name within location 0 and becomes
    // "Dup (0)". "Both" has one Id in both files, so it counts as the same profile and is listed
    // once. The shared "Mine" has another Id, so it is a profile of its own and becomes "Mine
    // (1)".
    EXPECT_EQ(store.GetItems("Connections"), (Items{"Dup", "Dup (0)", "Both", "Mine", "X (12)", "Mine (1)"}));
    EXPECT_EQ(store.GetItems("Connections", "", true),
              (Items{"Dup", "Dup (0)", "Both=same", "Mine=m1", "X (12)", "Mine (1)=m2"}));
    // After AddLocation and the two listings the index stands at 1, so the test puts it back to 0
    // before it reads by name.
    EXPECT_EQ(store.GetLocationIndex(), 1);

    store.SetLocationIndex(0);
    // The suffix chooses the location and not the occurrence: "Dup (0)" searches location 0 for
    // Dup and stops at the first match, although the listing gave this label to the second one.
    EXPECT_NE(store.ReadProfile("Connections", "Dup (0)").find("first"), std::string::npos);
    EXPECT_NE(store.ReadProfile("Connections", "Mine (1)").find("theirs"), std::string::npos);
    // Reading "Mine (1)" has moved the location index from 0 to 1. A caller that relies on the
    // index must expect a read to change it.
    EXPECT_EQ(store.GetLocationIndex(), 1);
    // "(12)" names no location: the name is searched as it stands.
    EXPECT_NE(store.ReadProfile("Connections", "X (12)"), "");
    // There is no location 7 either, and no profile carries "Mine (7)" as its full name, so the
    // result is empty.
    EXPECT_EQ(store.ReadProfile("Connections", "Mine (7)"), "");
    // After the two lookups whose suffix names no location, the index is back at 0.
    EXPECT_EQ(store.GetLocationIndex(), 0);

    // FindProfile returns the plain name, stripped of a valid suffix. "Dup (1)" names a location
    // that exists but holds no Dup, so it gives no value, although location 0 has two of them.
    EXPECT_EQ(store.FindProfile("Connections", "Mine"), "Mine");
    EXPECT_EQ(store.FindProfile("Connections", "Mine (1)"), "Mine");
    EXPECT_EQ(store.FindProfile("Connections", "Dup (1)"), std::nullopt);
    EXPECT_EQ(store.FindProfile("Connections", "Nothing"), std::nullopt);
}

TEST_F(OrvProfilesTest, HiddenProfilesAreLeftOutOnlyWhenAsked) {
    const std::string path = Path("p.xml");
    WriteFileBytes(path, File("<Macros><Macro Name=\"Off\" Id=\"1\" Visible=\"False\"/><Macro Name=\"Odd\" Id=\"2\" "
                         "Visible=\"maybe\"/><Macro Name=\"NoId\" Visible=\"0\"/></Macros>"));
    TOrvProfiles store;
    store.SetFileName(path);
    EXPECT_EQ(store.GetItems("Macros"), (Items{"Off", "Odd", "NoId"}));
    // Asked to leave hidden profiles out, the store drops Off alone. The unreadable value "maybe"
    // counts as visible, and the element with Visible="0" and no Id stays in the list as well.
    EXPECT_EQ(store.GetItems("Macros", "", false, true, true), (Items{"Odd", "NoId"}));
}

TEST_F(OrvProfilesTest, LastUsedProfile) {
    const std::string path = Path("p.xml");
    WriteFileBytes(path, File("<Connections>" + Connection("A", "1") + Connection("B", "") + "</Connections>"));
    TOrvProfiles store;
    store.SetFileName(path);
    // The section carries neither MRUName nor MRUId yet, which reads as an empty string.
    EXPECT_EQ(store.GetCurrent("Connections"), "");
    store.SetCurrent("Connections", "B");
    EXPECT_EQ(store.GetCurrent("Connections"), "B");
    // Setting a name that no profile has raises nothing, but the current profile then reads as
    // empty and does not stay at B.
    store.SetCurrent("Connections", "Missing");
    EXPECT_EQ(store.GetCurrent("Connections"), "");
    store.SetCurrent("Connections", "A", "", "1");
    // For a profile set with its Id, GetCurrent returns the Id and not the name.
    EXPECT_EQ(store.GetCurrent("Connections"), "1");
    // A name without an Id does not replace the Id.
    store.SetCurrent("Connections", "B");
    // The Id kept from A outranks the newer name B, so the answer is still "1".
    EXPECT_EQ(store.GetCurrent("Connections"), "1");
    store.Save();
    // Both attributes are saved, although MRUName now points to B and MRUId to A.
    EXPECT_NE(ReadFileBytes(path).find("<Connections MRUName=\"B\" MRUId=\"1\">"), std::string::npos);
}

TEST_F(OrvProfilesTest, AMissingFileIsNamedInsteadOfAMissingProfile) {
    const std::string path = Path("absent.xml");
    TOrvProfiles store;
    store.SetFileName(path);
    // One text is expected from three places. Rename and Delete raise it, so Raised puts the
    // exception's class in front, while ProfileNotFoundText returns it bare.
    const std::string missing = "The profile file \"" + path + "\" does not exist, so profile \"A\" was not found.";
    EXPECT_EQ(Raised([&] { store.Rename("Connections", "A", "", "", "X"); }), "EOrvException: " + missing);
    EXPECT_EQ(Raised([&] { store.Delete("Connections", "A"); }), "EOrvException: " + missing);
    EXPECT_EQ(store.ProfileNotFoundText("A"), missing);
    // The file appears behind the store's back and there is no Reload. ProfileNotFoundText still
    // changes its answer, so it looks at the disk when it is called.
    WriteFileBytes(path, File("<Connections/>"));
    EXPECT_EQ(store.ProfileNotFoundText("A"), "Profile \"A\" not found!") << "the file is there";
}

TEST_F(OrvProfilesTest, RenameAndDelete) {
    const std::string path = Path("p.xml");
    // MRUId is in the file from the start, so the last check can tell whether Delete leaves it
    // alone.
    WriteFileBytes(path, File("<Connections MRUId=\"1\">" + Connection("A", "1") + Connection("B", "") + "</Connections>"));
    TOrvProfiles store;
    store.SetFileName(path);
    store.Rename("Connections", "B", "", "", "B2");
    EXPECT_EQ(store.GetItems("Connections"), (Items{"A", "B2"}));
    // B2 becomes the last used profile by name, because it has no Id. Deleting it must therefore
    // empty MRUName, while the MRUId that belongs to A stays.
    store.SetCurrent("Connections", "B2");
    EXPECT_EQ(Raised([&] { store.Rename("Connections", "Nope", "", "", "X"); }),
              "EOrvException: Profile \"Nope\" not found!");
    store.Delete("Connections", "B2");
    EXPECT_EQ(store.GetItems("Connections"), Items{"A"});
    EXPECT_EQ(Raised([&] { store.Delete("Connections", "B2"); }), "EOrvException: Profile \"B2\" not found!");
    store.Save();
    // Delete cleared the name and left the Id.
    EXPECT_NE(ReadFileBytes(path).find("<Connections MRUId=\"1\" MRUName=\"\">"), std::string::npos) << ReadFileBytes(path);
}

TEST_F(OrvProfilesTest, UnparseableFileSurvivesASaveAttempt) {
    const std::string path = Path("broken.xml");
    // The text breaks off inside an open Connection element, so it is not well-formed, although a
    // profile A can be seen in it.
    const std::string broken = "<?xml version=\"1.0\"?>\r\n<ORVANE><Connections><Connection Name=\"A\">\r\n";
    WriteFileBytes(path, broken);
    TOrvProfiles store;
    store.SetFileName(path);
    // Reading treats the damaged file as empty and raises nothing. The refusal comes with the
    // write, where the old content would be lost.
    EXPECT_EQ(store.GetItems("Connections"), Items{});
    EXPECT_EQ(store.ReadProfile("Connections", "A"), "");
    const std::string refused = Raised([&] { store.WriteProfile("Connections", Connection("B", "2")); });
    // The 40 characters are the 33 of the fixed text, up to and including the quotation mark, plus
    // the first 7 of the path. The next check looks for the whole path.
    EXPECT_EQ(refused.substr(0, 40), "EOrvException: The profile file \"" + path.substr(0, 7)) << refused;
    EXPECT_NE(refused.find(path), std::string::npos);
    EXPECT_NE(refused.find("is not written over"), std::string::npos);
    // SetCurrent must return normally here, since an exception would fail the test. Save has to
    // raise ("none" is what Raised gives when nothing is thrown), and the bytes on disk must stay
    // as they were.
    store.SetCurrent("Connections", "A");
    EXPECT_NE(Raised([&] { store.Save(); }), "none");
    EXPECT_EQ(ReadFileBytes(path), broken);

}

TEST_F(OrvProfilesTest, FileWithoutAnElementHoldsNothingToLose) {
    // An empty file, one of white space and one with only a declaration count as empty documents
    // and not as damaged ones. Unlike the unparseable file they may be written over.
    for (const char* content : {"", " \r\n", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"}) {
        const std::string path = Path("empty.xml");
        WriteFileBytes(path, content);
        TOrvProfiles store;
        store.SetFileName(path);
        EXPECT_EQ(store.GetItems("Connections"), Items{});
        // Saving the empty document gives a file that reads again as empty.
        store.Save();
        EXPECT_EQ(store.GetItems("Connections"), Items{});
        // This write follows a Save in the same store, so it also shows that the store can go on
        // working with the file it has just written.
        store.WriteProfile("Connections", Connection("B", "2"));
        store.Save();
        EXPECT_NE(ReadFileBytes(path).find("Name=\"B\""), std::string::npos) << "content: " << content;
    }
}

TEST_F(OrvProfilesTest, ReadOnlyFileIsNotWritten) {
    const std::string path = Path("ro.xml");
    const std::string content = File("<Connections>" + Connection("A", "1") + "</Connections>");
    WriteFileBytes(path, content);
    // Write permission is taken away before SetFileName, so the store meets the file as read-only
    // from the start.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TOrvProfiles store;
    store.SetFileName(path);
    EXPECT_TRUE(store.GetReadOnly());
    EXPECT_EQ(Raised([&] { store.WriteProfile("Connections", Connection("B", "2")); }),
              "std::runtime_error: The target configuration file is readonly");
    // WriteProfile raises on a read-only file, but Delete and Save return without a word and
    // change nothing. A caller who needs to know has to ask GetReadOnly first.
    store.Delete("Connections", "A");
    EXPECT_EQ(store.GetItems("Connections"), Items{"A"});
    store.Save();
    EXPECT_EQ(ReadFileBytes(path), content);
}

TEST_F(OrvProfilesTest, WritesGoToTheFirstWritableLocation) {
    const std::string ro = Path("ro.xml");
    WriteFileBytes(ro, File(""));
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    const std::string rw = Path("rw.xml");
    TOrvProfiles store;
    store.SetFileName(ro);
    store.AddLocation("second", rw, false);
    // Location 0 is read-only, so the write moves on to location 1 instead of raising, and the
    // index stays there. The file rw.xml does not exist yet but counts as writable, and Save
    // creates it.
    store.WriteProfile("Connections", Connection("A", "1"), 0);
    EXPECT_EQ(store.GetLocationIndex(), 1);
    store.Save();
    EXPECT_NE(ReadFileBytes(rw).find("Name=\"A\""), std::string::npos);
    EXPECT_EQ(ReadFileBytes(ro), File(""));
}

TEST_F(OrvProfilesTest, FileNamesAreResolvedAsTheFileSystemDoes) {
    const std::string path = Path("p.xml");
    WriteFileBytes(path, File("<Connections>" + Connection("A", "1") + "</Connections>"));
    std::string backslashed = path;
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    const struct {
        std::string fileName;
        std::string local;
    } cases[] = {
        {"file://" + path, path},
        {"FILE://" + backslashed, path},
        {backslashed, path},
        {"", ""},
        {"bare.xml", ModuleInfo::ModuleFolder() + "bare.xml"},
        {"sub\\bare.xml", ModuleInfo::ModuleFolder() + "sub/bare.xml"},
    };
    for (const auto& c : cases) {
        TOrvProfiles store;
        store.SetFileName(c.fileName);
        EXPECT_EQ(store.GetLocation(0).LocalFileName(), c.local) << c.fileName;
        // FileName returns the text as it was given; the resolved path is found only in the
        // location.
        EXPECT_EQ(store.FileName(), c.fileName);
    }
    TOrvProfiles store;
    store.SetFileName("file://" + backslashed);
    EXPECT_EQ(store.GetItems("Connections"), Items{"A"});

    // Locations on the same file are added once; letter case makes another file.
    store.SetFileName(path);
    // Both added names resolve to p.xml, the first once its backslashes are turned and the second
    // once "//" is read as one slash. The count therefore stays at 1.
    store.AddLocation("again", backslashed, false);
    store.AddLocation("doubled", m_dir.string() + "//p.xml", false);
    EXPECT_EQ(store.GetLocationCount(), 1);
    // P.xml has not been written by the test, so a location is accepted without its file being
    // there.
    store.AddLocation("upper", Path("P.xml"), false);
    EXPECT_EQ(store.GetLocationCount(), 2);
    EXPECT_EQ(store.GetLocation(1).Name(), "upper");
}

TEST_F(OrvProfilesTest, BareNameLiesInTheModuleFolder) {
    // This file lies outside the test's temporary folder, so the process id in its name keeps runs
    // that go on at the same time apart.
    const std::string name = "orv-profiles-" + std::to_string(::getpid()) + ".xml";
    const fs::path path = fs::path(ModuleInfo::ModuleFolder()) / name;
    WriteFileBytes(path, File("<Connections>" + Connection("Beside", "1") + "</Connections>"));
    TOrvProfiles store;
    store.SetFileName(name);
    // The items are read before the file is removed. The test has to remove it itself, because the
    // fixture's folder does not contain it.
    const Items items = store.GetItems("Connections");
    fs::remove(path);
    EXPECT_EQ(items, Items{"Beside"});
}

TEST_F(OrvProfilesTest, KeyFollowsTheForm) {
    TOrvProfiles store;
    EXPECT_EQ(store.Key(), "ORVANE");
    EXPECT_EQ(store.StreamingType(), TStreamingType::stXML);
    store.SetStreamingType(TStreamingType::stOLEDOC);
    EXPECT_EQ(store.Key(), "Default");
    store.SetStreamingType(TStreamingType::stXML);
    store.SetStreamingType(TStreamingType::stOLEDOC);
    // The type is stOLEDOC as it was above, yet the key is ORVANE and not Default. The key depends
    // on the switches made before, not on the current type alone.
    EXPECT_EQ(store.Key(), "ORVANE");
    std::vector<std::uint8_t> bytes;
    TOrvProfiles xml;
    // This fresh store is still in the XML form, where ReadStream raises a logic_error. The 18
    // characters compared are the class name, the colon and the space.
    EXPECT_EQ(Raised([&] { xml.ReadStream("Connections", "A", bytes); }).substr(0, 18), "std::logic_error: ");
}

TEST_F(OrvProfilesTest, ProfileFileInfo) {
    const std::string path = Path("c.xml");
    WriteFileBytes(path, "<Connection Name=\"N\" Id=\"I\" Visible=\"1\"><Host/></Connection>");
    std::string root;
    std::string type = "unchanged";
    std::string id;
    std::string name;
    TOrvProfiles::ReadProfileFileInfo(path, root, type, id, name);
    EXPECT_EQ(root, "Connection");
    // The element has no Type attribute, so the argument keeps the value the caller put in.
    // Callers must initialise it before the call.
    EXPECT_EQ(type, "unchanged");
    EXPECT_EQ(id, "I");
    EXPECT_EQ(name, "N");
    WriteFileBytes(path, "<Connection");
    // A broken file and a missing one both raise here, whereas GetItems on a store reports such
    // files as empty.
    EXPECT_NE(Raised([&] { TOrvProfiles::ReadProfileFileInfo(path, root, type, id, name); }), "none");
    EXPECT_NE(Raised([&] { TOrvProfiles::ReadProfileFileInfo(Path("missing.xml"), root, type, id, name); }), "none");
}

class CompoundProfilesTest : public OrvProfilesTest {
protected:
    // Chooses the form before the file name, so that the name is taken up with the compound form
    // already in force.
    static void UseCompoundFile(TOrvProfiles& store, const std::string& path) {
        store.SetStreamingType(TStreamingType::stOLEDOC);
        store.SetFileName(path);
    }

    // Gives a view of the characters and copies nothing, so the text must outlive the span. The
    // string literals passed below do.
    static std::span<const std::uint8_t> Bytes(std::string_view text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
    static std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
};

TEST_F(CompoundProfilesTest, StreamsStoragesAndTheLastUsedProfile) {
    const std::string path = Path("profiles.ole");
    TOrvProfiles store;
    UseCompoundFile(store, path);
    EXPECT_EQ(store.GetItems("Connections"), Items{});
    EXPECT_EQ(store.GetCurrent("Connections"), "");
    store.SetCurrent("Connections", "A");  // only into an existing compound file
    EXPECT_FALSE(fs::exists(path));

    store.WriteStream("Connections", "Host B", Bytes("hostb;PORT=23"));
    store.WriteStream("Connections", "Host A", Bytes("hosta"));
    // Writing to a name that exists replaces the content. The list below still shows Host A once,
    // and the read returns the newer bytes.
    store.WriteStream("Connections", "Host A", Bytes("host-a"));
    // A backslash in the section nests storages, here 3270 inside Keyboards. GetItemsByPath wants
    // the full path, which begins with the store's key, Default.
    store.WriteStream("Keyboards\\3270", "Map", Bytes("keys"));
    // Host A is listed first although Host B was written first, so the order is not that of
    // writing.
    EXPECT_EQ(store.GetItems("Connections"), (Items{"Host A", "Host B"}));
    EXPECT_EQ(store.GetItemsByPath("Default\\Keyboards\\3270"), Items{"Map"});
    // The buffer starts with one character to show that ReadStream appends to it. A caller who
    // reuses a buffer has to clear it first.
    std::vector<std::uint8_t> read{'>'};
    store.ReadStream("Connections", "Host A", read);
    EXPECT_EQ(Text(read), ">host-a");
    // In this form FindProfile hands the name back unchecked: no such profile exists, and "(1)" is
    // not taken for a location.
    EXPECT_EQ(store.FindProfile("Connections", "anything (1)"), "anything (1)");

    store.SetCurrent("Connections", "Host B");
    EXPECT_EQ(store.GetCurrent("Connections"), "Host B");
    // Host B is the last used profile, and renaming it must carry the stored name along to Host C.
    store.Rename("Connections", "Host B", "", "", "Host C");
    EXPECT_EQ(store.GetItems("Connections"), (Items{"Host A", "Host C"}));
    EXPECT_EQ(store.GetCurrent("Connections"), "Host C");
    store.Delete("Connections", "Host A");
    store.Delete("Connections", "Host A");  // a missing profile is no error
    EXPECT_EQ(store.GetItems("Connections"), Items{"Host C"});
    // The last used name was Host C, and that profile still exists, yet the deletions of Host A
    // have emptied it.
    EXPECT_EQ(store.GetCurrent("Connections"), "");

    // Delete forgives a missing profile, but ReadStream and Rename raise. The "%1" belongs to the
    // expected text; no name is filled in.
    EXPECT_EQ(Raised([&] { store.ReadStream("Connections", "Host A", read); }),
              "ECDStorageError: storage open failed: %1 could not be found");
    EXPECT_EQ(Raised([&] { store.Rename("Connections", "Nope", "", "", "X"); }),
              "ECDStorageError: failed to rename element: %1 could not be found");
}

TEST_F(CompoundProfilesTest, LongCurrentNameIsReadUpTo255Bytes) {
    const std::string path = Path("profiles.ole");
    TOrvProfiles store;
    UseCompoundFile(store, path);
    store.WriteStream("Connections", "A", Bytes("a"));
    // 300 characters go in and 255 come back, without an error. No profile has this name, so
    // unlike the XML form, GetCurrent returns what was stored without looking for a match.
    store.SetCurrentByPath("Default\\Connections", std::string(300, 'n'));
    EXPECT_EQ(store.GetCurrent("Connections"), std::string(255, 'n'));
}

TEST_F(CompoundProfilesTest, AFileOfAnotherKindIsNeverReplaced) {
    const std::string path = Path("profiles.xml");
    const std::string content = File("<Connections/>");
    WriteFileBytes(path, content);
    TOrvProfiles store;
    UseCompoundFile(store, path);
    // An XML file is no storage, so the write tries to create one and fails because the name is
    // taken. That failure is what keeps the file's content.
    EXPECT_EQ(Raised([&] { store.WriteStream("Connections", "A", Bytes("a")); }),
              "ECDStorageError: root storage create failed: %1 already exists");
    std::vector<std::uint8_t> read;
    EXPECT_EQ(Raised([&] { store.ReadStream("Connections", "A", read); }),
              "ECDStorageError: not a storage file: Incorrect function");
    // Reading a stream raises on the foreign file, while the calls from here on treat it as a
    // store that holds nothing and leave it alone.
    EXPECT_EQ(store.GetItems("Connections"), Items{});
    EXPECT_EQ(store.GetCurrent("Connections"), "");
    store.SetCurrent("Connections", "A");
    EXPECT_EQ(ReadFileBytes(path), content);
}

TEST_F(CompoundProfilesTest, ReadOnlyFileIsNotChanged) {
    const std::string path = Path("profiles.ole");
    // The file has to be made by a store of its own while it is still writable. The second store
    // then meets it as read-only.
    TOrvProfiles writer;
    UseCompoundFile(writer, path);
    writer.WriteStream("Connections", "A", Bytes("a"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = ReadFileBytes(path);
    TOrvProfiles store;
    UseCompoundFile(store, path);
    // None of these four calls raises, and none changes a byte. WriteStream differs here from
    // WriteProfile, which raises on a read-only file.
    store.WriteStream("Connections", "B", Bytes("b"));
    store.Rename("Connections", "A", "", "", "C");
    store.Delete("Connections", "A");
    store.SetCurrent("Connections", "A");
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(store.GetItems("Connections"), Items{"A"});
}

}  // namespace
}  // namespace orv
