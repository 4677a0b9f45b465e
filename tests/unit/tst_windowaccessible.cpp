#include "app/mainform.h"
#include "toolkit/application.h"
#include "toolkit/bevel.h"
#include "toolkit/label.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

// What a screen reader is told of the main window's controls, asked in the
// process through Qt's accessibility interfaces.
class tst_WindowAccessible : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void controlsHaveTheirRoleAndName_data();
    void controlsHaveTheirRoleAndName();
    void statusTextIsLabelledByStatusCaption();
    void clientAreaListsEveryControlButTheBevels();
    void windowIsAFrameHoldingWhatItShows();
};

void tst_WindowAccessible::init()
{
    QTest::failOnWarning(
        QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_s));
}

void tst_WindowAccessible::controlsHaveTheirRoleAndName_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    // The input LEDs take the words of Label3 above them.
    QTest::newRow("LED1") << u"LED1"_s << QAccessible::CheckBox << u"Input1"_s;
    QTest::newRow("LED2") << u"LED2"_s << QAccessible::CheckBox << u"Input2"_s;
    QTest::newRow("LED3") << u"LED3"_s << QAccessible::CheckBox << u"Input3"_s;
    QTest::newRow("LED4") << u"LED4"_s << QAccessible::CheckBox << u"Input4"_s;
    // Speed buttons take their hint.
    QTest::newRow("Connectbtn") << u"Connectbtn"_s << QAccessible::PushButton << u"Connect"_s;
    QTest::newRow("DisConbtn") << u"DisConbtn"_s << QAccessible::PushButton << u"Disconnect"_s;
    QTest::newRow("Exitbtn") << u"Exitbtn"_s << QAccessible::PushButton << u"Exit"_s;
    QTest::newRow("R1Onbtn") << u"R1Onbtn"_s << QAccessible::PushButton << u"On Relay1"_s;
    QTest::newRow("R4Offbtn") << u"R4Offbtn"_s << QAccessible::PushButton << u"Off Relay4"_s;
    QTest::newRow("Statelbl") << u"Statelbl"_s << QAccessible::StaticText << u"Disconnected"_s;
    QTest::newRow("Tmplbl") << u"Tmplbl"_s << QAccessible::StaticText << u"Temp:"_s;
    // The group's name without the blanks its caption keeps for the frame.
    QTest::newRow("ComSetRadio") << u"ComSetRadio"_s << QAccessible::Grouping
                                 << u"Communication Port Setting"_s;
}

void tst_WindowAccessible::controlsHaveTheirRoleAndName()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    TForm1 form;
    QWidget *widget = form.findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *iface = accessibleOf(widget);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
}

void tst_WindowAccessible::statusTextIsLabelledByStatusCaption()
{
    TForm1 form;
    const auto labels = accessibleOf(form.Statelbl)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.constFirst().first->object(), form.Label1);
    const auto labelled = accessibleOf(form.Label1)->relations(QAccessible::Labelled);
    QCOMPARE(labelled.size(), 1);
    QCOMPARE(labelled.constFirst().first->object(), form.Statelbl);
    // The status text stays its own name.
    form.Statelbl->setCaption(u"Connected: Com2"_s);
    QCOMPARE(accessibleOf(form.Statelbl)->text(QAccessible::Name), u"Connected: Com2"_s);
}

void tst_WindowAccessible::clientAreaListsEveryControlButTheBevels()
{
    TForm1 form;
    QAccessibleInterface *client = accessibleOf(form.client());
    // 27 controls: less the serial control, which is no widget, and the two
    // bevels.
    QCOMPARE(client->childCount(), 24);
    for (int index = 0; index < client->childCount(); ++index) {
        QObject *control = client->child(index)->object();
        QVERIFY2(
            control != form.Bevel1 && control != form.Bevel2, qPrintable(control->objectName()));
        QVERIFY2(!client->child(index)->text(QAccessible::Name).isEmpty(),
            qPrintable(control->objectName()));
    }
}

void tst_WindowAccessible::windowIsAFrameHoldingWhatItShows()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QAccessibleInterface *window = accessibleOf(&form);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), u"Tervane Control"_s);
    // At its stored size it shows the client area alone, in its viewport.
    QCOMPARE(window->childCount(), 1);
    QCOMPARE(window->child(0)->object(), form.scrollArea()->viewport());
    QCOMPARE(window->indexOfChild(accessibleOf(form.scrollArea()->viewport())), 0);
    QCOMPARE(form.scrollArea()->viewport()->children().contains(form.client()), true);

    // Made smaller than its controls, it shows both scroll bars too.
    form.resize(200, 100);
    QTRY_COMPARE(window->childCount(), 3);
    for (int index = 1; index < 3; ++index) {
        QAccessibleInterface *container = window->child(index);
        QCOMPARE(container->childCount(), 1);
        QCOMPARE(container->child(0)->role(), QAccessible::ScrollBar);
    }
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    tst_WindowAccessible test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowaccessible.moc"
