#pragma once

#include "toolkit/form.h"

#include <QChar>

class BoardRecorder;
class BoardState;
class PanelHistory;
class PanelMenu;
class DeviceReturn;
class RecordMenu;
class TBevel;
class TLED;
class TTimer;
class TLabel;
class TMSComm;
class TRadioGroup;
class TSpeedButton;

// The panel's one window. Its controls are created from the stored layout
// and owned by the window. What the board last reported is shown in the
// captions and colours of its labels and the state of its indicators, and
// kept, with what became of the port, in the board's model (`board()`),
// which the tick writes where it decodes: whatever else reads the board's
// state reads the model, never a caption.
class TForm1 : public TForm {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    TMSComm *MSComm1 = nullptr;
    TBevel *Bevel1 = nullptr;
    TBevel *Bevel2 = nullptr;
    TRadioGroup *ComSetRadio = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Statelbl = nullptr;
    TSpeedButton *Connectbtn = nullptr;
    TSpeedButton *DisConbtn = nullptr;
    TSpeedButton *Exitbtn = nullptr;
    TLabel *Tmplbl = nullptr;
    TSpeedButton *R1Onbtn = nullptr;
    TSpeedButton *R1Offbtn = nullptr;
    TSpeedButton *R2Onbtn = nullptr;
    TSpeedButton *R2Offbtn = nullptr;
    TSpeedButton *R3Onbtn = nullptr;
    TSpeedButton *R3Offbtn = nullptr;
    TSpeedButton *R4Onbtn = nullptr;
    TSpeedButton *R4Offbtn = nullptr;
    TLabel *R1lbl = nullptr;
    TLabel *R2lbl = nullptr;
    TLabel *R3lbl = nullptr;
    TLabel *R4lbl = nullptr;
    TLED *LED1 = nullptr;
    TLED *LED2 = nullptr;
    TLED *LED3 = nullptr;
    TLED *LED4 = nullptr;
    TLabel *Label3 = nullptr;
    TTimer *Timer1 = nullptr;

    void ExitbtnClick(QObject *Sender);
    void ConnectbtnClick(QObject *Sender);
    void PortOpen(short port, const QString &name);
    void DisConbtnClick(QObject *Sender);
    void RelayOn(TLabel *label, QChar digit);
    void RelayOff(TLabel *label, QChar digit);
    void Timer1Timer(QObject *Sender);
    void R1OnbtnClick(QObject *Sender);
    void R1OffbtnClick(QObject *Sender);
    void R2OnbtnClick(QObject *Sender);
    void R2OffbtnClick(QObject *Sender);
    void R3OnbtnClick(QObject *Sender);
    void R3OffbtnClick(QObject *Sender);
    void R4OnbtnClick(QObject *Sender);
    void R4OffbtnClick(QObject *Sender);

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
