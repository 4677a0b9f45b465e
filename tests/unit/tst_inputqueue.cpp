/*
 * Checks a byte queue that holds at most 262144 bytes, through its append, take, clear, size,
 * isEmpty and lastDropped calls. Each test and data row builds its own InputQueue, so no state
 * passes from one to another. Together the expectations fix one contract: bytes leave in the order
 * they came, what does not fit is cut from the end of the incoming chunk, and append returns true
 * just for the first loss since construction or the last clear(). The count from lastDropped() is
 * separate from that flag and describes the latest append.
 */
#include "app/serial/inputqueue.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_InputQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void append_data();
    void append();
    void takenInOrder_data();
    void takenInOrder();
    void droppedAreTheNewest();
    void roomMadeByTaking();
    void dropToldOncePerOpening();
    void clearEmpties();
    void lastDroppedCountsEachChunk_data();
    void lastDroppedCountsEachChunk();
};

void tst_InputQueue::append_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QList<bool>>("dropTold");

    QTest::newRow("nothing") << QByteArrayList { QByteArray() } << qsizetype(0)
                             << QList<bool> { false };
    QTest::newRow("a report") << QByteArrayList { "+\x14" } << qsizetype(2)
                              << QList<bool> { false };
    QTest::newRow("limit reached exactly in one chunk")
        << QByteArrayList { QByteArray(262144, '1') } << qsizetype(262144) << QList<bool> { false };
    QTest::newRow("limit reached exactly in two chunks")
        << QByteArrayList { QByteArray(262143, '1'), "5" } << qsizetype(262144)
        << QList<bool> { false, false };
    QTest::newRow("one byte beyond in one chunk")
        << QByteArrayList { QByteArray(262145, '1') } << qsizetype(262144) << QList<bool> { true };
    QTest::newRow("one byte beyond a full queue") << QByteArrayList { QByteArray(262144, '1'),
        "5" } << qsizetype(262144) << QList<bool> { false, true };
    // The first chunk leaves room for four bytes, so "56789" loses its 9 and append returns true.
    // "ABCD" and "E" then find a full queue and are lost whole, but a loss has already been told,
    // so both give false.
    QTest::newRow("beyond, and beyond again") << QByteArrayList { QByteArray(262140, '1'), "56789",
        "ABCD", "E" } << qsizetype(262144) << QList<bool> { false, true, false, false };
}

void tst_InputQueue::append()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(qsizetype, size);
    QFETCH(QList<bool>, dropTold);
    InputQueue queue;
    QList<bool> told;
    for (const QByteArray &chunk : chunks)
        told << queue.append(chunk);
    QCOMPARE(told, dropTold);
    QCOMPARE(queue.size(), size);
    QCOMPARE(queue.isEmpty(), size == 0);
}

void tst_InputQueue::takenInOrder_data()
{
    // Each step appends the bytes after "+" or takes the number after "-".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArrayList>("taken");

    QTest::newRow("from an empty queue") << QStringList { u"-2"_s } << QByteArrayList { "" };
    QTest::newRow("two at a time") << QStringList { u"+1234"_s, u"-2"_s, u"-2"_s, u"-2"_s }
                                   << QByteArrayList { "12", "34", "" };
    QTest::newRow("more than wait")
        << QStringList { u"+123"_s, u"-5"_s } << QByteArrayList { "123" };
    QTest::newRow("none") << QStringList { u"+123"_s, u"-0"_s, u"-3"_s }
                          << QByteArrayList { "", "123" };
    // Two takes leave "ef" of the first chunk; with "gh" added the next three bytes are "efg", and
    // the "h" left over joins "ij". The results must be the same however the queue discards bytes
    // already taken.
    QTest::newRow("across the cut of the taken head") << QStringList {
        u"+abcdef"_s, u"-2"_s, u"-2"_s, u"+gh"_s, u"-3"_s, u"+ij"_s, u"-3"_s, u"-3"_s
    } << QByteArrayList { "ab", "cd", "efg", "hij", "" };
    QTest::newRow("after the queue ran empty") << QStringList { u"+ab"_s, u"-2"_s, u"+cd"_s,
        u"-1"_s, u"+e"_s, u"-9"_s } << QByteArrayList { "ab", "c", "de" };
}

