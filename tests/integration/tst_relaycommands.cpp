/*
 * Checks the way from a relay button to the byte the board receives, and the labels that show each
 * relay's state. The two are separate: a click sends a byte through the serial control and leaves
 * the labels alone, while RelayOn() and RelayOff() change a label and are called directly here.
 * The board is a pseudo-terminal that init() makes anew for each test and data row, so bytes left
 * unread by one cannot reach the next. The form connects to it through Com1.
 */
#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "connectedwindow.h"
#include "messageboxwatcher.h"
#include "ptyboard.h"
#include "toolkit/application.h"
#include "toolkit/label.h"
#include "toolkit/speedbutton.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Joins each label's caption and its font colour in hexadecimal, so that one comparison covers
// both for all four relays. A label reading "Relay4 On" with colour 65280 gives "Relay4 On/ff00".
QStringList relayCaptions(const TForm1 &form)
{
    QStringList captions;
    for (const TLabel *label : { form.R1lbl, form.R2lbl, form.R3lbl, form.R4lbl })
        captions << label->Caption() + u'/' + QString::number(label->FontColor(), 16);
    return captions;
}

const QStringList startCaptions { u"Relay1 Off/ff"_s, u"Relay2 Off/ff"_s, u"Relay3 Off/ff"_s,
    u"Relay4 Off/ff"_s };

} // namespace

class tst_RelayCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void eachButtonSendsItsByte_data();
    void eachButtonSendsItsByte();
    void aBurstOfPressesArrivesCompleteAndInOrder();
    void pressWithNoPortOpenIsReportedAndNothingQueued();
    void relayLabelOperations_data();
    void relayLabelOperations();

private:
    // Replaced in init(): the new board is made before the old one is destroyed. The forms are
    // locals of the tests, so they are gone by then.
    std::unique_ptr<PtyBoard> m_board;
};

void tst_RelayCommands::init()
{
    m_board = std::make_unique<PtyBoard>();
}

void tst_RelayCommands::eachButtonSendsItsByte_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("sent");
    // The bytes are the ASCII digits: '1' to '4' switch relays 1 to 4 on, and '5' to '8' switch
    // the same relays off. Relay 2 is thus "2" for on and "6" for off.
    QTest::newRow("R1Onbtn") << u"R1Onbtn"_s << QByteArray("\x31");
    QTest::newRow("R2Onbtn") << u"R2Onbtn"_s << QByteArray("\x32");
    QTest::newRow("R3Onbtn") << u"R3Onbtn"_s << QByteArray("\x33");
    QTest::newRow("R4Onbtn") << u"R4Onbtn"_s << QByteArray("\x34");
    QTest::newRow("R1Offbtn") << u"R1Offbtn"_s << QByteArray("\x35");
    QTest::newRow("R2Offbtn") << u"R2Offbtn"_s << QByteArray("\x36");
    QTest::newRow("R3Offbtn") << u"R3Offbtn"_s << QByteArray("\x37");
    QTest::newRow("R4Offbtn") << u"R4Offbtn"_s << QByteArray("\x38");
}

void tst_RelayCommands::eachButtonSendsItsByte()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, sent);
    MessageBoxWatcher watcher;
    const auto form = connectedWindow(*m_board);
    QVERIFY(form->MSComm1->PortOpen());
    // The button is found by its object name, which lets the table name it as text. A name that is
    // not found gives null, hence the check before the click.
    auto *pressed = form->client()->findChild<TSpeedButton *>(button);
    QVERIFY(pressed);
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(m_board->received(1, 2000), sent);
    // Pressing again sends again; the label waits for the board's report.
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(m_board->received(1, 2000), sent);
    // Asking for no further bytes and getting none shows that the two clicks sent one byte each.
    QCOMPARE(m_board->received(0, 30), QByteArray());
    QCOMPARE(relayCaptions(*form), startCaptions);
    QCOMPARE(watcher.count(), 0);
}

