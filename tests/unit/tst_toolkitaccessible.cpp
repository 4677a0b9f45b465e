/*
 * Checks what Qt's accessibility interfaces report for the toolkit's speed button, custom control,
 * bevel and label, asked in the process with no screen reader running. One data-driven test puts
 * both kinds of hinted control through the same steps, using setters that hide which class is
 * behind them. The other tests build their widgets under a host on the stack, which deletes them
 * when the test returns. Each reads roles, names, states or children from the interface and
 * compares them with fixed values.
 */
#include "toolkit/bevel.h"
#include "toolkit/customcontrol.h"
#include "toolkit/label.h"
#include "toolkit/speedbutton.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The toolkit's two kinds of control with a hint.
enum class Kind { SpeedButton, CustomControl };

// Lets one test body set hints on either class, though makeControl returns a plain QWidget. The
// lambdas hold the raw control pointer, so they may be called only while the parent that owns the
// control lives.
struct HintHolder {
    std::function<void(const QString &)> setHint;
    std::function<void(bool)> setShowHint;
};

QWidget *makeControl(Kind kind, QWidget *parent, HintHolder *holder)
{
    if (kind == Kind::SpeedButton) {
        auto *button = new TSpeedButton(parent);
        holder->setHint = [button](const QString &hint) { button->setHint(hint); };
        holder->setShowHint = [button](bool show) { button->setShowHint(show); };
        return button;
    }
    auto *control = new TCustomControl(parent);
    holder->setHint = [control](const QString &hint) { control->setHint(hint); };
    holder->setShowHint = [control](bool show) { control->setShowHint(show); };
    return control;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_ToolkitAccessible : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void hintNamesTheControl_data();
    void hintNamesTheControl();
    void speedButtonIsAPushButtonWorkedByPress();
    void bevelsStayOutOfTheirContainersTree();
    void labelIsStaticTextNamedByItsCaption();
};

void tst_ToolkitAccessible::init()
{
    // The lookahead spares a warning that mentions propagateSizeHints; any other one matches and
    // fails the test. Qt Test drops the pattern when a test function ends, so it is set again here
    // before each.
    QTest::failOnWarning(QRegularExpression(u"^(?!.*propagateSizeHints).*"_s));
}

void tst_ToolkitAccessible::hintNamesTheControl_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("ownersName"); // given before the hint, if any
    QTest::addColumn<QStringList>("hints"); // written in this order
    QTest::addColumn<bool>("showHint");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");

    // Four rows for each kind; the prefix keeps the eight row names distinct.
    for (const Kind kind : { Kind::SpeedButton, Kind::CustomControl }) {
        const char *prefix = kind == Kind::SpeedButton ? "speed button" : "custom control";
        QTest::addRow("%s: shown hint is name and tooltip", prefix)
            << kind << QString() << QStringList { u"Connect"_s } << true << u"Connect"_s
            << u"Connect"_s;
        QTest::addRow("%s: hint not shown still names it", prefix)
            << kind << QString() << QStringList { u"Connect"_s } << false << u"Connect"_s
            << QString();
        // The second hint must replace the name that came from the first, while in the row below a
        // name set by the owner must survive. A control therefore can't simply keep whatever name
        // it already has.
        QTest::addRow("%s: a new hint renames it", prefix)
            << kind << QString() << QStringList { u"On Relay1"_s, u"Off Relay1"_s } << true
            << u"Off Relay1"_s << u"Off Relay1"_s;
        QTest::addRow("%s: the owner's own name stays", prefix)
            << kind << u"Input1"_s << QStringList { u"Lamp"_s } << true << u"Input1"_s << u"Lamp"_s;
    }
}

void tst_ToolkitAccessible::hintNamesTheControl()
{
    QFETCH(Kind, kind);
    QFETCH(QString, ownersName);
    QFETCH(QStringList, hints);
    QFETCH(bool, showHint);
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    QWidget host;
    HintHolder holder;
    QWidget *control = makeControl(kind, &host, &holder);
    // Set first, so that the hint meets a name already in place; an empty string means the row
    // gives none.
    if (!ownersName.isEmpty())
        control->setAccessibleName(ownersName);
    holder.setShowHint(showHint);
    for (const QString &hint : hints)
        holder.setHint(hint);
    QCOMPARE(accessibleOf(control)->text(QAccessible::Name), name);
    QCOMPARE(control->toolTip(), toolTip);
    // The toolkit's hint goes after 2500 ms.
    QCOMPARE(control->toolTipDuration(), 2500);
}

void tst_ToolkitAccessible::speedButtonIsAPushButtonWorkedByPress()
{
    QWidget host;
    auto *button = new TSpeedButton(&host);
    button->setGeometry(0, 0, 23, 22);
    button->setHint(u"On Relay2"_s);
    int clicks = 0;
    QObject *sender = nullptr;
    button->setOnClick([&](QObject *from) {
        ++clicks;
        sender = from;
    });
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QAccessibleInterface *iface = accessibleOf(button);
    QCOMPARE(iface->role(), QAccessible::PushButton);
    QCOMPARE(iface->text(QAccessible::Name), u"On Relay2"_s);
    // Worked through the screen reader's action, never through the focus.
    QVERIFY(!iface->state().focusable);
    // The whole list is compared, so a focus action offered beside press would fail here.
    QCOMPARE(iface->actionInterface()->actionNames(),
        QStringList { QAccessibleActionInterface::pressAction() });
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Runs the event loop while waiting, so the click may also arrive after doAction() has
    // returned.
    QTRY_COMPARE(clicks, 1);
    QCOMPARE(sender, button);
    QVERIFY(!button->hasFocus());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

void tst_ToolkitAccessible::bevelsStayOutOfTheirContainersTree()
{
    QWidget container;
    // Created first, so a bevel that was listed would take index 0 and push the label to 1. With
    // it left out, label, button and plain widget sit at 0, 1 and 2, in order of creation.
    auto *bevel = new TBevel(&container);
    auto *label = new TLabel(&container);
    label->setCaption(u"Status:"_s);
    auto *button = new TSpeedButton(&container);
    button->setHint(u"Exit"_s);
    auto *plain = new QWidget(&container);

    QAccessibleInterface *iface = accessibleOf(&container);
    QCOMPARE(iface->childCount(), 3);
    QCOMPARE(iface->child(0)->object(), label);
    QCOMPARE(iface->child(1)->object(), button);
    QCOMPARE(iface->child(2)->object(), plain);
    QCOMPARE(iface->child(3), nullptr);
    QCOMPARE(iface->indexOfChild(accessibleOf(button)), 1);
    // The bevel can still be asked about, but its container must deny having it.
    QCOMPARE(iface->indexOfChild(accessibleOf(bevel)), -1);
}

void tst_ToolkitAccessible::labelIsStaticTextNamedByItsCaption()
{
    QWidget host;
    auto *label = new TLabel(&host);
    label->setCaption(u"Relay1 Off"_s);
    QAccessibleInterface *iface = accessibleOf(label);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), u"Relay1 Off"_s);
    label->setCaption(u"Relay1 On"_s);
    // Read through the interface fetched before the change, so the name must follow the caption.
    QCOMPARE(iface->text(QAccessible::Name), u"Relay1 On"_s);
    QVERIFY(!iface->state().focusable);
}

QTEST_MAIN(tst_ToolkitAccessible)
#include "tst_toolkitaccessible.moc"