void tst_InputQueue::takenInOrder()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArrayList, taken);
    InputQueue queue;
    QByteArrayList got;
    for (const QString &step : steps) {
        // The steps stay far below the limit, so a true from append here would mean that the queue
        // miscounts the bytes waiting in it.
        if (step.startsWith(u'+'))
            QVERIFY(!queue.append(step.mid(1).toLatin1()));
        else
            got << queue.take(step.mid(1).toInt());
    }
    QCOMPARE(got, taken);
}

void tst_InputQueue::droppedAreTheNewest()
{
    InputQueue queue;
    QVERIFY(!queue.append(QByteArray(262142, 'a')));
    // 262142 + 3 is one byte over the limit, so "d" is lost while "bc" stays behind the older
    // bytes.
    QVERIFY(queue.append("bcd"));
    QCOMPARE(queue.take(262142), QByteArray(262142, 'a'));
    QCOMPARE(queue.take(5), QByteArray("bc"));
    QVERIFY(queue.isEmpty());
}

void tst_InputQueue::roomMadeByTaking()
{
    InputQueue queue;
    QVERIFY(!queue.append(QByteArray(262144, 'a')));
    QCOMPARE(queue.take(3), QByteArray("aaa"));
    // Three taken bytes leave 262141 waiting, so "bcd" fits and "e" is dropped: bytes already
    // taken must not count toward the limit.
    QVERIFY(queue.append("bcde"));
    QCOMPARE(queue.size(), qsizetype(262144));
    QCOMPARE(queue.take(262141), QByteArray(262141, 'a'));
    QCOMPARE(queue.take(4), QByteArray("bcd"));
}

void tst_InputQueue::dropToldOncePerOpening()
{
    InputQueue queue;
    QVERIFY(!queue.append(QByteArray(262144, 'a')));
    QVERIFY(queue.append("b"));
    QVERIFY(!queue.append("c"));
    // Reading everything does not start a new opening.
    QCOMPARE(queue.take(262144).size(), qsizetype(262144));
    QVERIFY(queue.isEmpty());
    // 262145 bytes overflow even an empty queue by one. The loss is real, but append returns false
    // because the one told for "b" still stands.
    QVERIFY(!queue.append(QByteArray(262145, 'd')));
    // Closing and opening again clear the queue: the next drop is news.
    queue.clear();
    QVERIFY(!queue.append(QByteArray(262144, 'e')));
    QVERIFY(queue.append("f"));
}

void tst_InputQueue::clearEmpties()
{
    InputQueue queue;
    QVERIFY(!queue.append("12345"));
    // Taking a part first makes clear() discard a half-read queue. If the remaining "345"
    // survived, the last take would return it ahead of "6".
    QCOMPARE(queue.take(2), QByteArray("12"));
    queue.clear();
    QCOMPARE(queue.size(), qsizetype(0));
    QVERIFY(queue.isEmpty());
    QCOMPARE(queue.take(5), QByteArray());
    QVERIFY(!queue.append("6"));
    QCOMPARE(queue.take(5), QByteArray("6"));
}

void tst_InputQueue::lastDroppedCountsEachChunk_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QList<qsizetype>>("dropped");

    QTest::newRow("room for all") << QByteArrayList { "+\x14", "1" } << QList<qsizetype> { 0, 0 };
    QTest::newRow("three beyond in one chunk")
        << QByteArrayList { QByteArray(262147, '1') } << QList<qsizetype> { 3 };
    // The counts belong to single appends and are not a running sum: 1 for the "9", then 4 and 1
    // for the chunks that find no room.
    QTest::newRow("each chunk beyond, told once, counted each time")
        << QByteArrayList { QByteArray(262140, '1'), "56789", "ABCD", "E" }
        << QList<qsizetype> { 0, 1, 4, 1 };
}

void tst_InputQueue::lastDroppedCountsEachChunk()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QList<qsizetype>, dropped);
    InputQueue queue;
    QList<qsizetype> counted;
    for (const QByteArray &chunk : chunks) {
        queue.append(chunk);
        counted << queue.lastDropped();
    }
    QCOMPARE(counted, dropped);
    // In the rows that overflow, the last count is 3 or 1 at this point, so they show that clear()
    // sets it back to 0.
    queue.clear();
    QCOMPARE(queue.lastDropped(), qsizetype(0));
}

QTEST_GUILESS_MAIN(tst_InputQueue)
#include "tst_inputqueue.moc"
