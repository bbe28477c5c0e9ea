#pragma once
// One location of a profile store: a local file, or a remote one fetched over HTTP or
// HTTPS into a temporary copy. Owned by its store, which outlives it. Main thread only.
#include "engine/profiles/ProfileDocument.h"

#include <memory>
#include <string>
#include <string_view>

namespace orv {

class TOrvProfiles;

// A file name as the file system compares it: "\" and "/" both separate folders, repeated
// separators count once, letter case counts.
std::string NormalizedFileName(std::string_view fileName);
bool SameFileName(std::string_view a, std::string_view b);

class TRmFile final {
public:
    TRmFile(TOrvProfiles& owner, std::string name, bool deleteOnRelease);
    // Deletes LocalFileName when DeleteOnRelease is on; errors are ignored.
    ~TRmFile();
    TRmFile(const TRmFile&) = delete;
    TRmFile& operator=(const TRmFile&) = delete;

    TOrvProfiles& Owner() const { return m_owner; }
    const std::string& Name() const { return m_name; }

    // The file name or URL as set.
    const std::string& FileName() const { return m_fileName; }
    // Resolves the name; the same name changes nothing. A name starting with "http:" or
    // "https:" (any case) makes the location read-only and is fetched at once through the
    // owner's HTTP client into a temporary copy, deleted again when the location lets it
    // go; a status other than 200 leaves the location without a file. A failed fetch
    // raises the client's error (EInetError); a URL the client refuses is taken as a local
    // name. A local name may start with "file://"; one that does not start with "/" or "\"
    // lies in the module's folder. The cached document is dropped.
    void SetFileName(const std::string& fileName);

    // The file actually read and written; empty when there is none.
    const std::string& LocalFileName() const { return m_localFileName; }
    // True for a URL, and for an existing local file that no one may write.
    bool ReadOnly() const { return m_readOnly; }
    bool DeleteOnRelease() const { return m_deleteOnRelease; }
    void SetDeleteOnRelease(bool on) { m_deleteOnRelease = on; }

    // The parsed file, once someone needed it; shared with other locations on the file.
    const std::shared_ptr<ProfileDocument>& Document() const { return m_document; }
    void SetDocument(std::shared_ptr<ProfileDocument> document) { m_document = std::move(document); }

private:
    void ReleaseLocalFile();
    bool Fetch(const std::string& url);
    void ResolveLocal(std::string_view fileName);

    TOrvProfiles& m_owner;
    std::string m_name;
    std::string m_fileName;
    std::string m_localFileName;
    bool m_readOnly = false;
    bool m_deleteOnRelease;
    std::shared_ptr<ProfileDocument> m_document;
};

}  // namespace orv
