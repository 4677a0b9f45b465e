#include "app/mainform.h"
#include "toolkit/application.h"
#include "toolkit/bevel.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Which object an interface stands for, in a failure message.
QString describe(QAccessibleInterface *iface)
{
    if (!iface)
        return u"(none)"_s;
    const QObject *object = iface->object();
    if (!object)
        return u"(an interface without an object)"_s;
    const char *role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(iface->role());
    return u"%1 \"%2\" (%3 %4 at 0x%5)"_s.arg(QString::fromLatin1(role),
        iface->text(QAccessible::Name), QString::fromLatin1(object->metaObject()->className()),
        object->objectName(), QString::number(quintptr(object), 16));
}

// One object met walking down the tree: the parent that listed it there, and
// at which index.
struct Listing {
    QAccessibleInterface *parent;
    int index;
    QAccessibleInterface *object;
};

void walkDown(QAccessibleInterface *parent, QList<Listing> *listings)
{
    for (int index = 0; index < parent->childCount(); ++index) {
        QAccessibleInterface *child = parent->child(index);
        listings->append({ parent, index, child });
        if (child)
            walkDown(child, listings);
    }
}

// The objects from the window down to the target, as walking down finds it;
// empty when walking down never meets it.
QList<QAccessibleInterface *> pathDown(QAccessibleInterface *from, QAccessibleInterface *target)
{
    if (from == target)
        return { from };
    for (int index = 0; index < from->childCount(); ++index) {
        QAccessibleInterface *child = from->child(index);
        if (!child)
            continue;
        QList<QAccessibleInterface *> path = pathDown(child, target);
        if (!path.isEmpty()) {
            path.prepend(from);
            return path;
        }
    }
    return {};
}

QString described(const QList<QAccessibleInterface *> &path)
{
    QStringList result;
    for (QAccessibleInterface *iface : path)
        result.append(describe(iface));
    return result.join(u" / "_s);
}

QWidget *controlOf(TForm1 &form, const QString &control, int item)
{
    if (control == u"client area"_s)
        return form.client();
    if (control == u"horizontal scroll bar"_s)
        return form.scrollArea()->horizontalScrollBar();
    if (control == u"vertical scroll bar"_s)
        return form.scrollArea()->verticalScrollBar();
    if (control == u"ComSetRadio"_s && item >= 0)
        return form.ComSetRadio->button(item);
    return form.findChild<QWidget *>(control);
}

// The stored client size, or one smaller than the controls, with both
// scroll bars.
const QSize storedSize;
const QSize smallSize(200, 100);

// Shows the window (at the size, when it is valid), waits until it lists
// its parts, and walks down from it.
void showAndWalkDown(TForm1 &form, QSize size, int windowChildren, QList<Listing> *listings)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (size.isValid())
        form.resize(size);
    QAccessibleInterface *window = accessibleOf(&form);
    QTRY_COMPARE(window->childCount(), windowChildren);
    walkDown(window, listings);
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
    void everyObjectIsListedByItsParent_data();
    void everyObjectIsListedByItsParent();
    void relationsLeadToObjectsOfTheTree_data();
    void relationsLeadToObjectsOfTheTree();
    void walkingUpFromAControlRetracesTheWalkDown_data();
    void walkingUpFromAControlRetracesTheWalkDown();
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
    QCOMPARE(window->child(1)->object(), form.scrollArea()->horizontalScrollBar());
    QCOMPARE(window->child(2)->object(), form.scrollArea()->verticalScrollBar());
    for (int index = 1; index < 3; ++index) {
        QAccessibleInterface *bar = window->child(index);
        QCOMPARE(bar->role(), QAccessible::ScrollBar);
        QVERIFY(bar->valueInterface());
        QCOMPARE(bar->text(QAccessible::Value), u"0"_s);
    }
}

void tst_WindowAccessible::everyObjectIsListedByItsParent_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("windowChildren");
    QTest::newRow("stored size") << storedSize << 1;
    QTest::newRow("smaller than its controls, with scroll bars") << smallSize << 3;
}

