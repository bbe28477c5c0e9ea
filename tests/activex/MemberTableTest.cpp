// The members of every switched-on class, compared both ways with a table transcribed from
// the class descriptions apart from the library's own description.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "OrvLib.h"
#include "tests/com/DescText.h"
#include "activex/OrvLibClasses.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::test::TypeText;

// The word a row carries in its kind column. A value outside the four enumerators gives "?", so a
// row is still formed and compared.
const char* KindText(InvokeKind kind) {
    switch (kind) {
    case InvokeKind::Method: return "method";
    case InvokeKind::PropertyGet: return "propget";
    case InvokeKind::PropertyPut: return "propput";
    case InvokeKind::PropertyPutRef: return "propputref";
    }
    return "?";
}

// Matches the whole name, case included, by linear search. Null means the type name is no
// interface of this library, and Describe then goes no further along it.
const InterfaceDesc* FindInterface(const TypeLibDesc& library, const std::string& name) {
    for (std::uint16_t i = 0; i < library.interfaceCount; ++i) {
        if (name == library.interfaces[i]->name) return library.interfaces[i];
    }
    return nullptr;
}

// The rows of `start`, of its base and of every interface of the library its members hand
// out (events included).
void Describe(const TypeLibDesc& library, const InterfaceDesc& start, std::set<std::string>& seen,
              std::multiset<std::string>& rows) {
    // The name goes in before the recursion, so interfaces that hand out each other end here. The
    // test shares one set over all classes, so an interface reached twice adds its rows once.
    if (!seen.insert(start.name).second) return;
    if (start.base) Describe(library, *start.base, seen, rows);
    for (std::uint16_t m = 0; m < start.memberCount; ++m) {
        const MemberDesc& member = start.members[m];
        std::string args;
        for (std::uint16_t p = 0; p < member.paramCount; ++p) {
            args += (p ? "," : "") + TypeText(member.params[p].type, member.params[p].typeName);
        }
        rows.insert(std::string(start.name) + " " + member.name + " " + std::to_string(member.id) + " " +
                    KindText(member.kind) + " (" + args + ") " + TypeText(member.result, member.resultTypeName));
        // Only result types are followed; an interface named solely as a parameter type is not
        // reached from here.
        if (member.resultTypeName) {
            if (const InterfaceDesc* next = FindInterface(library, member.resultTypeName)) Describe(library, *next, seen, rows);
        }
    }
}

TEST(MemberTableTest, EverySwitchedOnClassHasExactlyTheTranscribedMembers) {
    std::multiset<std::string> transcribed;
    std::ifstream file(ORV_TEST_DATA_DIR "/activex/members.txt");
    ASSERT_TRUE(file) << "the member table";
    for (std::string line; std::getline(file, line);) {
        // Rows are compared as whole strings, so column order, single spaces and commas without a
        // space must match what Describe builds.
        if (!line.empty() && line[0] != '#') transcribed.insert(line);
    }

    const TypeLibDesc& library = orvlib::OrvLibLibrary();
    std::set<std::string> seen;
    std::multiset<std::string> described;
    for (const ModuleClass& type : activex::CheckedClasses(library, activex::OrvLibClassTable())) {
        if (!type.coclass) continue;
        Describe(library, *type.coclass->defaultInterface, seen, described);
        if (type.coclass->sourceInterface) Describe(library, *type.coclass->sourceInterface, seen, described);
        if (type.coclass->secondSource) Describe(library, *type.coclass->secondSource, seen, described);
    }
    // Counts are compared, not mere presence: a row held once in one set and twice in the other
    // fails in both loops, while an absent row fails only in the loop over the set that has it.
    for (const auto& row : transcribed) EXPECT_EQ(described.count(row), transcribed.count(row)) << "missing: " << row;
    for (const auto& row : described) EXPECT_EQ(transcribed.count(row), described.count(row)) << "not transcribed: " << row;
}

}  // namespace
