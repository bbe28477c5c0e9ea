#pragma once
// What a GUI program plugs into its sessions: the connection dialog behind every Telnet
// session's ShowEditor and CloseEditor, and the two TLS forms (the certificate question and
// the client-key password) of one session. The engine runs the TLS forms on the GUI thread
// while its reader waits.
//
// Threads: the GUI thread.
class QWidget;

namespace orv {

class TOrvTelnet;

// Installs the connection dialog as the sessions' editor: ShowEditor(null) runs it modally,
// ShowEditor(widget) embeds it in that QWidget (a native window handle means nothing here),
// CloseEditor closes an embedded one as OK or Cancel would.
void InstallConnectionEditor();
// Runs the connection dialog for session modally over parent; true when closed with OK.
bool ExecuteConnectionDialog(TOrvTelnet& session, QWidget* parent = nullptr);
// Sets both TLS forms of session: TOrvCertificateFrm and TOrvPasswordFrm.
void SetTlsForms(TOrvTelnet& session);

}  // namespace orv
