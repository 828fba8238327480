// Reading what a later copy sends the running one: one line, within a limit.
#include "platform/InstanceRequest.h"
#include <QTest>

using Outcome = InstanceRequestReader::Outcome;
// Registers the reader's Outcome enum with the meta-type system, which QTest::addColumn and QFETCH
// need to carry it as column data.
Q_DECLARE_METATYPE(Outcome)

class TestInstanceRequest : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");   // as they arrive
        QTest::addColumn<Outcome>("outcome");            // after the last one
        const QByteArray request = InstanceRequestReader::comeForward();
        // Exactly MaxBytes bytes and no line end: the rows below expect this many bytes without a
        // newline to be TooLong, while one byte fewer plus '\n' (the "longest line" row) still
        // reads as a line.
        const QByteArray tooLong(InstanceRequestReader::MaxBytes, 'x');

        QTest::newRow("whole") << QList<QByteArray>{request} << Outcome::ComeForward;
        QList<QByteArray> bytes;
        for (char c : request)
            bytes << QByteArray(1, c);
        QTest::newRow("byte by byte") << bytes << Outcome::ComeForward;
        QTest::newRow("line not ended yet") << QList<QByteArray>{request.chopped(1)} << Outcome::Incomplete;
        QTest::newRow("nothing yet") << QList<QByteArray>{} << Outcome::Incomplete;
        QTest::newRow("CR LF") << QList<QByteArray>{"come forward\r\n"} << Outcome::ComeForward;
        QTest::newRow("more after the line") << QList<QByteArray>{request + "come forward\njunk"} << Outcome::ComeForward;
        // Once a line has decided the outcome, later chunks leave it as it was, even oversized
        // ones; "unknown then the request" shows the same for Unknown.
        QTest::newRow("decided before junk") << QList<QByteArray>{request, tooLong, "\n"} << Outcome::ComeForward;
        QTest::newRow("unknown line") << QList<QByteArray>{"come backward\n"} << Outcome::Unknown;
        QTest::newRow("empty line") << QList<QByteArray>{"\n"} << Outcome::Unknown;
        QTest::newRow("prefix only") << QList<QByteArray>{"come\n"} << Outcome::Unknown;
        QTest::newRow("request with more on its line") << QList<QByteArray>{"come forward please\n"} << Outcome::Unknown;
        QTest::newRow("zero byte inside") << QList<QByteArray>{QByteArray("come\0forward\n", 13)} << Outcome::Unknown;
        QTest::newRow("unknown then the request") << QList<QByteArray>{"x\n", request} << Outcome::Unknown;
        QTest::newRow("longest line") << QList<QByteArray>{tooLong.chopped(1) + "\n"} << Outcome::Unknown;
        QTest::newRow("over the limit at once") << QList<QByteArray>{tooLong + "\n"} << Outcome::TooLong;
        QTest::newRow("over the limit unended") << QList<QByteArray>{tooLong, "x"} << Outcome::TooLong;
        // The byte count runs across chunks: the two pieces are each a head of tooLong, and
        // together they are expected to cross the limit.
        QTest::newRow("over the limit in pieces") << QList<QByteArray>{tooLong.first(600), tooLong.first(600)} << Outcome::TooLong;
        QTest::newRow("request after too much") << QList<QByteArray>{tooLong + "x", request} << Outcome::TooLong;
    }
    void read()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(Outcome, outcome);
        InstanceRequestReader reader;
        // An empty chunk first: with no chunks in the row this is the result compared, so "nothing
        // yet" expects add({}) to give Incomplete.
        Outcome got = reader.add({});
        for (const QByteArray &chunk : chunks)
            got = reader.add(chunk);
        QCOMPARE(got, outcome);
    }
};

QTEST_GUILESS_MAIN(TestInstanceRequest)
#include "tst_instancerequest.moc"
