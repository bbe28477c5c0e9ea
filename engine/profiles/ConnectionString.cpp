/*
 * Splits a connection string at its semicolons and either matches each piece against the key
 * tables to build a host and a list of pairs, or rewrites the password values and joins the pieces
 * again. Both paths start from Segments, whose views point into the caller's text, so that text
 * must outlive them; the results are copies. The dialect decides which keys are known and how
 * values are trimmed when parsing, but plays no part in the password path. No state is kept
 * between calls.
 */
#include "engine/profiles/ConnectionString.h"

#include <functional>

#include "engine/profiles/PasswordProtection.h"
#include "engine/base/Variant.h"

namespace orv {
namespace {

// The cast keeps bytes from 0x80 up out of the blanks: where char is signed they would compare as
// negative. Control characters count as blanks too.
bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsTrimmable(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsTrimmable(text.back())) text.remove_suffix(1);
    return text;
}

bool InPrinterDialect(ConnectionKey key) {
    using K = ConnectionKey;
    switch (key) {
    case K::Tbl: case K::Cp: case K::Dbg: case K::Trm: case K::Port: case K::Dev:
    case K::GwPort: case K::GwIp: case K::GwUsr: case K::GwPwd: case K::Ext:
        return true;
    default:
        return false;
    }
}

bool IsPrinterDialect(ConnectionDialect dialect) {
    return dialect == ConnectionDialect::Tn3287 || dialect == ConnectionDialect::Tn3812;
}

bool InDialect(const ConnectionKeyRow& row, ConnectionDialect dialect) {
    // The printer dialects go by their own key list, so the row's scope is not looked at for them.
    if (IsPrinterDialect(dialect)) return InPrinterDialect(row.key);
    switch (row.scope) {
    case ConnectionKeyScope::Only3270:
        return dialect == ConnectionDialect::Tn3270;
    case ConnectionKeyScope::Only5250:
        return dialect == ConnectionDialect::Tn5250;
    case ConnectionKeyScope::Both:
        break;
    }
    return true;
}

bool Trimmed(const ConnectionKeyRow& row, ConnectionDialect dialect) {
    if (IsPrinterDialect(dialect)) return row.key != ConnectionKey::Port && row.key != ConnectionKey::GwPort;
    const ConnectionKeyTrim trim = row.trim;
    return trim == ConnectionKeyTrim::Always ||
           (trim == ConnectionKeyTrim::In3270 && dialect == ConnectionDialect::Tn3270);
}

// Empty pieces are kept: "a;;b" gives "a", "" and "b". Even an empty text gives one empty segment,
// which is why ParseConnectionString can take front() unchecked.
std::vector<std::string_view> Segments(std::string_view text) {
    std::vector<std::string_view> segments;
    for (;;) {
        const auto semicolon = text.find(';');
        segments.push_back(text.substr(0, semicolon));
        if (semicolon == std::string_view::npos) return segments;
        text.remove_prefix(semicolon + 1);
    }
}

bool IsPasswordSegment(std::string_view segment) {
    // Both keys are compared at the start of the segment, so "PWD=" does not match inside
    // "GWPWD=".
    for (std::string_view key : {std::string_view("PWD="), std::string_view("GWPWD=")}) {
        if (segment.size() >= key.size() && EqualsIgnoringCase(segment.substr(0, key.size()), key)) return true;
    }
    return false;
}

// Each password segment's value through change; the rest as it stands.
std::string MapPasswordValues(std::string_view text, const std::function<std::string(std::string_view)>& change) {
    std::string result;
    bool first = true;
    for (std::string_view segment : Segments(text)) {
        // A flag is needed here, as testing result for emptiness would lose the first ";" of a
        // text such as ";PWD=x".
        if (!first) result += ';';
        first = false;
        if (!IsPasswordSegment(segment)) {
            result += segment;
            continue;
        }
        const auto keyEnd = segment.find('=') + 1;
        result += segment.substr(0, keyEnd);
        if (keyEnd < segment.size()) result += change(segment.substr(keyEnd));
    }
    return result;
}

}  // namespace

const ConnectionKeyRow* MatchConnectionKey(std::string_view segment, ConnectionDialect dialect) {
    const auto startsWith = [segment](const ConnectionKeyRow& row) {
        // The "=" in the row's text ends the comparison, so "SSLMethod=1" does not match "SSL="
        // although that row comes first.
        return segment.size() >= row.text.size() && EqualsIgnoringCase(segment.substr(0, row.text.size()), row.text);
    };
    for (const ConnectionKeyRow& row : kConnectionKeys) {
        if (InDialect(row, dialect) && startsWith(row)) return &row;
    }
    if (dialect != ConnectionDialect::Tn3812) return nullptr;
    for (const ConnectionKeyRow& row : kPrinter3812Keys) {
        if (startsWith(row)) return &row;
    }
    return nullptr;
}

ParsedConnectionString ParseConnectionString(std::string_view text, ConnectionDialect dialect) {
    ParsedConnectionString parsed;
    const std::vector<std::string_view> segments = Segments(text);
    parsed.host = std::string(segments.front());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ConnectionKeyRow* row = MatchConnectionKey(segments[i], dialect);
        if (!row) continue;
        // For "HOST=abc;PORT=23" the host is the whole "HOST=abc", and pairs[0] holds abc under
        // the key Host.
        if (i == 0) parsed.hostIsPair = true;
        std::string_view value = segments[i].substr(row->text.size());
        if (Trimmed(*row, dialect)) {
            value = TrimLeft(value);
            // In Tn5250, "DEV= A ;SUFFIX= B " gives "A " and "B": only the last segment loses its
            // trailing blanks there.
            if (i + 1 == segments.size() || IsPrinterDialect(dialect)) value = TrimRight(value);
        }
        parsed.pairs.push_back(ConnectionPair{row->key, std::string(value)});
    }
    return parsed;
}

std::string ProtectConnectionStringPasswords(std::string_view text) {
    return MapPasswordValues(text, [](std::string_view value) { return ProtectPassword(value); });
}

std::string UnprotectConnectionStringPasswords(std::string_view text) {
    return MapPasswordValues(text, [](std::string_view value) { return UnprotectPassword(value); });
}

}  // namespace orv
