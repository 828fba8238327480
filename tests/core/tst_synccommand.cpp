// The sync commands against real servers (Debian's radicale and xandikos):
// a setup finds the list named, the only one, or makes a new one, and says
// which names there are when it cannot choose; on the files it writes the
// [Sync] section and no password anywhere in the folder; status and off
// round trip; a run on the files asks for the password only when the
// keyring has none; and what a run's end prints, with which exit code.
#include "core/SyncCommand.h"
#include "core/Organizer.h"
#include "core/SyncScheduler.h"
#include "platform/SecretStore.h"
#include "platform/IniFile.h"
#include "settings/SettingsFile.h"
#include "testlib/DavServer.h"
#include <QDirIterator>
#include <QEventLoop>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;
using Command = CommandRequest::Command;

// Needed for SyncReport to be a column in runEnd_data.
Q_DECLARE_METATYPE(SyncReport)

namespace {
// Radicale and xandikos take any password: this one is only to be found
// nowhere in the folder afterwards.
const QString Password = u"pässwörd-7Q%x"_s;

// Builds a setup request carrying the test password; an empty listName means no list is named, and
// newList asks for a new list with that name.
CommandRequest setupRequest(const QUrl &server, const QString &listName = {}, bool newList = false)
{
    CommandRequest r{Command::SyncSetup};
    r.syncServer = server.toString();
    r.syncUser = DavServer::user();
    r.syncListName = listName;
    r.syncNewList = newList;
    r.password = Password;
    return r;
}

CommandRequest command(Command c) { return CommandRequest{c}; }

// Runs discovery to its end in a nested event loop; names and, when asked for, urls are filled in
// the same order, so an index into one fits the other.
QStringList taskListNames(const QUrl &server, QList<QUrl> *urls = nullptr)
{
    CalDavClient client;
    client.setCredentials(DavServer::user(), Password);
    QEventLoop loop;
    CalDavDiscovery found;
    client.discover(server, [&](const CalDavDiscovery &d) {
        found = d;
        loop.quit();
    });
    loop.exec();
    QStringList names;
    for (const CalDavCollection &c : found.taskLists) {
        names << c.displayName;
        if (urls)
            *urls << c.url;
    }
    return names;
}

// Every byte of every file under the folder.
QByteArray everything(const QString &folder)
{
    QByteArray all;
    // Hidden files and subfolders are included so a password written anywhere is found; a file
    // that cannot be opened adds nothing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// A password source that only warns; under the failOnWarning set in initTestCase, that warning
// fails the test, so any request for the password is caught.
SyncCommand::PasswordSource neverAsked()
{
    return [](const QString &) -> std::optional<QString> {
        qWarning("the password was asked for");
        return std::nullopt;
    };
}
}

class TestSyncCommand : public QObject {
    Q_OBJECT

    void servers()
    {
        // Each test that takes these rows runs once against each server kind.
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Xandikos);
    }

