// Round trips of a call to a running panel on the session bus: SwitchRelay
// on a connected panel (its board may answer), one call at a time, first with
// the panel idle, then while a second connection sends a burst of
// asynchronous SwitchRelay calls. Prints
//   idle_p50_us=… idle_p99_us=… burst_p50_us=… burst_p99_us=… burst_samples=…
//   burst_calls=… burst_s=… burst_errors=…
// on one line. The panel must be on DBUS_SESSION_BUS_ADDRESS with Com1 on a
// board; this selects Com1 and connects.
//
//   bench_bus [--calls N] [--burst N]
#include "benchargs.h"
#include "benchstats.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.tervane.Panel"_s;
const QString path = u"/org/tervane/Panel"_s;
const QString interface = u"org.tervane.Panel1"_s;

QDBusMessage switchRelay(uint relay, bool on)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(service, path, interface, u"SwitchRelay"_s);
    message.setArguments({ relay, on });
    return message;
}

bool callOk(const QDBusConnection &bus, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    std::fprintf(
        stderr, "bench_bus: %s: %s\n", qPrintable(method), qPrintable(reply.errorMessage()));
    return false;
}

// One round trip, in µs; negative when the call failed.
double roundTrip(const QDBusConnection &bus, int i)
{
    QElapsedTimer clock;
    clock.start();
    const QDBusMessage reply = bus.call(switchRelay(1, i % 2 == 0), QDBus::Block, 60000);
    const double us = double(clock.nsecsElapsed()) / 1000.0;
    return reply.type() == QDBusMessage::ReplyMessage ? us : -1.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = int(argument(argc, argv, "--calls", 1000));
    const int burst = int(argument(argc, argv, "--burst", 10000));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "bench_bus: no session bus\n");
        return 1;
    }
    QDeadlineTimer deadline(20000);
    while (!bus.interface()->isServiceRegistered(service).value()) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "bench_bus: no panel on the bus\n");
            return 1;
        }
        QThread::msleep(20);
    }
    if (!callOk(bus, u"SelectPort"_s, { 1u }) || !callOk(bus, u"Connect"_s, {}))
        return 1;

    std::vector<double> idle;
    for (int i = 0; i < calls; ++i) {
        const double us = roundTrip(bus, i);
        if (us < 0) {
            std::fprintf(stderr, "bench_bus: a call failed\n");
            return 1;
        }
        idle.push_back(us);
        // Apart, as one script's calls are.
        QThread::msleep(1);
    }

    // The burst comes from a thread of its own on a connection of its own,
    // as fast as it can send, while this thread goes on with one call at a
    // time; a round trip counts for the burst when it ended before the
    // burst's last answer.
    QDBusConnection burster = QDBusConnection::connectToBus(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), u"burst"_s);
    std::atomic<bool> burstDone { false };
    std::atomic<int> errors { 0 };
    QElapsedTimer burstClock;
    burstClock.start();
    std::thread sender([&] {
        std::vector<QDBusPendingCall> pending;
        pending.reserve(std::size_t(burst));
        for (int i = 0; i < burst; ++i)
            pending.push_back(
                burster.asyncCall(switchRelay(uint(i % 4) + 1, (i / 4) % 2 == 0), 120000));
        for (QDBusPendingCall &call : pending) {
            call.waitForFinished();
            if (call.isError())
                ++errors;
        }
        burstDone = true;
    });
    std::vector<double> during;
    for (int i = 0; !burstDone; ++i) {
        const double us = roundTrip(bus, i);
        if (us >= 0 && !burstDone)
            during.push_back(us);
    }
    sender.join();
    const double burstS = double(burstClock.nsecsElapsed()) / 1e9;

    std::printf("idle_p50_us=%.0f idle_p99_us=%.0f burst_p50_us=%.0f burst_p99_us=%.0f "
                "burst_samples=%zu burst_calls=%d burst_s=%.2f burst_errors=%d\n",
        Percentile(idle, 0.5), Percentile(idle, 0.99), Percentile(during, 0.5),
        Percentile(during, 0.99), during.size(), burst, burstS, errors.load());
    callOk(bus, u"Disconnect"_s, {});
    return errors == 0 ? 0 : 1;
}
