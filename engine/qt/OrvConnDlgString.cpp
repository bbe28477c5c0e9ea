// Unity builds compile this file alone: other sources of its library use the same file-local names.
// The dialog's own reading and writing of connection strings: the controls, not a session,
// are what the keys set and what the string is built from.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include "engine/base/TextCase.h"
#include "engine/qt/OrvConnDlg.h"
#include "engine/session/OrvTelnet.h"
#include "platform/qt/Latin1.h"

namespace orv {

namespace {

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Engine text is 8-bit; the dialog converts at its edge.
std::string Text(const QString& text) { return text.toLatin1().toStdString(); }
std::string Text(const QLineEdit* edit) { return Text(edit->text()); }
// The index of the entry named text (compared without case), -1 when none.
int EntryIndex(const QComboBox* list, const std::string& text) {
    for (int i = 0; i < list->count(); ++i)
        if (SameText(Text(list->itemText(i)), text)) return i;
    return -1;
}

void SelectEntry(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    if (index < 0 && list->isEditable()) list->setEditText({});
}

// Drops the segment at the front when it begins with key, up to and with the next "&".
std::string_view SkipSegment(std::string_view rest, std::string_view key) {
    if (!StartsWithText(rest, key)) return rest;
    const auto amp = rest.find('&');
    return amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
}

int NumberOr0(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

void AppendKey(std::string& text, const char* key, const std::string& value) {
    if (Trimmed(value).empty()) return;
    text += ';';
    text += key;
    text += value;
}

}  // namespace

void TOrvConnDlg::ApplyConnectionString(const std::string& text) {
    m_connectionString = text;
    m_codePage->setCurrentText(QString::fromLatin1(kDefaultCodePage));
    m_address->clear();
    m_port->setText(QStringLiteral("23"));
    m_keepAlive->setChecked(m_scratch != nullptr && m_scratch->KeepAlive());
    m_termType->setCurrentIndex(EntryIndex(m_termType, DefaultTerminalType()));
    const std::string type = SessionType();
    m_extended->setText(SameText(type, "TN3287") ? QStringLiteral("Associate") : QStringLiteral("TN Extended"));
    m_extended->setVisible(!Is3812());
    if (Is3812()) m_security->hide();
    m_extended->setChecked(true);
    ClearKeyedValues();
    m_gatewayUser.clear();
    m_gatewayPassword.clear();
    m_gatewayAddress.clear();
    m_gatewayPort.clear();

    std::string_view rest = text;
    if ((StartsWithText(rest, "HTTP://") || StartsWithText(rest, "HTTPS://")) &&
        rest.find('?') != std::string_view::npos)
        rest.remove_prefix(rest.find('?') + 1);
    std::string_view keys = rest;
    if (StartsWithText(rest, "CONNSTRING=")) {
        rest.remove_prefix(std::string_view("CONNSTRING=").size());
        const auto amp = rest.find('&');
        m_address->setText(Latin1(std::string(rest.substr(0, amp))));
        keys = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        keys = SkipSegment(SkipSegment(keys, "CONNTYPE="), "CONNPARAM=");
    } else {
        m_address->setText(Latin1(std::string(rest.substr(0, rest.find(';')))));
    }
    while (!keys.empty()) {
        const auto end = keys.find(';');
        const std::string_view segment = keys.substr(0, end);
        const auto equals = segment.find('=');
        if (equals != std::string_view::npos)
            ApplyKey(UpperAscii(segment.substr(0, equals + 1)), std::string(segment.substr(equals + 1)));
        keys = end == std::string_view::npos ? std::string_view() : keys.substr(end + 1);
    }
}

void TOrvConnDlg::ApplyKey(const std::string& key, const std::string& value) {
    const auto check = [&](QCheckBox* box, bool on) { box->setChecked(on); };
    const auto edit = [&](QLineEdit* line, const std::string& v) { line->setText(Latin1(v)); };
    if (key == "TBL=") return edit(m_tableName, value);
    if (key == "CP=") return m_codePage->setCurrentIndex(std::max(0, EntryIndex(m_codePage, value)));
    if (key == "DBG=") return check(m_debug, NumberOr0(value) > 0);
    if (key == "EXT=") return check(m_extended, SameText(value, "Y"));
    if (key == "KA=") return check(m_keepAlive, SameText(value, "Y"));
    if (key == "TRM=") {
        const int index = EntryIndex(m_termType, value);
        return m_termType->setCurrentIndex(index >= 0 ? index : EntryIndex(m_termType, DefaultTerminalType()));
    }
    if (key == "PORT=") return edit(m_port, value);
    if (key == "DEV=") return edit(m_luName, UpperAscii(Trimmed(value)));
    std::string* kept = key == "USR="      ? &m_userId
                        : key == "PWD="    ? &m_password
                        : key == "GWPORT=" ? &m_gatewayPort
                        : key == "GWIP="   ? &m_gatewayAddress
                        : key == "GWUSR="  ? &m_gatewayUser
                        : key == "GWPWD="  ? &m_gatewayPassword
                                           : nullptr;
    if (kept != nullptr) {
        *kept = key == "GWPORT=" ? value : Trimmed(value);
        return;
    }
    if (key == "SSL=") return check(m_ssl, value == "1");
    if (key == "MSGQNAME=") return edit(m_msgQueueName, Trimmed(value));
    if (key == "MSGQLIB=") return edit(m_msgQueueLib, Trimmed(value));
    if (key == "WSCSTLIB=") return edit(m_wscstLib, Trimmed(value));
    if (key == "MFRTYPMDL=") return edit(m_printerType, Trimmed(value));
    if (key == "PPRSRC1=") return SelectEntry(m_paper, EntryIndex(m_paper, Trimmed(value)));
    if (key == "ENVELOPE=") return SelectEntry(m_envelope, EntryIndex(m_envelope, Trimmed(value)));
}

// A value the string does not name must not stay from the string shown before: picking
// another profile would write it into that one.
void TOrvConnDlg::ClearKeyedValues() {
    m_tableName->setText(QString::fromLatin1(kDefaultTable));
    m_debug->setChecked(false);
    m_ssl->setChecked(false);
    m_luName->clear();
    m_userId.clear();
    m_password.clear();
    m_msgQueueName->clear();
    m_msgQueueLib->setText(QStringLiteral("*LIBL"));
    m_wscstLib->setText(QStringLiteral("*NONE"));
    m_printerType->setText(QStringLiteral("*NONE"));
    m_paper->setCurrentIndex(0);
    m_envelope->setCurrentIndex(0);
}

std::string TOrvConnDlg::BuildConnectionString() {
    const std::string address = Trimmed(Text(m_address));
    const std::string portText = Text(m_port);
    const bool portOk = !Trimmed(portText).empty() &&
                        std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; });
    QLineEdit* wrong = address.empty() ? m_address : (!portOk ? m_port : nullptr);
    if (wrong != nullptr) {
        wrong->setFocus();
        throw std::runtime_error(kInvalidInput);
    }
    std::string text = address;
    const std::string port = Trimmed(portText);
    if (port != "23") text += ";PORT=" + port;
    const std::string terminal = Text(m_termType->currentText());
    const std::string type = SessionType();
    if ((SameText(type, "TN3270") && terminal != "IBM-3278-2-E") ||
        (SameText(type, "TN5250") && terminal != "IBM-3179-2"))
        text += ";TRM=" + terminal;
    AppendKey(text, "DEV=", Text(m_luName));
    text += m_keepAlive->isChecked() ? ";KA=Y" : ";KA=N";
    if (m_debug->isChecked()) text += ";DBG=9";
    text += m_extended->isChecked() ? ";EXT=Y" : ";EXT=N";
    AppendKey(text, "USR=", m_userId);
    AppendKey(text, "PWD=", m_password);
    if (m_ssl->isChecked()) text += ";SSL=1";
    AppendKey(text, "GWUSR=", m_gatewayUser);
    AppendKey(text, "GWPWD=", m_gatewayPassword);
    AppendKey(text, "GWIP=", m_gatewayAddress);
    AppendKey(text, "GWPORT=", m_gatewayPort);
    AppendKindKeys(text);
    text += ";CP=" + Text(m_codePage->currentText());
    const std::string table = Text(m_tableName);
    if (table != kDefaultTable) text += ";TBL=" + table;
    return text;
}

void TOrvConnDlg::AppendKindKeys(std::string& text) const {
    if (!Is3812()) return;
    AppendKey(text, "MSGQNAME=", Text(m_msgQueueName));
    AppendKey(text, "MSGQLIB=", Text(m_msgQueueLib));
    AppendKey(text, "WSCSTLIB=", Text(m_wscstLib));
    AppendKey(text, "MFRTYPMDL=", Text(m_printerType));
    AppendKey(text, "PPRSRC1=", Text(m_paper->currentText()));
    AppendKey(text, "ENVELOPE=", Text(m_envelope->currentText()));
}

}  // namespace orv
