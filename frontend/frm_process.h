#pragma once

#include <QWidget>

class QLabel;

namespace quillan {

// The progress window of a check or repair run: one line of text that the engine rewrites
// before each document type. Frameless and modeless; created at its first use (possibly
// hidden, when the engine writes its text first) and deleted when it closes.
class frmProcess : public QWidget {
    Q_OBJECT
public:
    explicit frmProcess(QWidget* owner = nullptr);

    // The one window, creating it hidden when there is none.
    static frmProcess* Get();
    // The window if it exists.
    static frmProcess* Existing();
    // Shows the window without waiting for the user (creating it when needed), owned by `owner`
    // so that it stays above it. Returns once the window is on screen and has painted its text,
    // so that it is seen before the run's first statement goes out.
    static void ShowProgress(QWidget* owner = nullptr);
    // Closes (and so destroys) the window when it exists.
    static void CloseProgress();
    // The text of Label1; the label sizes itself to it and a shown window repaints at once.
    // Nothing becomes visible by this.
    static void SetProgressText(const QString& text);

    static QString DesignedText();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image2 = nullptr;

private:
    void CentreOnScreen();
};

}  // namespace quillan
