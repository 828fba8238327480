// The version record read back from program files.
#include "platform/VersionRecord.h"
#include "testlib/TestSupport.h"
#include <QTemporaryDir>
#include <QTest>

// Runs against two program files named, colon-separated, in the TIDE_VERSION_FIXTURES environment
// variable; the texts case checks that exactly two are given.
class TestVersion : public QObject {
    Q_OBJECT
    QStringList fixtures() const { return qEnvironmentVariable("TIDE_VERSION_FIXTURES").split(QLatin1Char(':')); }

private slots:
    void texts_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("fullText");
        QTest::newRow("1.2.3.37") << 0 << "1.0203" << "1.2.3.37";
        QTest::newRow("10.0.0.5") << 1 << "10.0000" << "10.0.0.5";
    }
    void texts()
    {
        QFETCH(int, fixture);
        QFETCH(QString, shortText);
        QFETCH(QString, fullText);
        QCOMPARE(fixtures().size(), 2);
        QCOMPARE(GetShortVersion(fixtures().at(fixture)), shortText);
        QCOMPARE(GetFullVersion(fixtures().at(fixture)), fullText);
    }

    void filesWithoutARecordGiveNothing_data()
    {
        QTest::addColumn<QString>("file");
        // A missing path, a program without a record and a plain data file all give empty texts,
        // short and full.
        QTest::newRow("missing") << "/nonexistent/program";
        QTest::newRow("a program without one") << "/bin/sh";
        QTest::newRow("not a program") << QStringLiteral(TIDE_FIXTURES "/cp1250.dat");
    }
    void filesWithoutARecordGiveNothing()
    {
        QFETCH(QString, file);
        QCOMPARE(GetShortVersion(file), QString());
        QCOMPARE(GetFullVersion(file), QString());
    }

    void cutProgramGivesNothing()
    {
        // A program file cut short must not be read past its end.
        QTemporaryDir dir;
        // Only the first half of the first fixture is written, so the record cannot be read whole
        // and the short text must come back empty.
        const QByteArray whole = TestSupport::readFile(fixtures().at(0));
        const QString cut = dir.filePath(QStringLiteral("cut"));
        TestSupport::writeFile(cut, whole.left(whole.size() / 2));
        QCOMPARE(GetShortVersion(cut), QString());
    }
};

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
