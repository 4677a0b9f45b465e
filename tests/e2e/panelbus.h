#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantList>

class DesktopSession;

// A value as it came over the bus, with variants unwrapped and arrays of
// booleans taken out of their marshalled form (a QList<bool>).
QVariant plainBusValue(const QVariant &value);

// A connection of the test's own to a session's bus, under a private
// connection name, and the steps a test takes over it with the panel's
// org.tervane.Panel1 interface: waiting for the panel's name, calling a
// method, reading a property. Every call blocks for at most ten seconds.
// The connection is closed when this goes.
class PanelBus {
public:
    static const QString service;
    static const QString objectPath;
    static const QString interface;
    static const QString propertiesInterface;

    PanelBus(const DesktopSession &session, const QString &connectionName);
    ~PanelBus();
    PanelBus(const PanelBus &) = delete;
    PanelBus &operator=(const PanelBus &) = delete;

    bool isConnected() const { return connection().isConnected(); }
    QString errorMessage() const { return connection().lastError().message(); }
    QDBusConnection connection() const { return QDBusConnection(m_name); }

    // Waits until the panel has taken its name, org.tervane.Panel.
    bool waitForPanel() const;
    QDBusMessage call(const QString &method, const QVariantList &arguments = {}) const;
    // The property's plain value, or an invalid one when the panel refused
    // or did not answer.
    QVariant property(const QString &name) const;

private:
    QString m_name;
};
