// Qt's own texts speak the program's language: the exit question's standard
// buttons, shown for real, follow the language picked, also when it changes
// while the program runs.
#include "testlib/Windows.h"
#include "testlib/TestSupport.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestQtTranslations : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;

private slots:
    void initTestCase()
    {
        TestWindows::quietOffscreenNotes();
        MessageBoxes::SetTestHook({});   // this test reads the real box
    }

    void cleanup() { TestWindows::destroyWindows(); }

    // The rows run in order on one application, so each row also switches
    // from the language of the row before.
    void exitQuestionButtons_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("cancel");
        QTest::addRow("Slovak") << u"Slovensky"_s << true << u"OK"_s << u"Zrušiť"_s;
        QTest::addRow("then English") << u"English"_s << true << u"OK"_s << u"Cancel"_s;
        QTest::addRow("then Czech") << u"Česky"_s << true << u"OK"_s << u"Zrušit"_s;
        QTest::addRow("then a language Qt has no name for") << u"Klingon"_s << true << u"OK"_s << u"Cancel"_s;
        QTest::addRow("Slovak in other capitals") << u"SLOVENSKY"_s << true << u"OK"_s << u"Zrušiť"_s;
        QTest::addRow("English without its file shows Slovak") << u"English"_s << false << u"OK"_s << u"Zrušiť"_s;
        QTest::addRow("none chosen shows Slovak") << QString() << false << u"OK"_s << u"Zrušiť"_s;
        QTest::addRow("the built-in language without its file") << u"Slovensky"_s << false << u"OK"_s << u"Zrušiť"_s;
    }
    void exitQuestionButtons()
    {
        QFETCH(QString, language);
        QFETCH(bool, withFile);
        QFETCH(QString, ok);
        QFETCH(QString, cancel);
        m_fixture.startAfresh();
        if (withFile)
            TestSupport::writeFile(m_fixture.filePath(language + u".lng"_s), "[x]\n");
        // As startMainWindow(), with the language in force before the
        // first texts are applied.
        TestWindows::program() = std::make_unique<Program>();
        TestWindows::changeSettings([&](SettingsRecord &s) { s.Language = language; });
        Form1()->ApplyLanguage();
        Form1()->show();

        // Reads the buttons of the box once it is up, then answers Cancel.
        QStringList seen;
        QTimer poll;
        const QDeadlineTimer deadline(10000);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box && !deadline.hasExpired())
                return;
            poll.stop();
            if (!box)
                return;
            seen << box->button(QMessageBox::Ok)->text() << box->button(QMessageBox::Cancel)->text();
            box->button(QMessageBox::Cancel)->click();
        });
        poll.start(10);
        QVERIFY(!Form1()->close());
        QCOMPARE(seen, (QStringList{ok, cancel}));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