void tst_RelayCommands::aBurstOfPressesArrivesCompleteAndInOrder()
{
    const auto form = connectedWindow(*m_board);
    QVERIFY(form->MSComm1->PortOpen());
    const QList<TSpeedButton *> buttons { form->R1Onbtn, form->R2Onbtn, form->R3Onbtn,
        form->R4Onbtn, form->R1Offbtn, form->R2Offbtn, form->R3Offbtn, form->R4Offbtn };
    // Position by position the byte belonging to the button in the list above; the two must stay
    // in the same order.
    const QByteArray order("12345678");
    QByteArray expected;
    for (int press = 0; press < 1000; ++press) {
        // Each block of eight presses uses every button once, and each block starts one button
        // later. Presses 0 to 7 give 0, 7, 6, 5, 4, 3, 2, 1 and press 8 gives (56 + 1) % 8 = 1, so
        // the same button also comes twice in a row. A lost or swapped byte would therefore show.
        const int which = (press * 7 + press / 8) % 8;
        QTest::mouseClick(buttons.at(which), Qt::LeftButton);
        expected.append(order.at(which));
    }
    QCOMPARE(m_board->received(1000, 10000), expected);
    QCOMPARE(relayCaptions(*form), startCaptions);
}

void tst_RelayCommands::pressWithNoPortOpenIsReportedAndNothingQueued()
{
    MessageBoxWatcher watcher;
    TForm1 form;
    form.show();
    QTest::mouseClick(form.R2Onbtn, Qt::LeftButton);
    QTRY_COMPARE(watcher.count(), 1);
    QCOMPARE(watcher.boxes().at(0).icon, QMessageBox::Critical);
    QCOMPARE(watcher.boxes().at(0).text,
        u"Operation valid only when the port is open: choose a port and press Connect."_s);
    QCOMPARE(relayCaptions(form), startCaptions);
    // Nothing was kept to be sent later.
    pointCom1At(m_board->path());
    // The port opens only now, after the refused press; a byte kept from that press would arrive
    // at the board here.
    connectCom1(form);
    QVERIFY(form.MSComm1->PortOpen());
    QCOMPARE(m_board->received(0, 100), QByteArray());
}

void tst_RelayCommands::relayLabelOperations_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("relay 4 on") << QStringList { u"on 4"_s }
                                << QStringList { u"Relay1 Off/ff"_s, u"Relay2 Off/ff"_s,
                                       u"Relay3 Off/ff"_s, u"Relay4 On/ff00"_s };
    QTest::newRow("relay 4 on then off") << QStringList { u"on 4"_s, u"off 4"_s } << startCaptions;
    QTest::newRow("relay 3 on twice stays on")
        << QStringList { u"on 3"_s, u"on 3"_s }
        << QStringList { u"Relay1 Off/ff"_s, u"Relay2 Off/ff"_s, u"Relay3 On/ff00"_s,
               u"Relay4 Off/ff"_s };
    QTest::newRow("every relay on") << QStringList { u"on 1"_s, u"on 2"_s, u"on 3"_s, u"on 4"_s }
                                    << QStringList { u"Relay1 On/ff00"_s, u"Relay2 On/ff00"_s,
                                           u"Relay3 On/ff00"_s, u"Relay4 On/ff00"_s };
}

void tst_RelayCommands::relayLabelOperations()
{
    QFETCH(QStringList, calls);
    QFETCH(QStringList, captions);
    TForm1 form;
    const QList<TLabel *> labels { form.R1lbl, form.R2lbl, form.R3lbl, form.R4lbl };
    for (const QString &call : calls) {
        // The last character of a call is the relay's number, and it must be 1 to 4: "off 4" gives
        // 4, which picks labels.at(3). The same character is passed on as text for the caption.
        const int relay = call.back().digitValue();
        if (call.startsWith(u"on"))
            form.RelayOn(labels.at(relay - 1), call.back());
        else
            form.RelayOff(labels.at(relay - 1), call.back());
    }
    QCOMPARE(relayCaptions(form), captions);
    for (const TLabel *label : labels) {
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pixelSize(), 11);
        // "On" and "Off" differ in width, so a label must be resized with its caption.
        QCOMPARE(label->size(), label->sizeHint());
    }
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tst_RelayCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_relaycommands.moc"
