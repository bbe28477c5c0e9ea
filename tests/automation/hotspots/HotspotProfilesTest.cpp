// Hotspot sets in the profile stores: the XML store (one set made of every "HotSpots" entry)
// and the compound-file store (the stream form as a profile), and the loading writers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "automation/hotspots/OrvHotspots.h"
#include "tests/support/TestFolder.h"

namespace orv::test {
namespace {

// The entries go in as they are, so they must already be valid XML. The read-only test also
// compares this text byte for byte.
std::string StoreFile(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE><HotSpots>" + entries + "</HotSpots></ORVANE>\r\n";
}

// The extra text is placed inside the tag unescaped, so it has to be complete attributes such as
// Pattern="x".
std::string Entry(const std::string& name, const std::string& id, const std::string& more = {}) {
    return "<Hotspot Name=\"" + name + "\" Id=\"" + id + "\" " + more + "/>";
}

const std::string kIdA = "{00000000-0000-0000-0000-00000000000A}";
const std::string kIdB = "{00000000-0000-0000-0000-00000000000B}";
const std::string kIdC = "{00000000-0000-0000-0000-00000000000C}";

// The names come in the order of the set, so comparing them checks order and count as well as
// content.
std::vector<std::string> Names(const TOrvHotspots& set) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < set.Items().Count(); ++i) names.push_back(set.Items().GetItem(i).Description());
    return names;
}

class HotspotProfiles : public ::testing::Test {
protected:
    TestFolder m_folder{"hotspot-profiles"};
};

TEST_F(HotspotProfiles, XmlStoreLoadsEveryEntryWhateverTheName) {
    const std::string path = m_folder.Path("store.xml");
    WriteFileBytes(path, StoreFile(Entry("A", kIdA, "Pattern=\"x\"") + Entry("B", kIdB) +
                                   "<Hotspot Name=\"Bad\" Id=\"junk\" Pattern=\"lost\"/>"));
    TOrvProfiles store;
    store.SetFileName(path);
    TOrvHotspots set;
    // The default must be set before the store is attached, because attaching loads the entries at
    // once. The entry with the bad Id then takes over the 7.
    set.SetStartRow(7);
    set.SetOrvProfiles(&store);
    EXPECT_EQ(set.GetProfileSection(), "HotSpots");
    // The bad entry keeps its place in the set but has no name, and its pattern is not read
    // either.
    ASSERT_EQ(Names(set), (std::vector<std::string>{"A", "B", ""}));
    EXPECT_EQ(set.Items().GetItem(0).Pattern(), "x");
    const TOrvHotspot& bad = set.Items().GetItem(2);
    EXPECT_EQ(bad.Pattern(), "") << "a bad entry keeps the set's defaults";
    EXPECT_EQ(bad.StartRow(), 7);

    // With the XML store the name selects nothing. The load replaces the hotspots, so there are
    // still three and not six.
    set.LoadFromProfile("any name at all");
    EXPECT_EQ(Names(set), (std::vector<std::string>{"A", "B", ""}));
}

TEST_F(HotspotProfiles, ReadOnlyLocationsAreReadAndNeverWritten) {
    const std::string local = m_folder.Path("local.xml");
    const std::string shared = m_folder.Path("shared.xml");
    WriteFileBytes(local, StoreFile(Entry("A", kIdA)));
    const std::string sharedText = StoreFile(Entry("C", kIdC, "Pattern=\"old\""));
    WriteFileBytes(shared, sharedText);
    // The mode bits do not stop a process running as root, so the byte comparison at the end is
    // what proves that the file was left alone.
    ASSERT_EQ(::chmod(shared.c_str(), 0444), 0);
    TOrvProfiles store;
    store.SetFileName(local);
    store.AddLocation("shared", shared, false);
    TOrvHotspots set;
    set.SetOrvProfiles(&store);
    ASSERT_EQ(Names(set), (std::vector<std::string>{"A", "C"}));
    const TOrvHotspot& c = set.Items().GetItem(1);
    EXPECT_TRUE(c.ReadOnly());
    EXPECT_EQ(c.LocationIndex(), 1);
    EXPECT_FALSE(set.Items().GetItem(0).ReadOnly());

    // A read-only hotspot can still be changed in memory. The save must skip it and yet write the
    // change to the hotspot from the local file.
    set.Items().GetItem(1).SetPattern("new");
    set.Items().GetItem(0).SetPattern("changed");
    set.SaveToProfile({});
    // SaveToProfile hands the hotspots to the store, and the files are compared only after the
    // store itself has been saved.
    store.Save();
    EXPECT_EQ(ReadFileBytes(shared), sharedText);
    EXPECT_NE(ReadFileBytes(local).find("Pattern=\"changed\""), std::string::npos);
}

