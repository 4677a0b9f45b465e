#pragma once

#include "app/mainformcontrols.h"
#include "toolkit/form.h"

#include <QChar>

class BoardRecorder;
class BoardState;
class PanelHistory;
class PanelMenu;
class DeviceReturn;
class RecordMenu;
class TLabel;

// The panel's one window. Its controls are created from the stored layout
// and owned by the window. What the board last reported is shown in the
// captions and colours of its labels and the state of its indicators, and
// kept, with what became of the port, in the board's model (`board()`),
// which the tick writes where it decodes: whatever else reads the board's
// state reads the model, never a caption.
class TForm1 : public TForm, public TForm1Controls {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    void ExitbtnClick(QObject *Sender) override;
    void ConnectbtnClick(QObject *Sender) override;
    void PortOpen(short port, const QString &name);
    void DisConbtnClick(QObject *Sender) override;
    void RelayOn(TLabel *label, QChar digit);
    void RelayOff(TLabel *label, QChar digit);
    void Timer1Timer(QObject *Sender) override;
    void R1OnbtnClick(QObject *Sender) override;
    void R1OffbtnClick(QObject *Sender) override;
    void R2OnbtnClick(QObject *Sender) override;
    void R2OffbtnClick(QObject *Sender) override;
    void R3OnbtnClick(QObject *Sender) override;
    void R3OffbtnClick(QObject *Sender) override;
    void R4OnbtnClick(QObject *Sender) override;
    void R4OffbtnClick(QObject *Sender) override;

    BoardState &board() const { return *m_board; }
    // The record of the board on disk, fed from board().
    BoardRecorder &recorder() const { return *m_recorder; }
    // Its item in the context menu; Ctrl+R works with the menu closed too.
    RecordMenu &recordMenu() const { return *m_recordMenu; }
    // The board's history since the start, and its window.
    PanelHistory &history() const { return *m_history; }
    // The client area's context menu.
    PanelMenu &panelMenu() const { return *m_panelMenu; }

private:
    // How an opening finds Com n's device: a look of its own, or the look a
    // return made just before to check that Com n still names its device.
    enum class Look { Anew, Prepared };
    void openPort(short port, const QString &name, Look look);
    void sendCommand(int relay, bool on, QObject *sender);
    void waitForReturn();

    // After a device went away: waits for it and opens it again as Connect
    // would, until Connect, Disconnect, another port or Exit.
    DeviceReturn *m_deviceReturn = nullptr;
    BoardState *m_board = nullptr;
    BoardRecorder *m_recorder = nullptr;
    RecordMenu *m_recordMenu = nullptr;
    PanelHistory *m_history = nullptr;
    PanelMenu *m_panelMenu = nullptr;
};

// The one main window, set when it is created.
extern TForm1 *Form1;
