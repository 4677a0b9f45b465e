#pragma once

#include <QApplication>
#include <QString>

#include <memory>

class QAbstractNativeEventFilter;

// The application object. Its title is built from the executable's file name;
// it shows the error report for every failure raised in a handler, one report
// at a time, and offers the simple message box used for notices.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    static TApplication *instance();

    QString title() const;

    // Queues the error report for a failure. The report is shown from the
    // event loop, after the failing handler has returned, so that timers keep
    // ticking underneath it. While one report is waiting or on screen, further
    // failures are dropped: an error that repeats at every tick must not bury
    // the operator under boxes.
    void queueErrorReport(const QString &message);
    bool isShowingError() const { return m_showingError; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Ends the program as a close request from outside does, also while a
    // notice or an error report is open: every box goes, every window closes
    // and the event loop ends with exit code 0. From then on no box opens,
    // and a report still waiting is dropped. The same holds once the last
    // window has closed.
    void quitAtOnce();
    bool isQuitting() const { return m_quitting; }

    // SIGINT, SIGTERM and SIGHUP (the terminal that started the program went
    // away) end the program through quitAtOnce, so that it releases what it
    // holds on its normal path.
    void installTerminationSignalHandlers();

protected:
    // Takes the close request's EndProgramEventType (closerequest.h): it
    // ends the program through quitAtOnce.
    bool event(QEvent *event) override;

private:
    void showErrorReport(const QString &message);

    std::unique_ptr<QAbstractNativeEventFilter> m_closeRequestFilter;
    bool m_showingError = false;
    bool m_reportPending = false;
    bool m_quitting = false;
};

// The caption of the report of a failure that ends start-up, before the
// application title is of use: "Application Error".
QString ApplicationErrorCaption();

// That report: a modal box with the critical icon and one OK button.
void ShowApplicationError(const QString &text);

// The toolkit's simple message box: the text, no icon, centred on the
// screen, captioned with the application title.
void ShowMessage(const QString &text);
// The same for a notice that a handler raises for its Sender: when the
// Sender is a call from someone not at the screen (TRemoteCall), the text
// goes back with the call instead, and no box opens.
void ShowMessage(QObject *Sender, const QString &text);

// "PANEL.EXE" gives "Panel": the file name without its folder, cut at its
// first full stop, every character after the first in lower case.
QString ApplicationTitleFromPath(const QString &executablePath);
