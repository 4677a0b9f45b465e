/*
 * Tests the writing of records to disk on three levels: RecordWriter, which appends entries to a
 * file through a bounded queue; BoardRecorder, which feeds a writer from the events of a
 * BoardState; and RecordSave, which writes a whole record at once. Failures to open or save arrive
 * as exceptions, while a failure during writing arrives later as a signal, so those tests run the
 * event loop. A writer's file is compared only after the writer is destroyed or the recorder
 * stopped, since entries may still be waiting before that. The tests share one temporary folder
 * and keep apart by file name, with times in UTC throughout.
 */
#include "app/board/boardrecorder.h"
#include "app/board/boardstate.h"
#include "app/board/recordsave.h"
#include "app/board/recordwriter.h"
#include "support/withoutfileoverride.h"
#include "toolkit/exception.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// 2026-12-18T04:10:05.123Z
constexpr qint64 december = 1797567005123;

// The port is fixed to Com1, so a test varies only the value and the time.
RecordEntry temperature(int value, qint64 wallMs = december)
{
    RecordEntry entry;
    entry.event.kind = BoardEvent::Kind::Temperature;
    entry.event.value = qint16(value);
    entry.event.time = { wallMs, wallMs };
    entry.port = 1;
    return entry;
}

// The text for a failed open cannot be mistaken for an empty file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(cannot be read)";
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The writer returned by open is dropped at once, as only the outcome matters here. "(opened)"
// makes a test that expects a failure show plainly that none came.
QString openFailure(const QString &path)
{
    try {
        RecordWriter::open(path);
    } catch (const Exception &error) {
        return error.message();
    }
    return u"(opened)"_s;
}

const QByteArray header = "time,port,event,number,value\r\n";

} // namespace

class tst_RecordWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void newFileHasHeaderAndLines();
    void existingRecordIsAppendedTo_data();
    void existingRecordIsAppendedTo();
    void otherFileIsRefused();
    void openFailures_data();
    void openFailures();
    void noRightToWrite();
    void writeFailureIsToldOnce();
    void fifoNobodyReadsCountsDropped();
    void recorderFollowsTheBoard();
    void recorderStartFailureChangesNothing();
    void recorderStopsOnWriteFailure();
    void saveReplacesTheFileWhole();
    void saveFailures_data();
    void saveFailures();

private:
    // Lives as long as the test object, so the _data functions can build paths from it too. A new
    // test needs a file name of its own, or must write the file anew as openFailures does.
    QTemporaryDir m_dir;
};

void tst_RecordWriter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("TZ", "UTC");
    tzset();
}

void tst_RecordWriter::init()
{
    // Set before each test because Qt Test drops it after each one. Warnings that contain
    // propagateSizeHints are let through.
    QTest::failOnWarning(QRegularExpression(u"^(?!.*propagateSizeHints).*"_s));
}

void tst_RecordWriter::newFileHasHeaderAndLines()
{
    const QString path = m_dir.filePath(u"new.csv"_s);
    {
        // The inner block ends the writer before the file is read: its destructor has to see to it
        // that entries still waiting reach the file.
        std::unique_ptr<RecordWriter> writer = RecordWriter::open(path);
        writer->write(temperature(20));
        writer->write(temperature(21, december + 1));
    }
    QCOMPARE(contentOf(path),
        header
            + "2026-12-18T04:10:05.123+00:00,Com1,temperature,,20\r\n"
              "2026-12-18T04:10:05.124+00:00,Com1,temperature,,21\r\n");
}

void tst_RecordWriter::existingRecordIsAppendedTo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("added");

    // The header is not written a second time; only the new line is added.
    QTest::newRow("whole lines: the new line follows")
        << u"existing.csv"_s << header + "2026-12-18T04:00:00.000+00:00,Com2,connected,,\r\n"
        << QByteArray("2026-12-18T04:10:05.123+00:00,Com1,temperature,,7\r\n");
    // A record whose writer died mid-line: the cut line is ended first, so
    // the new line stands on a line of its own.
    QTest::newRow("cut off mid-line: a line end first")
        << u"cut.csv"_s << header + "2026-12-18T04:00:00.000+00:00,Com1,tempera"
        << QByteArray("\r\n2026-12-18T04:10:05.123+00:00,Com1,temperature,,7\r\n");
}

