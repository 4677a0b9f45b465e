#pragma once

#include "toolkit/remotecall.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class BoardRecorder;
class BoardState;
class TLabel;
class TMSComm;
class TRadioGroup;

// What the bus reads and works of the panel's window (TForm1): its controls,
// and the handlers of its buttons, each called with the Sender a click would
// pass. The window makes it (app/), so the bus stays below the window.
struct PanelWindow {
    using Handler = std::function<void(QObject *sender)>;

    TRadioGroup *ports = nullptr; // ComSetRadio
    TLabel *status = nullptr; // Statelbl
    BoardState *board = nullptr; // what the board reported
    BoardRecorder *recorder = nullptr; // the record of the board on disk
    TMSComm *serial = nullptr; // MSComm1
    Handler connect; // ConnectbtnClick
    Handler disconnect; // DisConbtnClick
    std::array<Handler, 4> relayOn; // R1OnbtnClick to R4OnbtnClick
    std::array<Handler, 4> relayOff; // R1OffbtnClick to R4OffbtnClick
};

// The panel's window on the user's session bus (interface org.tervane.Panel1
// at /org/tervane/Panel, described in org.tervane.Panel1.xml): its methods
// work the window's controls through the same handlers as a click, its
// properties read what the window shows. Every change of what they read,
// whatever made it, is told once the event loop turns, in one
// PropertiesChanged signal with all that changed since the last one. What
// the window would show in a box is the call's error instead, and no box
// opens for a call.
class PanelBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(uint Port READ port)
    Q_PROPERTY(bool Connected READ connected)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QList<bool> Relays READ relays)
    Q_PROPERTY(QList<bool> Inputs READ inputs)
    Q_PROPERTY(int Temperature READ temperature)
    Q_PROPERTY(QString Recording READ recording)

public:
    static constexpr char ServiceName[] = "org.tervane.Panel";
    static constexpr char ObjectPath[] = "/org/tervane/Panel";
    static constexpr char InterfaceName[] = "org.tervane.Panel1";

    // Puts the window on the session bus under org.tervane.Panel, or under
    // org.tervane.Panel-<process id> when another panel has that name.
    // Without a session bus of the user's own (a local socket; never the
    // system bus, never TCP, never one started for the purpose) the panel
    // runs without one: nullptr then.
    static std::unique_ptr<PanelBus> publish(PanelWindow window);

    PanelBus(PanelWindow window, const QDBusConnection &connection);
    ~PanelBus() override;

    uint port() const;
    bool connected() const;
    QString status() const;
    QList<bool> relays() const;
    QList<bool> inputs() const;
    int temperature() const;
    QString recording() const;

    void SelectPort(uint port);
    void Connect();
    void Disconnect();
    void SwitchRelay(uint relay, bool on);
    void StartRecording(const QString &path);
    void StopRecording();

private:
    struct State;
    State currentState() const;
    bool registerOn(const QString &serviceName);
    void runCall(TRemoteCall &call, const PanelWindow::Handler &handler);
    void scheduleChangeSignal();
    void sendChangeSignal();

    PanelWindow m_window;
    QDBusConnection m_connection;
    QString m_serviceName;
    std::unique_ptr<State> m_published;
    bool m_signalPending = false;
    // The Sender each call passes to the window's handlers, named for the
    // call, as a click passes its button: what the window would show in a box
    // comes back to the call through it.
    TRemoteCall m_connectCall;
    TRemoteCall m_disconnectCall;
    TRemoteCall m_switchRelayCall;
};
