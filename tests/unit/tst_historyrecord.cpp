/*
 * Saves a History as a record with HistoryRecord::Save() and checks the bytes, then reads them
 * back with RecordReader. The events are set at fixed offsets from one start, on both clocks
 * alike, so the expected text can be written out in full. The edge cases are an empty history and
 * a path that cannot be written, where Save() throws.
 */
#include "app/board/history.h"
#include "app/board/historyrecord.h"
#include "app/board/recordreader.h"
#include "toolkit/exception.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

using Kind = BoardEvent::Kind;

// Steady time 30000 s, on a slot's start; the wall clock then reads
// 2026-12-18T04:00:00.000Z.
constexpr qint64 startSteady = 30000 * 1000;
constexpr qint64 startWall = 1797566400000;

// An event `ms` after the start.
BoardEvent at(Kind kind, int number, int value, qint64 ms)
{
    BoardEvent made;
    made.kind = kind;
    made.number = quint8(number);
    made.value = qint16(value);
    made.time = { startSteady + ms, startWall + ms };
    return made;
}

// "relay 2 1 Com1 at 2026-12-18T04:00:09.000Z": what an entry read back held.
QString describe(const RecordEntry &read)
{
    // Stands in the order of BoardEvent::Kind, whose value is the index.
    static const char *const words[]
        = { "relay", "input", "temperature", "connected", "disconnected", "gone", "returned" };
    return u"%1 %2 %3 Com%4 at %5"_s.arg(QString::fromLatin1(words[int(read.event.kind)]))
        .arg(read.event.number)
        .arg(read.event.value)
        .arg(read.port)
        .arg(QDateTime::fromMSecsSinceEpoch(read.event.time.wallMs, QTimeZone::utc())
                 .toString(u"yyyy-MM-ddTHH:mm:ss.zzz'Z'"_s));
}

} // namespace

class tst_HistoryRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void savedHistoryReadsBack();
    void emptyHistoryIsTheHeader();
    void pathThatCannotBeWritten();

private:
    QTemporaryDir m_dir;
};

void tst_HistoryRecord::init()
{
    QVERIFY(m_dir.isValid());
    // The expected times are written with +00:00, so local time is pinned to UTC; tzset() makes
    // the C library take it up.
    qputenv("TZ", "UTC");
    tzset();
}

void tst_HistoryRecord::cleanup()
{
    qunsetenv("TZ");
    tzset();
}

// The first 40 seconds are over an hour older than the newest event, so
// they are kept as summaries of 30 seconds per lane; the rest exactly.
void tst_HistoryRecord::savedHistoryReadsBack()
{
    History history;
    history.add(at(Kind::Connected, 2, 0, 1000));
    history.add(at(Kind::Relay, 1, 1, 2000));
    history.add(at(Kind::Temperature, 0, 20, 5000));
    history.add(at(Kind::Temperature, 0, 30, 7000));
    history.add(at(Kind::Relay, 1, 0, 9000));
    // Gone and returned go to the port's lane like the connect at 1 s, so the three make one slot.
    history.add(at(Kind::Gone, 2, 0, 12000));
    history.add(at(Kind::Returned, 2, 0, 20000));
    history.add(at(Kind::Temperature, 0, 31, 25000));
    history.add(at(Kind::Input, 3, 1, 40000));
    history.add(at(Kind::Relay, 2, 1, 3700000));
    history.add(at(Kind::Disconnected, 2, 0, 3700500));
    history.add(at(Kind::Connected, 1, 0, 3701000));
    history.add(at(Kind::Temperature, 0, 26, 3702250));
    // The newest event is at 3702.25 s, so the hour reaches back to 102.25 s. As the start lies on
    // a slot's start, 1 to 25 s is one span with relay 1, the temperature and the port, and input
    // 3 at 40 s falls in the next: four slots.
    QCOMPARE(history.slotCount(), std::size_t(4));
    QCOMPARE(history.exactCount(), std::size_t(4));

    const QString path = m_dir.filePath(u"history.csv"_s);
    HistoryRecord::Save(path, history);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each slot as its last value at its last change, in the order of
    // those times: relay 1 last went off at 9 s, the port last opened
    // again (returned) at 20 s, the temperature last read 31 at 25 s.
    QCOMPARE(file.readAll(),
        QByteArray("time,port,event,number,value\r\n"
                   "2026-12-18T04:00:09.000+00:00,Com2,relay,1,0\r\n"
                   "2026-12-18T04:00:20.000+00:00,Com2,connected,,\r\n"
                   "2026-12-18T04:00:25.000+00:00,Com2,temperature,,31\r\n"
                   "2026-12-18T04:00:40.000+00:00,Com2,input,3,1\r\n"
                   "2026-12-18T05:01:40.000+00:00,Com2,relay,2,1\r\n"
                   "2026-12-18T05:01:40.500+00:00,Com2,disconnected,,\r\n"
                   "2026-12-18T05:01:41.000+00:00,Com1,connected,,\r\n"
                   "2026-12-18T05:01:42.250+00:00,Com1,temperature,,26\r\n"));

    // readAll() left the position at the end.
    file.seek(0);
    RecordReader reader(file);
    QStringList entries;
    RecordEntry read;
    // Each call fills the same entry again, so it is described before the next one.
    while (reader.next(read))
        entries.append(describe(read));
    // Thirteen events went in and eight come back, one per slot and one per exact event. The
    // returned at 20 s comes back as connected, and from the connect to port 1 on, the entries
    // carry Com1.
    QCOMPARE(entries,
        QStringList({
            u"relay 1 0 Com2 at 2026-12-18T04:00:09.000Z"_s,
            u"connected 2 0 Com2 at 2026-12-18T04:00:20.000Z"_s,
            u"temperature 0 31 Com2 at 2026-12-18T04:00:25.000Z"_s,
            u"input 3 1 Com2 at 2026-12-18T04:00:40.000Z"_s,
            u"relay 2 1 Com2 at 2026-12-18T05:01:40.000Z"_s,
            u"disconnected 2 0 Com2 at 2026-12-18T05:01:40.500Z"_s,
            u"connected 1 0 Com1 at 2026-12-18T05:01:41.000Z"_s,
            u"temperature 0 26 Com1 at 2026-12-18T05:01:42.250Z"_s,
        }));
    // Asked after the loop, when the reader has gone through the whole file.
    QCOMPARE(reader.problems(path), QString());
}

void tst_HistoryRecord::emptyHistoryIsTheHeader()
{
    const History history;
    const QString path = m_dir.filePath(u"empty.csv"_s);
    // A history without events still makes a file, not an error.
    HistoryRecord::Save(path, history);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("time,port,event,number,value\r\n"));
}

void tst_HistoryRecord::pathThatCannotBeWritten()
{
    History history;
    history.add(at(Kind::Relay, 1, 1, 2000));
    const QString path = m_dir.filePath(u"no-such-folder/history.csv"_s);
    // Stays null if nothing is thrown, and the comparison below then fails.
    QString message;
    try {
        HistoryRecord::Save(path, history);
    } catch (const Exception &error) {
        message = error.message();
    }
    QCOMPARE(message, u"Cannot save the record to %1: No such file or directory"_s.arg(path));
    QVERIFY(!QFile::exists(path));
}

// No window is made here, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_HistoryRecord)
#include "tst_historyrecord.moc"