void tst_RecordWriter::existingRecordIsAppendedTo()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, added);
    const QString path = m_dir.filePath(name);
    writeFile(path, before);
    // The temporary writer is destroyed at the end of this statement, so its line is in the file
    // when the next one reads it.
    RecordWriter::open(path)->write(temperature(7));
    QCOMPARE(contentOf(path), before + added);
}

void tst_RecordWriter::otherFileIsRefused()
{
    const QString path = m_dir.filePath(u"letter.txt"_s);
    writeFile(path, "Dear board,\nplease report.\n");
    QCOMPARE(openFailure(path),
        u"Cannot record to %1: it holds something else than a record of the board (its first "
        u"line is not \"time,port,event,number,value\" nor a line of a record)"_s.arg(path));
    // The refusal has to come before anything is written: the user's file keeps its bytes.
    QCOMPARE(contentOf(path), QByteArray("Dear board,\nplease report.\n"));
}

void tst_RecordWriter::openFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder that does not exist")
        << m_dir.filePath(u"missing/board.csv"_s) << u"No such file or directory"_s;
    QTest::newRow("a folder") << m_dir.path() << u"Is a directory"_s;
    QTest::newRow("below a file") << m_dir.filePath(u"existing.csv/board.csv"_s)
                                  << u"Not a directory"_s;
}

void tst_RecordWriter::openFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // Written here again so that the row below a file does not depend on an earlier test having
    // made it.
    writeFile(m_dir.filePath(u"existing.csv"_s), header);
    QCOMPARE(openFailure(path), u"Cannot record to "_s + path + u": "_s + reason);
    // Unlike a missing file, a missing folder is not made by open.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"missing"_s)));
}

void tst_RecordWriter::noRightToWrite()
{
    const QString folder = m_dir.filePath(u"locked"_s);
    QVERIFY(QDir().mkpath(folder));
    // Read and enter, but no write: a file cannot be made in the folder.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = folder + u"/board.csv"_s;
    QString failure;
    {
        // Root passes over permission bits, so the open would succeed in a test run as root. The
        // guard covers just this block, and the checks below run without it.
        const WithoutFileOverride unprivileged;
        QVERIFY(unprivileged.isValid());
        failure = openFailure(path);
    }
    QCOMPARE(failure, u"Cannot record to %1: Permission denied"_s.arg(path));
    QVERIFY(!QFileInfo::exists(path));
}

void tst_RecordWriter::writeFailureIsToldOnce()
{
    // Every write to /dev/full fails as on a full disk.
    std::unique_ptr<RecordWriter> writer = RecordWriter::open(u"/dev/full"_s);
    QSignalSpy failed(writer.get(), &RecordWriter::failed);
    QVERIFY(failed.isValid());
    writer->write(temperature(1));
    // The signal must come after write has returned: wait counts only what arrives while it runs.
    QVERIFY(failed.wait());
    writer->write(temperature(2));
    // Time for a second signal to arrive, if the write after the failure caused one; the count
    // must stay at 1.
    QTest::qWait(100);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
        u"Recording to /dev/full stopped: No space left on device"_s);
}