TEST_F(HotspotProfiles, SavedSetComesBackAndADeletionSticks) {
    const std::string path = m_folder.Path("store.xml");
    WriteFileBytes(path, StoreFile(""));
    TOrvProfiles store;
    store.SetFileName(path);
    TOrvHotspots set;
    set.SetOrvProfiles(&store);
    for (const char* name : {"A", "B", "C"}) {
        TOrvHotspot& hotspot = set.Items().Add();
        hotspot.SetDescription(name);
        hotspot.SetPattern(std::string("P") + name);
    }
    set.SaveToProfile("Mine");
    EXPECT_EQ(set.HotspotName(), "Mine");
    store.Save();

    TOrvHotspots again;
    again.SetOrvProfiles(&store);
    ASSERT_EQ(Names(again), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(again.Items().GetItem(2).Pattern(), "PC");

    // Leaving "B" out of what is saved would not be enough, since its entry is already in the
    // store. The save must also remove that entry, as the reloaded store shows.
    again.Items().Delete(1);
    again.SaveToProfile({});
    store.Save();
    store.Reload();
    TOrvHotspots third;
    third.SetOrvProfiles(&store);
    EXPECT_EQ(Names(third), (std::vector<std::string>{"A", "C"}));

    // A reload is no deletion: clearing by a load leaves the store alone.
    third.LoadFromProfile({});
    third.SaveToProfile({});
    store.Save();
    store.Reload();
    TOrvHotspots fourth;
    fourth.SetOrvProfiles(&store);
    EXPECT_EQ(Names(fourth), (std::vector<std::string>{"A", "C"}));
}

TEST_F(HotspotProfiles, WithoutAStore) {
    TOrvHotspots set;
    // EXPECT_THROW checks only the type of an exception, so the text is compared by hand. FAIL
    // leaves the test if nothing is thrown.
    try {
        set.SaveToProfile("x");
        FAIL() << "no exception";
    } catch (const EOrvException& e) {
        EXPECT_STREQ(e.what(), "Property OrvProfiles is empty!");
    }
    // Add has already put the hotspot in the set when saving its entry throws. That is the one
    // hotspot counted below, which the load without a store leaves in place.
    EXPECT_THROW(set.Items().Add().SaveProfileEntry(), EOrvException);
    set.LoadFromProfile("x");  // nothing to load from
    EXPECT_EQ(set.Items().Count(), 1u);
    EXPECT_EQ(set.GetProfileSection(), "OrvHotspots");
}

TEST_F(HotspotProfiles, CompoundFileStoreKeepsTheStreamForm) {
    const std::string path = m_folder.Path("store.cfs");
    TOrvProfiles store;
    // The type is set here because a store uses the XML form otherwise, as the tests above rely
    // on.
    store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetFileName(path);
    TOrvHotspots set;
    set.SetOrvProfiles(&store);
    EXPECT_EQ(set.GetProfileSection(), "OrvHotspots");
    set.SetStartRow(3);
    set.Items().Add().SetDescription("Stored");
    // Store.Save is not called here. The second set reads the profile back through the same store
    // object.
    set.SaveToProfile("Mine");

    TOrvHotspots copy;
    copy.SetOrvProfiles(&store);
    // Unlike with the XML store, the name matters here: it picks the profile, which brings back
    // the set's own defaults as well as the hotspots.
    copy.LoadFromProfile("Mine");
    EXPECT_EQ(copy.HotspotName(), "Mine");
    EXPECT_EQ(copy.StartRow(), 3);
    EXPECT_EQ(Names(copy), std::vector<std::string>{"Stored"});

    // A missing profile loads nothing and keeps the set.
    copy.LoadFromProfile("None");
    EXPECT_EQ(copy.HotspotName(), "Mine");
    EXPECT_EQ(Names(copy), std::vector<std::string>{"Stored"});
}

TEST_F(HotspotProfiles, SetHotspotName) {
    const std::string cfs = m_folder.Path("store.cfs");
    const std::string orh = m_folder.Path("set.orh");
    TOrvHotspots source;
    source.Items().Add().SetDescription("FromFile");
    source.SaveToFile(orh);

    TOrvProfiles store;
    store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetFileName(cfs);
    TOrvHotspots profile;
    profile.Items().Add().SetDescription("FromProfile");
    profile.SetOrvProfiles(&store);
    profile.SaveToProfile("Mine");

    TOrvHotspots set;
    set.SetOrvProfiles(&store);
    // The name is first that of a profile in the store and then the path of a file. The path loads
    // the file even though a store is attached.
    set.SetHotspotName("Mine");
    EXPECT_EQ(Names(set), std::vector<std::string>{"FromProfile"});
    set.SetHotspotName(orh);
    EXPECT_EQ(Names(set), std::vector<std::string>{"FromFile"});
    EXPECT_EQ(set.HotspotName(), orh);

    set.SetStartRow(2);
    set.SetViewAs(TOrvHotspotViewAs::hsLink);
    // An empty name puts the set's own start row and style back to 0 and none, but does not clear
    // the list.
    set.SetHotspotName("");
    EXPECT_EQ(set.StartRow(), 0);
    EXPECT_EQ(set.ViewAs(), TOrvHotspotViewAs::hsNone);
    EXPECT_EQ(Names(set), std::vector<std::string>{"FromFile"}) << "an empty name keeps the hotspots";

    TOrvHotspots loose;  // no store: the name is a file
    loose.SetHotspotName(orh);
    EXPECT_EQ(Names(loose), std::vector<std::string>{"FromFile"});

    const std::string xml = m_folder.Path("store.xml");
    WriteFileBytes(xml, StoreFile(Entry("A", kIdA)));
    TOrvProfiles xmlStore;
    xmlStore.SetFileName(xml);
    TOrvHotspots xmlSet;
    xmlSet.SetOrvProfiles(&xmlStore);
    // With the XML store an unknown name still loads its entries and is kept as the set's name,
    // while the path below again loads the file.
    xmlSet.SetHotspotName("whatever");
    EXPECT_EQ(Names(xmlSet), std::vector<std::string>{"A"});
    EXPECT_EQ(xmlSet.HotspotName(), "whatever");
    xmlSet.SetHotspotName(orh);
    EXPECT_EQ(Names(xmlSet), std::vector<std::string>{"FromFile"});
}

// The set outlives the store here. If the store did not detach itself on destruction, the set
// would be left with a dangling pointer.
TEST_F(HotspotProfiles, AStoreThatGoesIsForgotten) {
    TOrvHotspots set;
    {
        TOrvProfiles store;
        set.SetOrvProfiles(&store);
        EXPECT_EQ(set.OrvProfiles(), &store);
    }
    EXPECT_EQ(set.OrvProfiles(), nullptr);
}

}  // namespace
}  // namespace orv::test