    std::unique_ptr<DavServer> startServer()
    {
        QFETCH(int, kind);
        auto server = std::make_unique<DavServer>(DavServer::Kind(kind));
        // A failed start logs a warning, and that warning alone fails the test; callers also check
        // error() so the test stops at once.
        if (!server->start())
            qWarning("%s", qPrintable(server->error()));
        return server;
    }

private slots:
    // Every qWarning fails the test, whether it comes from the code under test or from the
    // helpers.
    void initTestCase() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void setupFindsOrMakesTheList_data() { servers(); }
    void setupFindsOrMakesTheList()
    {
        const auto server = startServer();
        QVERIFY2(server->error().isEmpty(), qPrintable(server->error()));
        const QUrl url = server->url();
        // The lists present before any setup depend on the server, so the first check covers none
        // or one, and checks nothing when there are several.
        const QStringList before = taskListNames(url);

        // With no name given: the only list there is, or none to take.
        SyncCommand::Found found = SyncCommand::FindList(setupRequest(url), BuiltinTexts);
        if (before.isEmpty()) {
            QVERIFY(found.error);
            QCOMPARE(found.error->exitCode, ExitCode::BadValue);
            QVERIFY2(found.error->err.contains(u"--new-list"_s), qPrintable(found.error->err));
        } else if (before.size() == 1) {
            QVERIFY2(!found.error, qPrintable(found.error->err));
            QVERIFY(!found.request.syncList.isEmpty());
        }

        // Asking for a new list makes it and returns the request with the list URL filled in and
        // the new-list flag cleared.
        found = SyncCommand::FindList(setupRequest(url, u"Práca"_s, true), BuiltinTexts);
        QVERIFY2(!found.error, qPrintable(found.error->err));
        QCOMPARE(found.request.syncListName, u"Práca"_s);
        QVERIFY(!found.request.syncNewList);
        const QUrl work(found.request.syncList);
        QList<QUrl> urls;
        const QStringList after = taskListNames(url, &urls);
        QVERIFY2(after.contains(u"Práca"_s), qPrintable(after.join(u',')));
        // Only paths are compared; the list just made must be the one that discovery now shows
        // under that name.
        QCOMPARE(urls.at(after.indexOf(u"Práca"_s)).path(), work.path());

        found = SyncCommand::FindList(setupRequest(url, u"Domov"_s, true), BuiltinTexts);
        QVERIFY2(!found.error, qPrintable(found.error->err));
        // A second new list gets a URL of its own.
        QVERIFY(QUrl(found.request.syncList).path() != work.path());

        // Several and none named: which there are, and nothing chosen.
        found = SyncCommand::FindList(setupRequest(url), BuiltinTexts);
        QVERIFY(found.error);
        QCOMPARE(found.error->exitCode, ExitCode::BadValue);
        QVERIFY2(found.error->err.contains(u"\"Práca\""_s) && found.error->err.contains(u"\"Domov\""_s),
                 qPrintable(found.error->err));

        found = SyncCommand::FindList(setupRequest(url, u"Práca"_s), BuiltinTexts);
        QVERIFY2(!found.error, qPrintable(found.error->err));
        QCOMPARE(QUrl(found.request.syncList).path(), work.path());
        QCOMPARE(found.request.syncListName, u"Práca"_s);

        // Names match exactly, case included: práca is not Práca, and the error quotes both the
        // name asked for and the names that exist.
        found = SyncCommand::FindList(setupRequest(url, u"práca"_s), BuiltinTexts);
        QVERIFY(found.error);
        QCOMPARE(found.error->exitCode, ExitCode::BadValue);
        QVERIFY2(found.error->err.contains(u"\"práca\""_s) && found.error->err.contains(u"\"Domov\""_s),
                 qPrintable(found.error->err));
    }