void tst_RecordWriter::fifoNobodyReadsCountsDropped()
{
    const QString path = m_dir.filePath(u"fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // The reading end comes first, because a FIFO cannot be opened for writing without waiting or
    // failing while it has no reader. O_NONBLOCK lets this open return without a writer and makes
    // read return -1 when the pipe is empty.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // The smallest pipe: a page.
    QVERIFY(::fcntl(reader, F_SETPIPE_SZ, 4096) > 0);
    constexpr int capacity = 4;
    std::unique_ptr<RecordWriter> writer = RecordWriter::open(path, capacity);
    // Far more than the pipe and the queue hold, while nobody reads.
    int sent = 0;
    // A line takes 51 to 53 bytes, so 400 of them come to more than 20000 bytes, against 4096 in
    // the pipe and 4 entries in the queue. Some must be dropped, and write must return each time
    // instead of waiting for room.
    for (; sent < 400; ++sent)
        writer->write(temperature(sent % 256, december + sent));
    QVERIFY(writer->droppedCount() > 0);

    QByteArray got;
    // Empties the pipe into got. The result tells why it stopped: -1 when nothing is waiting but
    // the writer still holds its end, 0 when that end is closed.
    const auto readWaiting = [&got, reader] {
        char chunk[4096];
        ssize_t n = 0;
        while ((n = ::read(reader, chunk, sizeof chunk)) > 0)
            got.append(chunk, n);
        return n;
    };
    // Once somebody reads, the writer goes on; the first entry the queue
    // takes again comes after the count of those that did not fit.
    const auto sendTaken = [&] {
        const quint64 before = writer->droppedCount();
        writer->write(temperature(99, december + 1000));
        ++sent;
        readWaiting();
        return writer->droppedCount() == before;
    };
    // Repeated with the event loop running in between, which gives the writer its chance to move
    // waiting entries into the pipe.
    QTRY_VERIFY(sendTaken());
    // The entry with value 99 at 04:10:06.123, a second later than the base time, is the last one
    // sent; once it has come through, the queue holds nothing before it.
    QTRY_VERIFY(
        (readWaiting(), got.endsWith("2026-12-18T04:10:06.123+00:00,Com1,temperature,,99\r\n")));
    // Read before the reset, which destroys the writer along with its count.
    const quint64 dropped = writer->droppedCount();
    writer.reset();
    // A result of 0 is the end of the stream: the writer has closed its end and nothing is left to
    // read.
    QTRY_COMPARE(readWaiting(), 0);
    ::close(reader);

    QList<QByteArray> lines = got.split('\n');
    // The text ends in a line feed, so the split leaves an empty last piece; anything else there
    // would be half a line.
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.takeFirst(), QByteArray("time,port,event,number,value\r"));
    quint64 counted = 0;
    int entries = 0;
    for (const QByteArray &line : lines) {
        QVERIFY2(line.endsWith('\r'), line.constData());
        if (line.contains(",,dropped,,"))
            counted += line.sliced(line.lastIndexOf(',') + 1).chopped(1).toULongLong();
        else
            ++entries;
    }
    QCOMPARE(counted, dropped);
    // Every entry sent is a line or counted as dropped.
    QCOMPARE(quint64(entries) + counted, quint64(sent));
}

void tst_RecordWriter::recorderFollowsTheBoard()
{
    const QString path = m_dir.filePath(u"recorder.csv"_s);
    qint64 now = december;
    // The board asks this clock for its times. It captures now by reference, so each ++now below
    // moves the next event on by one millisecond and the expected lines can be exact.
    BoardState board(nullptr, [&now] { return BoardTime { now, now }; });
    BoardRecorder recorder(board);
    QSignalSpy changed(&recorder, &BoardRecorder::recordingChanged);
    QVERIFY(changed.isValid());
    // Reported before the start and so not in the file; the temperature after the stop is missing
    // from it in the same way.
    board.reportTemperature(1);
    recorder.start(path);
    QCOMPARE(recorder.path(), path);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), path);
    // Starting again with the path already in use changes nothing and sends no signal.
    recorder.start(path);
    QCOMPARE(changed.count(), 1);
    board.portConnected(2);
    ++now;
    board.reportRelay(3, true);
    ++now;
    board.portDisconnected();
    ++now;
    board.portConnected(1);
    ++now;
    board.portGone();
    ++now;
    board.portReturned();
    ++now;
    board.reportInput(4, false);
    recorder.stop();
    QCOMPARE(recorder.path(), QString());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toString(), QString());
    board.reportTemperature(9);
    // Each line carries the port that was connected at the time. The disconnect still names Com2,
    // and the events after the next connect name Com1.
    QCOMPARE(contentOf(path),
        header
            + "2026-12-18T04:10:05.123+00:00,Com2,connected,,\r\n"
              "2026-12-18T04:10:05.124+00:00,Com2,relay,3,1\r\n"
              "2026-12-18T04:10:05.125+00:00,Com2,disconnected,,\r\n"
              "2026-12-18T04:10:05.126+00:00,Com1,connected,,\r\n"
              "2026-12-18T04:10:05.127+00:00,Com1,gone,,\r\n"
              "2026-12-18T04:10:05.128+00:00,Com1,returned,,\r\n"
              "2026-12-18T04:10:05.129+00:00,Com1,input,4,0\r\n");
}

