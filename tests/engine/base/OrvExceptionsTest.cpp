#include "engine/base/OrvExceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orv {
namespace {

// Which of the catch clauses below took the exception, most specific first.
std::string CaughtAs(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const EParameterError& e) {
        return std::string("EParameterError:") + e.what();
    } catch (const EEntryError& e) {
        return std::string("EEntryError:") + e.what();
    } catch (const EInvalidParameter& e) {
        return std::string("EInvalidParameter:") + e.what();
    } catch (const EOrvException& e) {
        return std::string("EOrvException:") + e.what();
    } catch (const ECDStorageError& e) {
        return std::string("ECDStorageError:") + e.what();
    } catch (const ECDStreamError& e) {
        return std::string("ECDStreamError:") + e.what();
    } catch (const ECompDocError& e) {
        return std::string("ECompDocError:") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error:") + e.what();
    }
    return "none";
}

template <typename Raised, typename Parent>
std::string CaughtByParent(const char* text) {
    try {
        throw Raised(text);
    } catch (const Parent& e) {
        return e.what();
    }
}

TEST(OrvExceptions, EachClassKeepsItsText) {
    EXPECT_EQ("EOrvException:Value out of range", CaughtAs([] { throw EOrvException("Value out of range"); }));
    EXPECT_EQ("EParameterError:Invalid row", CaughtAs([] { throw EParameterError("Invalid row"); }));
    EXPECT_EQ("EEntryError:Invalid cursor position",
              CaughtAs([] { throw EEntryError("Invalid cursor position"); }));
    EXPECT_EQ("EInvalidParameter:ERROR. Invalid AidKey value:$2A",
              CaughtAs([] { throw EInvalidParameter("ERROR. Invalid AidKey value:$2A"); }));
    EXPECT_EQ("ECompDocError:failed enumeration", CaughtAs([] { throw ECompDocError("failed enumeration"); }));
    EXPECT_EQ("ECDStorageError:storage open failed: x",
              CaughtAs([] { throw ECDStorageError(std::string("storage open failed: x")); }));
    EXPECT_EQ("ECDStreamError:stream open failed", CaughtAs([] { throw ECDStreamError("stream open failed"); }));
}

TEST(OrvExceptions, CaughtByTheirParents) {
    EXPECT_EQ("a", (CaughtByParent<EParameterError, EOrvException>("a")));
    EXPECT_EQ("b", (CaughtByParent<EEntryError, EOrvException>("b")));
    EXPECT_EQ("c", (CaughtByParent<EInvalidParameter, EOrvException>("c")));
    EXPECT_EQ("d", (CaughtByParent<ECDStorageError, ECompDocError>("d")));
    EXPECT_EQ("e", (CaughtByParent<ECDStreamError, ECompDocError>("e")));
    EXPECT_EQ("f", (CaughtByParent<EOrvException, std::runtime_error>("f")));
    EXPECT_EQ("g", (CaughtByParent<ECompDocError, std::runtime_error>("g")));
}

TEST(OrvExceptions, StorageErrorsAreNotEngineErrors) {
    const auto caughtAsEngine = [](const std::function<void()>& raise) {
        try {
            raise();
        } catch (const EOrvException&) {
            return true;
        } catch (const std::exception&) {
            return false;
        }
        return false;
    };
    EXPECT_FALSE(caughtAsEngine([] { throw ECDStorageError("x"); }));
    EXPECT_FALSE(caughtAsEngine([] { throw ECompDocError("x"); }));
    EXPECT_TRUE(caughtAsEngine([] { throw EEntryError("x"); }));
}

}  // namespace
}  // namespace orv