    // A server that is not there: a sync failure naming it, not a bad value.
    void setupWithNoServerThere()
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port; closing right after leaves nothing listening on
        // it.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QUrl gone(u"http://127.0.0.1:%1/"_s.arg(probe.serverPort()));
        probe.close();
        // The last argument limits the wait in milliseconds; the error must name the server
        // without its trailing slash and must never contain the password.
        const SyncCommand::Found found = SyncCommand::FindList(setupRequest(gone), BuiltinTexts, 5000);
        QVERIFY(found.error);
        QCOMPARE(found.error->exitCode, ExitCode::SyncFailed);
        QVERIFY2(found.error->err.contains(gone.toString(QUrl::StripTrailingSlash)), qPrintable(found.error->err));
        QVERIFY(!found.error->err.contains(Password));
    }

    void setupStatusOffOnTheFiles_data() { servers(); }
    void setupStatusOffOnTheFiles()
    {
        const auto server = startServer();
        QVERIFY2(server->error().isEmpty(), qPrintable(server->error()));
        QTemporaryDir dir;
        // The trailing slash matters because SettingsFile::FileName is appended straight onto the
        // folder.
        const QString folder = dir.path() + u'/';
        const SyncCommand::Found found = SyncCommand::FindList(setupRequest(server->url(), u"Nákup"_s, true), BuiltinTexts);
        QVERIFY2(!found.error, qPrintable(found.error->err));

        // neverAsked shows that setup takes the password from the request and does not ask for it.
        CommandReply reply = SyncCommand::ApplyToFiles(folder, found.request, neverAsked());
        QCOMPARE(reply.exitCode, ExitCode::Done);
        QVERIFY2(reply.out.contains(found.request.syncList) && reply.out.contains(u"\"Nákup\""_s), qPrintable(reply.out));
        const SyncAccount account = SyncSettings::Read(IniFile(folder + SettingsFile::FileName));
        QVERIFY(account.isOn());
        QCOMPARE(account.server, server->url());
        QCOMPARE(account.user, DavServer::user());
        QCOMPARE(account.list, QUrl(found.request.syncList));
        QCOMPARE(account.listName, u"Nákup"_s);
        const QByteArray files = everything(folder);
        QVERIFY(!files.isEmpty());
        // The password is searched for in UTF-8, in Latin-1, in base64 and as its non-ASCII first
        // word alone, so no file may hold it in any of these forms or in part.
        for (const QByteArray &form : {Password.toUtf8(), Password.toLatin1(), Password.toUtf8().toBase64(),
                                       QByteArray(u"pässwörd"_s.toUtf8())})
            QVERIFY2(!files.contains(form), form.constData());

        reply = SyncCommand::ApplyToFiles(folder, command(Command::SyncStatus), neverAsked());
        QCOMPARE(reply.exitCode, ExitCode::Done);
        // Status must show the on wording, the server, the user, the list and the not-yet-run
        // wording from the built-in texts.
        for (const QString &shown : {u"zapnutá"_s, server->url().toString(), DavServer::user(), found.request.syncList,
                                     u"ešte nebola"_s})
            QVERIFY2(reply.out.contains(shown), qPrintable(reply.out));

        reply = SyncCommand::ApplyToFiles(folder, command(Command::SyncOff), neverAsked());
        QCOMPARE(reply.exitCode, ExitCode::Done);
        QCOMPARE(reply.err, QString());
        QVERIFY(!SyncSettings::Read(IniFile(folder + SettingsFile::FileName)).isOn());
        // After off, status gives only the off text plus a newline, and a run fails as not set up
        // without asking for a password.
        reply = SyncCommand::ApplyToFiles(folder, command(Command::SyncStatus), neverAsked());
        QCOMPARE(reply.out, Texts::Builtin(TextId::CmdSyncStatusOff) + u'\n');
        reply = SyncCommand::ApplyToFiles(folder, command(Command::SyncNow), neverAsked());
        QCOMPARE(reply.exitCode, ExitCode::SyncFailed);
        QCOMPARE(reply.err, Texts::Builtin(TextId::CmdSyncNotSetUp));
    }

    // With no password in the keyring a run on the files asks the caller
    // once (standard input that is no terminal); with nothing there it
    // refuses, saying where the password can come from.
    void runOnTheFilesAsksForThePasswordWhenTheKeyringHasNone()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        SyncAccount account;
        // A reserved example host, written only so the account is complete.
        account.server = QUrl(u"https://nobody-kept-this.example/"_s);
        account.user = u"jana"_s;
        account.list = QUrl(u"https://nobody-kept-this.example/jana/tasks/"_s);
        account.listName = u"Úlohy"_s;
        {
            IniFile ini(folder + SettingsFile::FileName);
            SyncSettings::Write(ini, account);
            ini.UpdateFile();
        }
        QStringList asked;
        // Records each reason it is given and returns none, as when standard input has nothing to
        // give.
        const CommandReply reply = SyncCommand::ApplyToFiles(folder, command(Command::SyncNow),
                                                             [&](const QString &why) -> std::optional<QString> {
                                                                 asked << why;
                                                                 return std::nullopt;
                                                             });
        // Exactly one request with a reason, after which the run fails with a message naming
        // standard input as a place the password can come from.
        QCOMPARE(asked.size(), 1);
        QVERIFY(!asked.first().isEmpty());
        QCOMPARE(reply.exitCode, ExitCode::SyncFailed);
        QVERIFY2(reply.err.contains(u"štandardný vstup"_s), qPrintable(reply.err));
    }

    // The running copy: a setup is answered once the keyring has taken the
    // password (one answer, the account written); status tells the account;
    // off clears it; a run with sync off is refused at once.
    void runningCopyTakesTheAccount()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const QString ini = folder + SettingsFile::FileName;
        Organizer core(folder);
        SyncEngine engine(core);
        SecretStore secrets;
        SyncScheduler scheduler(engine, secrets);
        // Replies come through this callback, possibly later from the event loop, which is why
        // most checks wait with QTRY_COMPARE.
        QList<CommandReply> answers;
        const auto apply = [&](const CommandRequest &request) {
            SyncCommand::ApplyInRunningCopy(scheduler, secrets, ini, request, [] { return BuiltinTexts; },
                                            [&](const CommandReply &reply) { answers << reply; });
        };

        // Found on a server that is not there: the copy syncs with it later.
        CommandRequest setup = setupRequest(QUrl(u"http://127.0.0.1:1/"_s));
        // The list URL and name are filled in as FindList would leave them, so this setup needs no
        // discovery.
        setup.syncList = u"http://127.0.0.1:1/tester/tasks/"_s;
        setup.syncListName = u"Úlohy"_s;
        apply(setup);
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers.first().exitCode, ExitCode::Done);
        QVERIFY2(answers.first().out.contains(setup.syncList), qPrintable(answers.first().out));
        QVERIFY(!answers.first().out.contains(Password));
        const SyncAccount account = SyncSettings::Read(IniFile(ini));
        QCOMPARE(account.list, QUrl(setup.syncList));
        QCOMPARE(account.listName, u"Úlohy"_s);
        QVERIFY(!everything(folder).contains(Password.toUtf8()));

        answers.clear();
        apply(command(Command::SyncStatus));
        QTRY_COMPARE(answers.size(), 1);
        QVERIFY2(answers.first().out.contains(u"zapnutá"_s) && answers.first().out.contains(setup.syncList),
                 qPrintable(answers.first().out));

        answers.clear();
        apply(command(Command::SyncOff));
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers.first().exitCode, ExitCode::Done);
        QVERIFY(!SyncSettings::Read(IniFile(ini)).isOn());
        // Off must reach the scheduler as well as the ini file.
        QVERIFY(!scheduler.status().on);

        answers.clear();
        apply(command(Command::SyncNow));
        // No waiting here: with sync off, the refusal is already in answers when apply returns.
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().exitCode, ExitCode::SyncFailed);
        QCOMPARE(answers.first().err, Texts::Builtin(TextId::CmdSyncNotSetUp));

    }

    void runEnd_data()
    {
        QTest::addColumn<SyncReport>("report");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // Distinct counts 1 to 7 show that each number lands in its own place in the sentence.
        SyncReport done;
        done.addedHere = 1;
        done.changedHere = 2;
        done.deletedHere = 3;
        done.addedThere = 4;
        done.changedThere = 5;
        done.deletedThere = 6;
        done.conflicts = 7;
        QTest::newRow("done, each count in its place")
            << done << ExitCode::Done
            << u"Tu pridané: 1, zmenené: 2, vymazané: 3. Na serveri pridané: 4, zmenené: 5, vymazané: 6. "
               u"Konflikty (ponechané obe verzie): 7."_s;
        SyncReport notSetUp;
        notSetUp.outcome = SyncReport::NotSetUp;
        QTest::newRow("not set up") << notSetUp << ExitCode::SyncFailed << Texts::Builtin(TextId::CmdSyncNotSetUp);
        SyncReport emptied;
        emptied.outcome = SyncReport::ServerEmptied;
        QTest::newRow("server emptied") << emptied << ExitCode::SyncFailed << u"prázdny"_s;
        SyncReport refused;
        refused.outcome = SyncReport::Failed;
        // The status carries the 401 and the request line, and the message must show the refusal
        // wording followed by that request.
        refused.status = {CalDavStatus::Unauthorized, 401, -1, u"PROPFIND https://d/: 401 Unauthorized"_s};
        QTest::newRow("wrong password") << refused << ExitCode::SyncFailed << u"odmietol meno alebo heslo: PROPFIND"_s;
        SyncReport offline;
        offline.outcome = SyncReport::Failed;
        offline.status = {CalDavStatus::Offline, 0, -1, u"PROPFIND https://d/: Connection refused"_s};
        QTest::newRow("offline") << offline << ExitCode::SyncFailed << u"zlyhala: PROPFIND https://d/: Connection refused"_s;
    }

    void runEnd()
    {
        QFETCH(SyncReport, report);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const CommandReply reply = SyncCommand::FromReport(report, BuiltinTexts);
        QCOMPARE(reply.exitCode, exitCode);
        // Done puts its message on out and every failure puts its message on err; the other stream
        // must stay empty.
        const QString shown = exitCode == ExitCode::Done ? reply.out : reply.err;
        QVERIFY2(shown.contains(says), qPrintable(shown));
        QCOMPARE(exitCode == ExitCode::Done ? reply.err : reply.out, QString());
    }
};

QTEST_GUILESS_MAIN(TestSyncCommand)
#include "tst_synccommand.moc"