void tst_RecordWriter::recorderStartFailureChangesNothing()
{
    const QString path = m_dir.filePath(u"kept.csv"_s);
    qint64 now = december;
    BoardState board(nullptr, [&now] { return BoardTime { now, now }; });
    BoardRecorder recorder(board);
    recorder.start(path);
    // Made after the first start, so the count of 0 below speaks for the failed start alone.
    QSignalSpy changed(&recorder, &BoardRecorder::recordingChanged);
    QVERIFY(changed.isValid());
    const QString missing = m_dir.filePath(u"missing/board.csv"_s);
    QString failure;
    try {
        recorder.start(missing);
    } catch (const Exception &error) {
        failure = error.message();
    }
    QCOMPARE(failure, u"Cannot record to %1: No such file or directory"_s.arg(missing));
    QCOMPARE(recorder.path(), path);
    QCOMPARE(changed.count(), 0);
    // The old recording must still be running after the failure. No port was connected, so the
    // port field is empty.
    board.reportTemperature(5);
    recorder.stop();
    QCOMPARE(contentOf(path), header + "2026-12-18T04:10:05.123+00:00,,temperature,,5\r\n");
}

void tst_RecordWriter::recorderStopsOnWriteFailure()
{
    BoardState board;
    BoardRecorder recorder(board);
    recorder.start(u"/dev/full"_s);
    QSignalSpy changed(&recorder, &BoardRecorder::recordingChanged);
    QVERIFY(changed.isValid());
    // The one report: without the panel's application object it is a
    // warning, and any second one fails the test (failOnWarning).
    QTest::ignoreMessage(QtWarningMsg, "Recording to /dev/full stopped: No space left on device.");
    board.reportTemperature(5);
    // The recorder stops itself when its writer fails, and tells it as a stop does: a signal with
    // an empty path.
    QVERIFY(changed.wait());
    QCOMPARE(changed.at(0).at(0).toString(), QString());
    QCOMPARE(recorder.path(), QString());
    // Nothing is recorded any more, so this report must not try the file again. The short wait
    // lets a late second warning show up.
    board.reportTemperature(6);
    QTest::qWait(50);
}

void tst_RecordWriter::saveReplacesTheFileWhole()
{
    const QString path = m_dir.filePath(u"saved.csv"_s);
    writeFile(path, "an older file\n");
    // Save hands the caller a function to pass entries to, one by one, and writes the header
    // itself. Nothing of the older content may remain, though here, unlike in RecordWriter, it is
    // not a record.
    RecordSave::Save(path, [](const RecordSave::Emit &emit) {
        emit(temperature(3));
        emit(temperature(4, december + 1));
    });
    QCOMPARE(contentOf(path),
        header
            + "2026-12-18T04:10:05.123+00:00,Com1,temperature,,3\r\n"
              "2026-12-18T04:10:05.124+00:00,Com1,temperature,,4\r\n");
}

void tst_RecordWriter::saveFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder that does not exist")
        << m_dir.filePath(u"missing/board.csv"_s) << u"No such file or directory"_s;
    // QSaveFile says it in its own words.
    QTest::newRow("a folder") << m_dir.path() << u"Filename refers to a directory"_s;
}

void tst_RecordWriter::saveFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QString failure;
    try {
        RecordSave::Save(path, [](const RecordSave::Emit &emit) { emit(temperature(3)); });
    } catch (const Exception &error) {
        failure = error.message();
    }
    // Both values go into one arg call, so a "%2" within the path would not be replaced by the
    // reason.
    QCOMPARE(failure, u"Cannot save the record to %1: %2"_s.arg(path, reason));
}

QTEST_GUILESS_MAIN(tst_RecordWriter)
#include "tst_recordwriter.moc"
