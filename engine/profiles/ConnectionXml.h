#pragma once
// Binding of the session profile document: the element Connection and its children, one
// class per element type with a getter and a setter per attribute (value forms and handle
// rules: XmlBinding.h). The attributes of each element, their names and types, are its list
// in ConnectionProfile.h; a class here adds its child elements.
//
// Typed getters convert strictly: an integer or boolean attribute that is missing, empty or
// malformed raises EXmlConversionError, a missing text reads as empty. Session readers take
// almost every value through ReadProfileAttribute (ProfileAttribute.h), which falls back to
// the documented default instead. Password attributes hold whatever they are given; the
// session protects and unprotects them (ProfileAttribute.h), the binding never does.
#include <string>
#include <string_view>

#include "engine/profiles/ConnectionProfile.h"
#include "engine/profiles/ProfileAttribute.h"
#include "engine/profiles/XmlBinding.h"

namespace orv {

inline constexpr const char* kConnectionElement = "Connection";

class TXMLHostType;
class TXMLBackupsType;
class TXMLBackupHostType;
class TXMLDisplayTerminalType;
class TXMLPrinterType;
class TXMLPreferencesType;
class TXMLSocksType;
class TXMLSSLType;
class TXMLSSHType;
class TXMLVTOptionsType;
class TXMLFtpOptionsType;
class TXMLCharacterTableType;

// A row of the element's list (ConnectionProfile.h) as a getter Name() and a setter
// SetName(value), typed by the row's kind (ProfileBinding): Text and Password std::string
// and std::string_view, Integer std::int32_t, Boolean bool, Character char. The class names
// its rows AttributeRows.
#define ORV_PROFILE_ACCESSORS(name, ...)                                                         \
    ProfileBinding<AttributeRows::k##name.kind>::Value name() const {                            \
        return ProfileBinding<AttributeRows::k##name.kind>::Get(*this, AttributeRows::k##name);  \
    }                                                                                            \
    void Set##name(ProfileBinding<AttributeRows::k##name.kind>::Param value) {                   \
        ProfileBinding<AttributeRows::k##name.kind>::Set(*this, AttributeRows::k##name, value);  \
    }

// <Connection>: the root element: a session's connection settings.
class TXMLConnectionType final : public XmlNode {
    using AttributeRows = ConnectionAttributes;

public:
    using XmlNode::XmlNode;

    ORV_CONNECTION_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
    TXMLHostType Host() const;
    TXMLFtpOptionsType FtpOptions() const;
    TXMLVTOptionsType VtOptions() const;
    TXMLDisplayTerminalType Display() const;
    TXMLPrinterType Printer() const;
    TXMLPreferencesType Preferences() const;
    TXMLSocksType Socks() const;
    TXMLSSLType SSL() const;
    TXMLSSHType SSH() const;
    TXMLCharacterTableType Table() const;
};

// <Host>: the main host and the transport settings.
class TXMLHostType final : public XmlNode {
    using AttributeRows = HostAttributes;

public:
    using XmlNode::XmlNode;

    ORV_HOST_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
    TXMLBackupsType Backups() const;
};

// <Host>: one backup host, an item of Backups.
class TXMLBackupHostType final : public XmlNode {
    using AttributeRows = BackupHostAttributes;

public:
    using XmlNode::XmlNode;

    ORV_BACKUP_HOST_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

// <Backups>: the backup hosts in order, the children named Host.
class TXMLBackupsType final : public XmlNodeCollection<TXMLBackupHostType> {
public:
    static constexpr const char* kItemTag = "Host";

    TXMLBackupsType(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection(std::move(document), node, kItemTag) {}
};

// <Display>: the terminal.
class TXMLDisplayTerminalType final : public XmlNode {
    using AttributeRows = DisplayAttributes;

public:
    using XmlNode::XmlNode;
    static constexpr char kDefaultShortName =  // for an empty or missing short name
        DisplayAttributes::kHllApiPreferredShortName.defaultValue.front();

    ORV_DISPLAY_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

// <Printer>: the printer sessions' settings.
class TXMLPrinterType final : public XmlNode {
    using AttributeRows = PrinterAttributes;

public:
    using XmlNode::XmlNode;

    ORV_PRINTER_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

// <Preferences>: the names of the styles and maps chosen for the session.
class TXMLPreferencesType final : public XmlNode {
    using AttributeRows = PreferencesAttributes;

public:
    using XmlNode::XmlNode;

    ORV_PREFERENCES_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

// <Socks>: the SOCKS proxy.
class TXMLSocksType final : public XmlNode {
    using AttributeRows = SocksAttributes;

public:
    using XmlNode::XmlNode;

    ORV_SOCKS_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

// <SSL>: the TLS settings.
class TXMLSSLType final : public XmlNode {
    using AttributeRows = SslAttributes;

public:
    using XmlNode::XmlNode;

    ORV_SSL_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

// <SSH>: declared for SSH sessions; nothing reads or writes it.
class TXMLSSHType final : public XmlNode {
    using AttributeRows = SshAttributes;

public:
    using XmlNode::XmlNode;

    ORV_SSH_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

// <VtOptions>: declared for VT sessions; nothing reads or writes it.
class TXMLVTOptionsType final : public XmlNode {
    using AttributeRows = VtOptionsAttributes;

public:
    using XmlNode::XmlNode;

    ORV_VT_OPTIONS_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

// <FtpOptions>: declared for file transfer over FTP; nothing reads or writes it.
class TXMLFtpOptionsType final : public XmlNode {
    using AttributeRows = FtpOptionsAttributes;

public:
    using XmlNode::XmlNode;

    ORV_FTP_OPTIONS_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

// <Table>: the character translation.
class TXMLCharacterTableType final : public XmlNode {
    using AttributeRows = TableAttributes;

public:
    using XmlNode::XmlNode;

    ORV_TABLE_ATTRIBUTES(ORV_PROFILE_ACCESSORS)
};

#undef ORV_PROFILE_ACCESSORS

// The root of document bound; a document without a root element first gets an empty
// Connection. EXmlBindingError when the root element has another name.
TXMLConnectionType GetConnection(const XmlDocumentPtr& document);

// A new document whose root is an empty Connection; what a writer starts from.
TXMLConnectionType NewConnection();

// The 8-bit XML text parsed (the declaration put in front when it lacks one) and bound.
// EXmlBindingError when the text does not parse or its root is not Connection.
TXMLConnectionType ParseConnection(std::string_view text);

// The file read as 8-bit XML text and bound as ParseConnection does; EXmlBindingError
// also when the file cannot be read.
TXMLConnectionType LoadConnection(const std::string& fileName);

// The whole document that connection belongs to, in the file form of WriteXmlText.
std::string ConnectionText(const TXMLConnectionType& connection);

}  // namespace orv
