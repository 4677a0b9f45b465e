/*
 * Checks which platform plugin names TWaylandFrame::isWaylandPlatform() accepts; names are passed
 * in as plain strings, so the test needs neither a compositor nor a GUI application.
 */
#include "toolkit/waylandframe.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_WaylandPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void waylandPluginsByName_data();
    void waylandPluginsByName();
};

void tst_WaylandPlatform::waylandPluginsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("wayland");
    QTest::newRow("Qt's Wayland plugin") << u"wayland"_s << true;
    QTest::newRow("its EGL variant") << u"wayland-egl"_s << true;
    QTest::newRow("its XComposite variant") << u"wayland-xcomposite-glx"_s << true;
    QTest::newRow("X11") << u"xcb"_s << false;
    QTest::newRow("offscreen") << u"offscreen"_s << false;
    // Guards against a bare prefix test: "waylandish" begins with "wayland" too, but lacks the
    // hyphen that follows it in "wayland-egl".
    QTest::newRow("a plugin that only starts alike") << u"waylandish"_s << false;
    QTest::newRow("none") << QString() << false;
}

void tst_WaylandPlatform::waylandPluginsByName()
{
    QFETCH(QString, name);
    QFETCH(bool, wayland);
    QCOMPARE(TWaylandFrame::isWaylandPlatform(name), wayland);
}

QTEST_GUILESS_MAIN(tst_WaylandPlatform)
#include "tst_waylandplatform.moc"
