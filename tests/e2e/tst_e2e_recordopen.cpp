/*
 * Opens a prepared CSV record in the running panel by keyboard alone, then checks what the panel
 * tells about it. A data row gives the file's content and the problem expected in a message box,
 * if there is one. The test writes the file, goes through the history window and the file dialog,
 * deals with the box, then zooms in and puts the pointer over the drawing. The read-out is found
 * among the labels of the reader session, and it must be the same in the three rows, so a damaged
 * line may not disturb the good ones.
 */
#include "readersession.h"
#include "waitfor.h"
#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString historyTitle = u"History \u2014 Tervane Control"_s;
const QString openTitle = u"Open Record"_s;
const QString boxTitle = u"Tervane-panel"_s;

constexpr int pollMs = 30;
constexpr int waitMs = 10000;

// Relay 1 and input 2 on and the temperature 77 from 04:00 to 04:30, when
// relay 3 comes on: half an hour's view of the record shows them over most
// of its width.
constexpr char header[] = "time,port,event,number,value\r\n";
constexpr char before[] = "2026-12-18T04:00:00.000+00:00,Com1,connected,,\r\n"
                          "2026-12-18T04:00:01.000+00:00,Com1,relay,1,1\r\n"
                          "2026-12-18T04:00:02.000+00:00,Com1,temperature,,77\r\n";
constexpr char after[] = "2026-12-18T04:00:03.000+00:00,Com1,input,2,1\r\n"
                         "2026-12-18T04:30:00.000+00:00,Com1,relay,3,1\r\n";

// The read-out of every lane between 04:00:03 and 04:30.
const QString values = u"  Relay1 On  Relay2 no value  Relay3 no value  Relay4 no value  Input1 "
                       "no value  Input2 on  Input3 no value  Input4 no value  Temp 77"_s;

} // namespace

class tst_E2eRecordOpen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void recordIsDrawn_data();
    void recordIsDrawn();

private:
    void saveShot(const QImage &image, const QString &name) const;

    QTemporaryDir m_dir;
    std::unique_ptr<ReaderSession> m_reader;
};

// Kept beside the test for a person to look at.
void tst_E2eRecordOpen::saveShot(const QImage &image, const QString &name) const
{
    const QString path = QDir::current().filePath(u"tst_e2e_recordopen-%1.png"_s.arg(name));
    image.save(path);
    qInfo("screenshot: %s", qPrintable(path));
}

void tst_E2eRecordOpen::init()
{
    // The folder is shared by the data rows, while the reader session is new for each.
    QVERIFY(m_dir.isValid());
    m_reader = std::make_unique<ReaderSession>();
    QVERIFY2(m_reader->isValid(), qPrintable(m_reader->errorString()));
    QProcessEnvironment environment;
    // The record's times have the offset +00:00, so in UTC they keep their hours whatever the zone
    // of the machine.
    environment.insert(u"TZ"_s, u"UTC"_s);
    QVERIFY2(m_reader->start(environment), qPrintable(m_reader->errorString()));
}

void tst_E2eRecordOpen::cleanup()
{
    m_reader.reset();
}

void tst_E2eRecordOpen::recordIsDrawn_data()
{
    // An empty problems text means that no box may appear. Otherwise %1 stands for the record's
    // path.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problems");
    QTest::newRow("every line read") << QByteArray(header) + before + after << QString();
    QTest::newRow("a broken line in the middle")
        << QByteArray(header) + before + "2026-12-18T04:00:02.500+00:00,Com1,relay,7,1\r\n" + after
        << u"Line 5 of %1 cannot be read."_s;
    QTest::newRow("the last line cut off")
        << QByteArray(header) + before + after + "2026-12-18T04:30:01.000+00:00,Com1,rel"
        << u"Line 7 of %1, the last, is cut off."_s;
}

// The record is opened as a user opens it: Ctrl+H, then Ctrl+O in the
// history window, its path typed into the file dialog.
void tst_E2eRecordOpen::recordIsDrawn()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problems);
    const QString path = m_dir.filePath(u"board.csv"_s);
    QFile file(path);
    // Opening for writing empties the board.csv left by the data row before.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();

    m_reader->session().pressKey(m_reader->window(), u"ctrl+h"_s);
    const quint32 history = m_reader->session().waitForWindow(historyTitle, waitMs);
    QVERIFY2(history != 0, "the history window did not appear");
    m_reader->session().pressKey(history, u"ctrl+o"_s);
    const quint32 dialog = m_reader->session().waitForWindow(openTitle, waitMs);
    QVERIFY2(dialog != 0, "no file dialog");
    // The window can be there before the dialog takes keys. The pause and the focus come first
    // because xdotool types into whatever has the focus, and early characters would be lost from
    // the path.
    QTest::qWait(300);
    m_reader->session().focus(dialog);
    m_reader->session().run(u"xdotool"_s, { u"type"_s, u"--delay"_s, u"20"_s, path });
    m_reader->session().run(u"xdotool"_s, { u"key"_s, u"Return"_s });

    const quint32 record = m_reader->session().waitForWindow(
        u"board.csv \u2014 History \u2014 Tervane Control"_s, waitMs);
    QVERIFY2(record != 0, "the record's window did not appear");
    QStringList names;
    if (!problems.isEmpty()) {
        const QString text = problems.arg(path);
        const bool told = waitFor(
            [&] {
                names = m_reader->labels();
                return names.contains(text);
            },
            waitMs, 200);
        // The picture is taken before the check, so a failed run leaves one too.
        saveShot(
            m_reader->session().screenshotOfScreen(), QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(told, qPrintable(names.join(u" | "_s)));
        // Told once.
        QTest::qWait(500);
        // Half a second more gives a second box the time to show.
        QCOMPARE(m_reader->session().visibleWindows(boxTitle).size(), 1);
        // The box is closed before the record's window gets its key and the pointer.
        m_reader->session().pressKey(
            m_reader->session().visibleWindows(boxTitle).constFirst(), u"Return"_s);
        QVERIFY(waitFor([&] { return m_reader->session().visibleWindows(boxTitle).isEmpty(); },
            waitMs, pollMs));
    } else {
        QTest::qWait(500);
        QVERIFY(m_reader->session().visibleWindows(boxTitle).isEmpty());
    }

    // Half an hour in view, ending at the record's newest line: 04:00 to
    // 04:30. The cursor at 04:15 or so.
    m_reader->session().pressKey(record, u"plus"_s);
    const QRect geometry = m_reader->session().windowGeometry(record);
    // Halfway across a view of 04:00 to 04:30 is about 04:15, well clear of the reports at both
    // ends, so the exact pixel does not matter.
    m_reader->session().moveMouse(record, QPoint(geometry.width() / 2, 80));
    const bool readOut = waitFor(
        [&] {
            names = m_reader->labels();
            for (const QString &name : std::as_const(names)) {
                // The label may hold more than the lanes, so the values are looked for inside it.
                if (name.contains(values))
                    return true;
            }
            return false;
        },
        waitMs, 200);
    // Spaces in the data tag become dashes, as in window-every-line-read.
    saveShot(m_reader->session().screenshot(record),
        u"window-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    QVERIFY2(readOut, qPrintable(names.join(u" | "_s)));
}

// The test needs no display for itself: the windows belong to the panel's process.
QTEST_GUILESS_MAIN(tst_E2eRecordOpen)
#include "tst_e2e_recordopen.moc"
