/*
 * Talks to a session's bus from the test's side. The constructor registers a connection with Qt
 * under a name, and the other methods look it up again by that name, so the object stores nothing
 * else. call() hands back the reply as it came, errors included, while property() unwraps the
 * answer through plainBusValue().
 */
#include "panelbus.h"

#include "desktopsession.h"
#include "waitfor.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QList>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 10000;
constexpr int pollMs = 20;

} // namespace

const QString PanelBus::service = u"org.tervane.Panel"_s;
const QString PanelBus::objectPath = u"/org/tervane/Panel"_s;
const QString PanelBus::interface = u"org.tervane.Panel1"_s;
const QString PanelBus::propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

QVariant plainBusValue(const QVariant &value)
{
    // A variant holding a marshalled array is unwrapped here first, and the second call then turns
    // the array into a QList<bool>.
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return plainBusValue(value.value<QDBusVariant>().variant());
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return QVariant::fromValue(qdbus_cast<QList<bool>>(value.value<QDBusArgument>()));
    return value;
}

PanelBus::PanelBus(const DesktopSession &session, const QString &connectionName)
    : m_name(connectionName)
{
    const QString address = session.environment().value(u"DBUS_SESSION_BUS_ADDRESS"_s);
    QDBusConnection::connectToBus(address, m_name);
}

PanelBus::~PanelBus()
{
    QDBusConnection::disconnectFromBus(m_name);
}

bool PanelBus::waitForPanel() const
{
    // The interface is null when the connection never came up, so that case gives false at once
    // instead of after the wait.
    QDBusConnectionInterface *names = connection().interface();
    return names
        && waitFor([&] { return names->isServiceRegistered(service).value(); }, waitMs, pollMs);
}

QDBusMessage PanelBus::call(const QString &method, const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, interface, method);
    message.setArguments(arguments);
    return connection().call(message, QDBus::Block, waitMs);
}

QVariant PanelBus::property(const QString &name) const
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(service, objectPath, propertiesInterface, u"Get"_s);
    message.setArguments({ interface, name });
    const QDBusMessage reply = connection().call(message, QDBus::Block, waitMs);
    // A timeout also arrives as an error message, so it ends here too.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return plainBusValue(reply.arguments().constFirst());
}
