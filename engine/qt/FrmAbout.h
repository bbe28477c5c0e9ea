#pragma once
// TfrmAbout: the about box of every component and control and, shown without Execute, the
// splash screen that closes itself after three seconds. The text is the product text set last
// in the process (a control's product line), when there is one, as its first line, then the
// product title, " V " and the version of the build (AboutVersionText). GUI thread only.
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QTimer;

namespace orv {

// "major.minor", then ".release" when it is not 0, then " Build n" when the build is not 0.
std::string AboutVersionText(int major, int minor, int release, int build);
// "Sorbel V " and the version this library was built as.
std::string AboutText();

class TfrmAbout final : public QDialog {
public:
    static constexpr int kSplashMs = 3000;

    // Process-wide, kept for every later box; empty shows the about text alone.
    static void SetProductText(std::string text);
    static std::string ProductText();

    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

    // About mode: an ordinary window, shown modally with its "Close" button.
    int Execute();
    bool AboutMode() const { return m_aboutMode; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SplashTimeUp();

    QWidget* m_panel2;
    QLabel* m_label;
    QPushButton* m_close;
    QTimer* m_timer;
    bool m_aboutMode = false;
    bool m_busyCursor = false;
};

// Makes this box the about box of the Qt prompter (the controls' AboutBox): the prompter's
// product line becomes the product text.
void InstallAboutBox();

}  // namespace orv
