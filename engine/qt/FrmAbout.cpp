/*
 * Draws a frameless dialog that serves both as a timed splash and as a modal about box. Execute
 * sets m_aboutMode before the dialog is shown, and showEvent picks the look from it: a frame and a
 * Close button, or a running timer and a wait cursor. The splash closes itself through
 * SplashTimeUp, the about box by its button or a click on the panel. The product text is shared by
 * all instances, and InstallAboutBox makes the box available to QtPrompter.
 */
#include "engine/qt/FrmAbout.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "platform/qt/QtPrompter.h"

namespace orv {

namespace {

constexpr int kWidth = 550;
constexpr int kHeight = 352;
// Two less than the window height: placed at y 1, the picture leaves one row free above and below.
constexpr int kPictureHeight = 350;
constexpr const char* kProductTitle = "Sorbel";

// Our own picture: a dark blue field with a green-phosphor screen on the left.
QPixmap AboutPicture() {
    QPixmap picture(kWidth, kPictureHeight);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, kWidth, kPictureHeight);
    sky.setColorAt(0, QColor(8, 24, 64));
    sky.setColorAt(1, QColor(0, 0, 0));
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 110, 140), 3));
    painter.setBrush(QColor(10, 14, 10));
    painter.drawRoundedRect(QRect(30, 70, 220, 170), 12, 12);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(14);
    painter.setFont(mono);
    painter.setPen(QColor(60, 220, 90));
    const char* lines[] = {"SIGN ON", "User  . . . ____", "Password  . ____", "", "F3=Exit  Enter"};
    // The baselines run 100, 124, 148, 172 and 196, inside the screen drawn from 70 to 240.
    int y = 100;
    for (const char* line : lines) {
        painter.drawText(48, y, QString::fromLatin1(line));
        y += 24;
    }
    painter.setBrush(QColor(90, 110, 140));
    painter.drawRect(QRect(110, 240, 60, 18));
    painter.drawRoundedRect(QRect(60, 258, 160, 14), 4, 4);
    return picture;
}

std::string& TheProductText() {
    // A local static is built on first use, so a caller that runs during static initialisation
    // finds it ready.
    static std::string text;
    return text;
}

}  // namespace

// Zero parts are left out: 2, 1, 0, 0 gives "2.1"; 2, 1, 0, 7 gives "2.1 Build 7"; 2, 1, 3, 7
// gives "2.1.3 Build 7".
std::string AboutVersionText(int major, int minor, int release, int build) {
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    if (release != 0) text += "." + std::to_string(release);
    if (build != 0) text += " Build " + std::to_string(build);
    return text;
}

std::string AboutText() {
    return std::string(kProductTitle) + " V " +
           AboutVersionText(ORV_VERSION_MAJOR, ORV_VERSION_MINOR, ORV_VERSION_PATCH, ORV_VERSION_TWEAK);
}

void TfrmAbout::SetProductText(std::string text) { TheProductText() = std::move(text); }

std::string TfrmAbout::ProductText() { return TheProductText(); }

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_panel2(new QFrame),
      m_label(new QLabel),
      m_close(new QPushButton(QStringLiteral("Close"))),
      m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(kWidth, kHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    auto* panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel1);
    auto* inner = new QVBoxLayout(panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    // Adding m_panel2 to this layout makes panel1 its parent, which showEvent relies on for its
    // cast.
    inner->addWidget(m_panel2);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->installEventFilter(this);
    auto* image = new QLabel(m_panel2);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(AboutPicture());
    image->setGeometry(0, 1, kWidth, kPictureHeight);
    // Clicks pass through the picture, and likewise the label, to m_panel2, where the event filter
    // catches them.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setParent(m_panel2);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(280, 88, 265, 193);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent; font-size: 20px;"));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_close->setParent(m_panel2);
    m_close->setObjectName(QStringLiteral("Button1"));
    m_close->setGeometry(440, 296, 90, 28);
    m_close->hide();
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // The timer is only set up here; showEvent starts it, and only for a splash.
    m_timer->setInterval(kSplashMs);
    connect(m_timer, &QTimer::timeout, this, [this] { SplashTimeUp(); });
}

TfrmAbout::~TfrmAbout() {
    // Covers a splash destroyed before its time is up: Qt stacks override cursors, so each one set
    // needs one restore.
    if (m_busyCursor) QApplication::restoreOverrideCursor();
}

int TfrmAbout::Execute() {
    m_aboutMode = true;
    // Done before exec, because changing a window flag hides a window already shown.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    return exec();
}

void TfrmAbout::showEvent(QShowEvent* event) {
    const std::string product = ProductText();
    // Built at each show, so a product text set after construction still appears.
    m_label->setText(QString::fromLatin1((product.empty() ? AboutText() : product + "\n" + AboutText()).c_str()));
    auto* panel1 = static_cast<QFrame*>(m_panel2->parentWidget());
    if (m_aboutMode) {
        static_cast<QFrame*>(m_panel2)->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel1->setLineWidth(2);
        panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_close->show();
    } else {
        static_cast<QFrame*>(m_panel2)->setFrameStyle(QFrame::NoFrame);
        panel1->setFrameStyle(QFrame::NoFrame);
        m_close->hide();
        m_timer->start();
        // A repeated show restarts the timer but must not stack a second cursor.
        if (!m_busyCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    }
    QDialog::showEvent(event);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel2 && event->type() == QEvent::MouseButtonRelease && m_aboutMode) {
        // Cleared first, so a further release is not handled again; Execute sets it anew.
        m_aboutMode = false;
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::SplashTimeUp() {
    // The timer would otherwise repeat, as it is not single-shot.
    m_timer->stop();
    if (m_busyCursor) QApplication::restoreOverrideCursor();
    m_busyCursor = false;
    close();
}

void InstallAboutBox() {
    QtPrompter::SetAboutForm([](QWidget* parent, const std::string& productLine) {
        // An empty line keeps the text set earlier. The text must be in place before Execute,
        // because showEvent reads it.
        if (!productLine.empty()) TfrmAbout::SetProductText(productLine);
        TfrmAbout about(parent);
        about.Execute();
    });
}

}  // namespace orv