void tst_WindowAccessible::everyObjectIsListedByItsParent()
{
    QFETCH(QSize, size);
    QFETCH(int, windowChildren);
    TForm1 form;
    QList<Listing> listings;
    showAndWalkDown(form, size, windowChildren, &listings);
    if (QTest::currentTestFailed())
        return;
    // The window's parts, the 24 controls and the group's five items at the
    // least.
    QCOMPARE_GE(listings.size(), windowChildren + 24 + 5);
    for (const Listing &listing : std::as_const(listings)) {
        QVERIFY2(listing.object,
            qPrintable(u"child %1 of %2"_s.arg(listing.index).arg(describe(listing.parent))));
        // What a screen reader asks of an object it was given, whether by
        // walking down or by an event: its parent, and its place there.
        QAccessibleInterface *parent = listing.object->parent();
        QCOMPARE(describe(parent), describe(listing.parent));
        QCOMPARE(parent->indexOfChild(listing.object), listing.index);
        QCOMPARE(describe(parent->child(parent->indexOfChild(listing.object))),
            describe(listing.object));
    }
}

void tst_WindowAccessible::relationsLeadToObjectsOfTheTree_data()
{
    everyObjectIsListedByItsParent_data();
}

void tst_WindowAccessible::relationsLeadToObjectsOfTheTree()
{
    QFETCH(QSize, size);
    QFETCH(int, windowChildren);
    TForm1 form;
    QList<Listing> listings;
    showAndWalkDown(form, size, windowChildren, &listings);
    if (QTest::currentTestFailed())
        return;
    QAccessibleInterface *window = accessibleOf(&form);
    QList<QAccessibleInterface *> tree { window };
    for (const Listing &listing : std::as_const(listings))
        tree.append(listing.object);
    int relations = 0;
    for (QAccessibleInterface *object : std::as_const(tree)) {
        for (const auto &relation : object->relations()) {
            QVERIFY2(tree.contains(relation.first),
                qPrintable(
                    u"%1 is related to %2"_s.arg(describe(object), describe(relation.first))));
            ++relations;
        }
    }
    // The status text and its caption, the group and its five items.
    QCOMPARE_GE(relations, 2 + 10);
}

void tst_WindowAccessible::walkingUpFromAControlRetracesTheWalkDown_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("item");
    QTest::addColumn<QSize>("size");
    QTest::newRow("radio item Com1") << u"ComSetRadio"_s << 1 << storedSize;
    QTest::newRow("radio item None") << u"ComSetRadio"_s << 0 << storedSize;
    QTest::newRow("radio group") << u"ComSetRadio"_s << -1 << storedSize;
    QTest::newRow("LED2") << u"LED2"_s << -1 << storedSize;
    QTest::newRow("speed button Connect") << u"Connectbtn"_s << -1 << storedSize;
    QTest::newRow("status text") << u"Statelbl"_s << -1 << storedSize;
    QTest::newRow("client area") << u"client area"_s << -1 << storedSize;
    QTest::newRow("radio item Com1, scroll bars shown") << u"ComSetRadio"_s << 1 << smallSize;
    QTest::newRow("LED4, scroll bars shown") << u"LED4"_s << -1 << smallSize;
    QTest::newRow("horizontal scroll bar") << u"horizontal scroll bar"_s << -1 << smallSize;
    QTest::newRow("vertical scroll bar") << u"vertical scroll bar"_s << -1 << smallSize;
}

void tst_WindowAccessible::walkingUpFromAControlRetracesTheWalkDown()
{
    QFETCH(QString, control);
    QFETCH(int, item);
    QFETCH(QSize, size);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (size.isValid()) {
        form.resize(size);
        QTRY_VERIFY(form.scrollArea()->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(form.scrollArea()->verticalScrollBar()->isVisible());
    }
    QWidget *widget = controlOf(form, control, item);
    QVERIFY(widget);
    QAccessibleInterface *window = accessibleOf(&form);

    // As a screen reader told of the control's focus goes: from the control
    // up to the window, one parent at a time.
    QList<QAccessibleInterface *> up;
    for (QAccessibleInterface *iface = accessibleOf(widget); iface && up.size() < 32;
         iface = iface->parent()) {
        up.prepend(iface);
        if (iface == window)
            break;
    }
    QCOMPARE(describe(up.constFirst()), describe(window));
    QCOMPARE(described(up), described(pathDown(window, accessibleOf(widget))));
    // Above the window, the application.
    QCOMPARE(window->parent()->role(), QAccessible::Application);
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    tst_WindowAccessible test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowaccessible.moc"
