// A command from a later copy, carried out by the running program: what it
// does to the windows, and that a quit is answered only once the files are
// written.
#include "testlib/Windows.h"
#include "testlib/TestSupport.h"
#include "testlib/TrayForTest.h"
#include "app/Unit1.h"
#include "core/CommandApply.h"
#include "dialogs/Del.h"
#include "platform/TextCodec.h"
#include "tasks/TaskModel.h"
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
CommandRequest add(const QString &text, std::optional<QDate> due = std::nullopt)
{
    CommandRequest r;
    r.command = CommandRequest::Command::Add;
    r.text = text;
    r.due = due;
    return r;
}

CommandRequest bare(CommandRequest::Command command)
{
    CommandRequest r;
    r.command = command;
    return r;
}

QStringList captions()
{
    QStringList list;
    for (const TaskRow &r : Form1()->Tasks->rows())
        list << TextCodec::decode(r.Caption);
    return list;
}
}

class TestCommandRequests : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;
    std::optional<TrayForTest> m_tray;

    // The program as its start-up leaves it, shown.
    void start()
    {
        TestWindows::program() = std::make_unique<Program>();
        Form1()->FormCreate();
        TestWindows::createDialogs();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        TestWindows::quietOffscreenNotes();
    }

    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.startAfresh();
        m_tray.emplace(true);
        start();
    }

    void cleanup()
    {
        TestWindows::destroyWindows();
        m_tray.reset();
    }

    void showBringsTheWindowFromTheTray()
    {
        Form1()->ApplyTrayIcon(true);
        Form1()->HideToTray();
        QVERIFY(Form1()->InTray());
        const CommandReply reply = TestWindows::program()->ApplyCommand(bare(CommandRequest::Command::Show));
        QCOMPARE(reply.exitCode, ExitCode::Done);
        QVERIFY(!Form1()->InTray());
        QVERIFY(Form1()->isVisible());
        QVERIFY(!Form1()->SessionEnded());
    }

    // A task added while the delete question is open shows at once, and
    // moves the asked-about task down; the question still deletes that task.
    void addWhileTheDeleteQuestionIsOpen()
    {
        QCOMPARE(TestWindows::program()->ApplyCommand(add(u"asked about"_s, QDate(2030, 1, 2))).exitCode, ExitCode::Done);
        TestWindows::selectRow(0);
        TestWindows::whileModal(DelBox(), [] { Form1()->MenuDelClick(); }, [] {
            const CommandReply reply = TestWindows::program()->ApplyCommand(add(u"sooner"_s, QDate(2030, 1, 1)));
            QCOMPARE(reply.exitCode, ExitCode::Done);
            QCOMPARE(captions(), (QStringList{u"sooner"_s, u"asked about"_s}));
            DelBox()->OKBtnClick();
        });
        QCOMPARE(captions(), QStringList{u"sooner"_s});
    }

    // Its answer tells the command the files are written: they are, by the
    // time it is given, though every other save is queued. Last: the end of
    // the session leaves this process no event loop that runs.
    void quitWritesTheFilesBeforeItIsAnswered()
    {
        QCOMPARE(TestWindows::program()->ApplyCommand(add(u"from the shell"_s)).exitCode, ExitCode::Done);
        const CommandReply reply = TestWindows::program()->ApplyCommand(bare(CommandRequest::Command::Quit));
        QCOMPARE(reply, (CommandReply{ExitCode::Done, {}, {}, CommandReply::Then::Quit}));
        QVERIFY(Form1()->SessionEnded());
        CommandRequest list = bare(CommandRequest::Command::List);
        QCOMPARE(CommandApply::ApplyToFiles(ProgramFolder(), list, QDateTime::currentDateTime()).out,
                 u"1\t[ ]\t-\t-\tfrom the shell\n"_s);
    }
};

QTEST_MAIN(TestCommandRequests)
#include "tst_commandrequests.moc"
