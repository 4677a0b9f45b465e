/*
 * Gives the code that creates the main window's controls a narrow base to work on: public pointers
 * to fill in and pure virtual handlers to call. TForm1 derives from it and hands itself to
 * StoredLayout::CreateControls() in its constructor; code that uses the controls has to run after
 * that call, because until then the pointers are null.
 */
#pragma once

class QObject;
class TBevel;
class TLED;
class TLabel;
class TMSComm;
class TRadioGroup;
class TSpeedButton;
class TTimer;

// The main window as its stored layout makes it (StoredLayout): the
// controls, each set when it is created, and the handlers their events
// call. The window (TForm1) is one; the layout needs nothing else of it.
class TForm1Controls {
public:
    TMSComm *MSComm1 = nullptr;
    TBevel *Bevel1 = nullptr;
    TBevel *Bevel2 = nullptr;
    // Its item index doubles as the port number: 0 is no port, 3 is Com3.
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
    // A board report's number picks the label by position: relay 3 is index 2 of the four, R3lbl.
    // LED1 to LED4 follow the same rule for inputs.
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

    virtual void ExitbtnClick(QObject *Sender) = 0;
    virtual void ConnectbtnClick(QObject *Sender) = 0;
    virtual void DisConbtnClick(QObject *Sender) = 0;
    virtual void Timer1Timer(QObject *Sender) = 0;
    virtual void R1OnbtnClick(QObject *Sender) = 0;
    virtual void R1OffbtnClick(QObject *Sender) = 0;
    virtual void R2OnbtnClick(QObject *Sender) = 0;
    virtual void R2OffbtnClick(QObject *Sender) = 0;
    virtual void R3OnbtnClick(QObject *Sender) = 0;
    virtual void R3OffbtnClick(QObject *Sender) = 0;
    virtual void R4OnbtnClick(QObject *Sender) = 0;
    virtual void R4OffbtnClick(QObject *Sender) = 0;

protected:
    TForm1Controls() = default;
    // Protected and not virtual: outside code cannot delete a window through this base, only as
    // the class that derives from it.
    ~TForm1Controls() = default;
    TForm1Controls(const TForm1Controls &) = delete;
    TForm1Controls &operator=(const TForm1Controls &) = delete;
};
