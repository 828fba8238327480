// The seams the tests put in the program's place: only tests reach them, the
// test clock moves as the other tests count on, and the clock and the program
// folder go back to the program's own when their test's helper goes, so no
// test runs on what the one before it left.
#include "support/ProgramFolder.h"
#include "testlib/FakeClock.h"
#include "testlib/TestSupport.h"
#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
const QDateTime T(QDate(2024, 5, 14), QTime(10, 0));
// Real time that may pass between two looks at a clock on a busy machine.
constexpr qint64 Slack = 5000;
}

class TestSeams : public QObject {
    Q_OBJECT
private slots:
    // A seam `folder/NameSeam.h` is kept by `folder/Name.cpp`; no other file
    // of the program includes it, so the program cannot reach what tests set.
    void noFileOfTheProgramIncludesASeam()
    {
        const QDir root(TestSupport::fixture(u"../.."_s));
        QVERIFY(root.exists(u"platform/Clock.h"_s));
        static const QRegularExpression include(u"^\\s*#\\s*include\\s*[\"<]([^\">]*Seam\\.h)[\">]"_s,
                                                QRegularExpression::MultilineOption);
        static const QStringList notTheProgram{u"tests"_s, u"bench"_s, u"fuzz"_s};
        QStringList found;
        int seams = 0;
        for (const QString &top : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (notTheProgram.contains(top) || top.startsWith(u"build"_s))
                continue;
            QDirIterator files(root.filePath(top), {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = root.relativeFilePath(files.next());
                for (const QRegularExpressionMatch &m : include.globalMatch(QString::fromUtf8(TestSupport::readFile(root.filePath(path))))) {
                    ++seams;
                    QString keeper = m.captured(1);
                    keeper.replace(u"Seam.h"_s, u".cpp"_s);
                    if (path != keeper)
                        found << path + u" includes "_s + m.captured(1);
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u"; "_s)));
        QVERIFY(seams >= 3);   // the scan saw the files that keep them
    }

    void setFreezesWallTimeAdvanceMovesBoth()
    {
        FakeClock clock;
        QSignalSpy jumped(Clock::changes(), &Clock::Changes::jumped);
        QSignalSpy advanced(Clock::changes(), &Clock::Changes::advanced);
        const qint64 before = Clock::monotonicMs();
        clock.set(T);
        QVERIFY(Clock::isHeld());
        QCOMPARE(Clock::now(), T);
        QCOMPARE(Clock::today(), T.date());
        QVERIFY(Clock::monotonicMs() - before < Slack);   // as when a user sets the system clock
        QCOMPARE(jumped.size(), 1);

        clock.advance(600000);
        QCOMPARE(Clock::now(), T.addSecs(600));
        QVERIFY(Clock::monotonicMs() - before >= 600000);
        QCOMPARE(advanced.size(), 1);
        QCOMPARE(jumped.size(), 1);
    }

    void advanceOfAClockNotSetStartsFromTheSystemTime()
    {
        FakeClock clock;
        QVERIFY(!Clock::isHeld());
        const QDateTime system = QDateTime::currentDateTime();
        clock.advance(3600000);
        QVERIFY(Clock::isHeld());
        const qint64 ahead = system.msecsTo(Clock::now());
        QVERIFY2(ahead >= 3600000 && ahead < 3600000 + Slack, qPrintable(QString::number(ahead)));
    }

    // Given back by reset() and by going, with the monotonic clock where the
    // system's is; a jump is told only when the wall time was held.
    void theSystemClockComesBack_data()
    {
        QTest::addColumn<bool>("byReset");
        QTest::addColumn<bool>("held");
        QTest::newRow("reset after a move") << true << true;
        QTest::newRow("reset, never moved") << true << false;
        QTest::newRow("going after a move") << false << true;
        QTest::newRow("going, never moved") << false << false;
    }

    void theSystemClockComesBack()
    {
        QFETCH(bool, byReset);
        QFETCH(bool, held);
        const qint64 systemBefore = Clock::monotonicMs();
        auto clock = std::make_unique<FakeClock>();
        if (held)
            clock->advance(3600000);
        QSignalSpy jumped(Clock::changes(), &Clock::Changes::jumped);
        if (byReset)
            clock->reset();
        else
            clock.reset();
        QVERIFY(!Clock::isHeld());
        QCOMPARE(jumped.size(), held ? 1 : 0);
        QVERIFY(qAbs(QDateTime::currentDateTime().msecsTo(Clock::now())) < Slack);
        QVERIFY(Clock::monotonicMs() - systemBefore < Slack);
        clock.reset();
        FakeClock next;   // the place is free again
        QVERIFY(!Clock::isHeld());
    }

    void programFolderGoesBackToTheOneBefore()
    {
        const QString program = ProgramFolder();
        QTemporaryDir outer, inner;
        {
            const TestSupport::ProgramFolderForTest a(outer.path());
            QCOMPARE(ProgramFolder(), outer.path() + u'/');
            QCOMPARE(SharedFolders(), QStringList{outer.path() + u'/'});
            {
                const TestSupport::ProgramFolderForTest b(inner.path());
                QCOMPARE(ProgramFolder(), inner.path() + u'/');
            }
            QCOMPARE(ProgramFolder(), outer.path() + u'/');
        }
        QCOMPARE(ProgramFolder(), program);
    }
};

QTEST_GUILESS_MAIN(TestSeams)
#include "tst_seams.moc"
