// The error log: one line per failure, appended after the last byte.
#include "platform/DateTexts.h"
#include "platform/FileLock.h"
#include "support/ErrorLog.h"
#include "testlib/TestSupport.h"
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace TestSupport;

// Each slot works on error.log inside a temporary folder that lives as long as the test object.
class TestErrorLog : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("error.log")); }

private slots:
    void init()
    {
        QFile::remove(path());
        // Runs before each test: the log is removed, and the patterns are set so that expected
        // lines read like 17.05.2024 10:22:05.
        DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
    }

    void lineFormat_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QDateTime(QDate(2024, 5, 17), QTime(10, 22, 5)) << "Cannot open file /x/Tidemarkpost.dat"
                               << QByteArray("17.05.2024 10:22:05 : EFOpenError - Cannot open file /x/Tidemarkpost.dat\r\n");
        // At 00:00:00 the time part is left out entirely, so the date is followed directly by the
        // " : " separator.
        QTest::newRow("midnight gives the date alone") << QDateTime(QDate(2024, 5, 17), QTime(0, 0)) << "m"
                                                       << QByteArray("17.05.2024 : EFOpenError - m\r\n");
        // Breaks inside the message are written unchanged and one CRLF is added after it; č comes
        // out as UTF-8 bytes.
        QTest::newRow("line breaks kept, letters in UTF-8") << QDateTime(QDate(2024, 5, 17), QTime(1, 2, 3)) << "a\r\nčas"
                                                            << QByteArray("17.05.2024 01:02:03 : EFOpenError - a\r\nčas\r\n");
    }
    void lineFormat()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, message);
        QFETCH(QByteArray, line);
        QCOMPARE(ErrorLog::FormatLine(when, QStringLiteral("EFOpenError"), message), line);
    }

    void appendsAfterTheLastByte()
    {
        QVERIFY(!QFile::exists(path()));
        QVERIFY(ErrorLog::Append(path(), "first\r\n"));
        QCOMPARE(readFile(path()), QByteArray("first\r\n"));   // created when missing
        writeFile(path(), "no line end");
        QVERIFY(ErrorLog::Append(path(), "second\r\n"));
        // Append adds no separator of its own, so the new text joins the unterminated last line.
        QCOMPARE(readFile(path()), QByteArray("no line endsecond\r\n"));
    }

    void skipsTheLineWhenItCannotWrite()
    {
        writeFile(path(), "old\r\n");
        {
            // While this lock is held, Append reports failure; the braces release the lock before
            // the permission case.
            FileLock other(path(), FileLock::OpenExisting);   // another copy is writing it
            QVERIFY(!ErrorLog::Append(path(), "lost\r\n"));
        }
        // With the folder at 0555 and the file at 0444, neither rewriting the file nor making a
        // new one beside it is allowed. The folder goes back to 0700 so that the temporary folder
        // can be removed.
        openUp(m_dir.path());
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0555);
        ::chmod(QFile::encodeName(path()).constData(), 0444);
        asUnprivileged([&] { QVERIFY(!ErrorLog::Append(path(), "lost\r\n")); });
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        // Neither refused append left any bytes behind.
        QCOMPARE(readFile(path()), QByteArray("old\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestErrorLog)
#include "tst_errorlog.moc"
