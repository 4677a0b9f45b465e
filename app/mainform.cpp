#include "app/mainform.h"

#include "app/board/boardrecorder.h"
#include "app/board/boardstate.h"
#include "app/boardannouncer.h"
#include "app/panelhistory.h"
#include "app/panelmenu.h"
#include "app/recordmenu.h"
#include "app/serial/boardline.h"
#include "app/serial/boardprotocol.h"
#include "app/serial/devicereturn.h"
#include "app/serial/serialcontrol.h"
#include "app/storedlayout.h"
#include "controls/LED/led.h"
#include "toolkit/application.h"
#include "toolkit/exception.h"
#include "toolkit/guarded.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"
#include "toolkit/timer.h"

#include <QAction>

using namespace Qt::StringLiterals;

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent)
    : TForm(parent)
{
    Form1 = this;
    m_board = new BoardState(this);
    m_recorder = new BoardRecorder(*m_board, this);
    m_history = new PanelHistory(m_board, this);
    new BoardAnnouncer(m_board, this);
    setCaption(QString::fromLatin1(StoredLayout::Caption));
    QFont font(QString::fromLatin1(StoredLayout::FontFamily));
    font.setPixelSize(StoredLayout::FontPixelHeight);
    setFont(font);
    StoredLayout::CreateControls(*this, *this);
    // A screen reader reads the status text as labelled by "Status:".
    Label1->setBuddy(Statelbl);
    // A device that vanished is closed by the serial control; the status line
    // must not go on claiming the connection. The panel then waits for the
    // device to be back; the selection stays, so Connect opens it too.
    m_deviceReturn = new DeviceReturn(this);
    connect(MSComm1, &TMSComm::deviceGone, this, [this] {
        Statelbl->setCaption(u"Disconnected"_s);
        Statelbl->setFontColor(clRed);
        m_board->portGone();
        waitForReturn();
    });
    connect(ComSetRadio, &TRadioGroup::itemIndexChanged, m_deviceReturn, [this](int index) {
        if (index != MSComm1->CommPort())
            m_deviceReturn->stop();
    });
    // A tick that finds nothing waiting lets Timer1 sleep; bytes or a failure
    // wake it for the next instant of its 10 ms grid, where the free-running
    // poll would have read them.
    connect(MSComm1, &TMSComm::inputWaiting, Timer1, &TTimer::wake);
    m_panelMenu = new PanelMenu(this);
    connect(m_panelMenu->addItem(u"History\u2026"_s, QKeySequence(Qt::CTRL | Qt::Key_H)),
        &QAction::triggered, m_history, &PanelHistory::showWindow);
    m_recordMenu
        = new RecordMenu(*this, *m_recorder, m_panelMenu->addItem(u"Record to File\u2026"_s));
    setOwnFrame(StoredLayout::SizingFrameWidth, StoredLayout::CaptionHeight);
    setClientSize(StoredLayout::ClientSize.width(), StoredLayout::ClientSize.height());
    placeFrameAt(StoredLayout::FramePosition.x(), StoredLayout::FramePosition.y());
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::ExitbtnClick(QObject *)
{
    m_deviceReturn->stop();
    close();
}

void TForm1::ConnectbtnClick(QObject *Sender)
{
    m_deviceReturn->stop();
    // Each test reads the selection afresh: a message box runs the event
    // loop, yet the window is disabled under it, so at most one test matches.
    if (ComSetRadio->ItemIndex() == 0)
        ShowMessage(Sender, u"Please Select Com Port"_s);
    // Item n is Com n (item 0 is None). The handler names the port itself;
    // it does not read the radio items' texts.
    for (short port = BoardLine::FirstPort; port <= BoardLine::LastPort; ++port) {
        if (ComSetRadio->ItemIndex() != port)
            continue;
        if (MSComm1->PortOpen())
            ShowMessage(Sender, u"Port Already Open"_s);
        else {
            PortOpen(port, BoardLine::PortName(port));
            m_board->portConnected(port);
        }
    }
}

void TForm1::PortOpen(short port, const QString &name)
{
    openPort(port, name, Look::Anew);
}

void TForm1::openPort(short port, const QString &name, Look look)
{
    MSComm1->setSettings(BoardLine::Settings());
    MSComm1->setDTREnable(true);
    MSComm1->setRTSEnable(true);
    MSComm1->setCommPort(port);
    if (look == Look::Prepared)
        MSComm1->openAsPrepared();
    else
        MSComm1->setPortOpen(true);
    // The number Com n was given is kept in ports.conf once it has worked.
    MSComm1->portFinder().connected();
    Statelbl->setCaption(u"Connected: "_s + name);
    Statelbl->setFontColor(clLime);
}

void TForm1::DisConbtnClick(QObject *)
{
    m_deviceReturn->stop();
    MSComm1->setPortOpen(false);
    m_board->portDisconnected();
    MSComm1->setDTREnable(false);
    MSComm1->setRTSEnable(false);
    Statelbl->setCaption(u"Disconnected"_s);
    Statelbl->setFontColor(clRed);
    ComSetRadio->setItemIndex(0);
}

void TForm1::waitForReturn()
{
    const short port = MSComm1->CommPort();
    const QByteArray name = MSComm1->openedName();
    if (!MSComm1->openedReturnCanBeTold())
        return;
    m_deviceReturn->waitFor(name, MSComm1->openedTarget(), [this, port, name] {
        // Com n may name another device by now; that one is for Connect.
        // The opening below takes this same look.
        if (MSComm1->portFinder().prepare(port).device != name)
            return false;
        // The "is gone" report waits for the next tick, and an opening
        // clears it: it goes out first, so that each loss is told once.
        RunGuarded([this] { MSComm1->InBufferCount(); });
        // Not there yet, or not usable yet: udev sets a new node's group and
        // mode a moment after making it, and a modem manager may probe a new
        // adapter for seconds. No report while it returns.
        if (!SucceedsQuietly(
                [this, port] { openPort(port, BoardLine::PortName(port), Look::Prepared); }))
            return false;
        MSComm1->lineTrace().returned(port, name, MSComm1->openedTarget());
        m_board->portReturned();
        return true;
    });
}

void TForm1::RelayOn(TLabel *label, QChar digit)
{
    label->setCaption(u"Relay"_s + digit + u" On"_s);
    label->setFontColor(clLime);
}

void TForm1::RelayOff(TLabel *label, QChar digit)
{
    label->setCaption(u"Relay"_s + digit + u" Off"_s);
    label->setFontColor(clRed);
}

void TForm1::Timer1Timer(QObject *)
{
    // The interval is written before the serial control is touched, so even
    // a failing first tick moves the timer from 1000 ms to 10 ms.
    Timer1->setInterval(BoardLine::PollInterval);
    MSComm1->setInputLen(BoardProtocol::FrameLength);
    if (MSComm1->InBufferCount() == 0) {
        // Until something arrives, every tick would find the same nothing.
        Timer1->sleep();
        return;
    }
    const QByteArray frame = MSComm1->ReceiveData().toString().toLatin1();
    MSComm1->lineTrace().read(frame);
    const std::optional<BoardProtocol::Report> report = BoardProtocol::DecodeFrame(frame);
    if (!report)
        return;

    using Kind = BoardProtocol::Report::Kind;
    switch (report->kind) {
    case Kind::Temperature:
        Tmplbl->setCaption(u"Temp: "_s + QString::number(report->number));
        break;
    case Kind::Relay: {
        TLabel *const labels[] = { R1lbl, R2lbl, R3lbl, R4lbl };
        TLabel *label = labels[report->number - 1];
        const QChar digit(u'0' + report->number);
        if (report->on)
            RelayOn(label, digit);
        else
            RelayOff(label, digit);
        break;
    }
    case Kind::Input: {
        TLED *const leds[] = { LED1, LED2, LED3, LED4 };
        leds[report->number - 1]->setLEDOn(report->on);
        break;
    }
    }
    m_board->report(*report);
}

void TForm1::sendCommand(int relay, bool on, QObject *sender)
{
    const char command = BoardProtocol::BoardCommand(relay, on);
    MSComm1->setTransmitData(QString(QLatin1Char(command)));
    MSComm1->lineTrace().sent(command, sender);
}

void TForm1::R1OnbtnClick(QObject *Sender)
{
    sendCommand(1, true, Sender);
}
void TForm1::R1OffbtnClick(QObject *Sender)
{
    sendCommand(1, false, Sender);
}
void TForm1::R2OnbtnClick(QObject *Sender)
{
    sendCommand(2, true, Sender);
}
void TForm1::R2OffbtnClick(QObject *Sender)
{
    sendCommand(2, false, Sender);
}
void TForm1::R3OnbtnClick(QObject *Sender)
{
    sendCommand(3, true, Sender);
}
void TForm1::R3OffbtnClick(QObject *Sender)
{
    sendCommand(3, false, Sender);
}
void TForm1::R4OnbtnClick(QObject *Sender)
{
    sendCommand(4, true, Sender);
}
void TForm1::R4OffbtnClick(QObject *Sender)
{
    sendCommand(4, false, Sender);
}
