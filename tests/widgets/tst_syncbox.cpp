// The sync account dialog on a core object of its own, its scheduler on the
// program's engine and a keyring-less session bus (the password is kept for
// the run): the fields and their defaults, the address rule, finding and
// making task lists on a real server, OK writing the account and never the
// password, and turning sync off.
#include "dialogs/Sync.h"
#include "core/Organizer.h"
#include "core/SyncEngine.h"
#include "core/SyncScheduler.h"
#include "platform/IniFile.h"
#include "platform/SecretStore.h"
#include "settings/SyncSettings.h"
#include "testlib/DavServer.h"
#include "testlib/KeyringSession.h"
#include "testlib/ProgramFixture.h"
#include "testlib/TestSupport.h"
#include "testlib/Windows.h"
#include <QSystemTrayIcon>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// A session bus with no keyring is started once, then each test builds a fresh chain of Organizer,
// SecretStore, SyncEngine, SyncScheduler and TSyncBox on the fixture's folder, each taking
// references to the ones before it. Tests set the dialog's fields and call its slots directly,
// then read back the dialog's widgets, AccountFromFields, the scheduler's status and the account
// section as SyncSettings reads it from the settings file. cleanup destroys the chain in reverse
// order so no object outlives one it refers to. One test starts a real DAV server per data row;
// the last one uses the program's own main window and scheduler instead of the fixture chain.
class TestSyncBox : public QObject {
    Q_OBJECT

    KeyringSession m_session{KeyringSession::WithoutKeyring};
    // Declared after m_session, so it is built after the session and destroyed before it.
    TestWindows::ProgramFixture m_fixture;
    std::unique_ptr<Organizer> m_core;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<SyncEngine> m_engine;
    std::unique_ptr<SyncScheduler> m_scheduler;
    // Built last in init, since it refers to both the core and the scheduler.
    std::unique_ptr<TSyncBox> m_box;

    QString iniPath() const { return m_fixture.filePath(u"Tidemarkpost.ini"_s); }
    // The account as SyncSettings reads it back from the file, to check what OK or turning off
    // wrote.
    SyncAccount written() const { return SyncSettings::Read(IniFile(iniPath())); }
    // Names in the order the dialog lists them.
    QStringList listNames() const
    {
        QStringList names;
        for (int i = 0; i < m_box->Lists->count(); ++i)
            names << m_box->Lists->item(i)->text();
        return names;
    }

private slots:
    void initTestCase()
    {
        // Started before any SecretStore exists; on failure the session's own error is printed.
        QVERIFY2(m_session.start(), qPrintable(m_session.error()));
        TestWindows::quietOffscreenNotes();
    }

    // Builds the chain in dependency order: the engine needs the core, the scheduler needs the
    // engine and the secret store, the dialog needs the core and the scheduler.
    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.startAfresh();
        m_core = std::make_unique<Organizer>(m_fixture.folder() + u'/');
        m_secrets = std::make_unique<SecretStore>();
        m_engine = std::make_unique<SyncEngine>(*m_core);
        m_scheduler = std::make_unique<SyncScheduler>(*m_engine, *m_secrets);
        m_box = std::make_unique<TSyncBox>(*m_core, *m_scheduler);
    }

    // Reverse of init's order, so each object goes before the ones it holds references to.
    void cleanup()
    {
        m_box.reset();
        m_scheduler.reset();
        m_engine.reset();
        m_secrets.reset();
        m_core.reset();
    }

    void opensWithTheAccountInForce();
    void addressRule_data();
    void addressRule();
    void findAndCreateOnARealServer_data();
    void findAndCreateOnARealServer();
    void okWritesTheAccountAndNoPassword();
    void okWithoutAListIsRefused();
    void turnOffClearsTheSection();
    void trayToolTipFollowsTheStatus();
};

// With no settings file the dialog shows an empty server and the default interval; then an account
// written to the file is read when the dialog is shown again.
void TestSyncBox::opensWithTheAccountInForce()
{
    m_box->show();
    QCOMPARE(m_box->EditServer->text(), QString());
    QCOMPARE(m_box->ComboInterval->currentData().toInt(), SyncSettings::DefaultInterval);
    QStringList choices;
    for (int i = 0; i < m_box->ComboInterval->count(); ++i)
        choices << m_box->ComboInterval->itemText(i);
    // Five choices, the first meaning sync only on request, then intervals in minutes.
    QCOMPARE(choices, (QStringList{u"len na požiadanie"_s, u"každých 5 min"_s, u"každých 15 min"_s,
                                   u"každých 30 min"_s, u"každých 60 min"_s}));
    QCOMPARE(m_box->EditPassword->echoMode(), QLineEdit::Password);
    QVERIFY(!m_box->ButtonNow->isEnabled());   // nothing to sync yet
    // Plain text, so a status or error holding tags is shown as written.
    QCOMPARE(m_box->LabelLastSuccess->textFormat(), Qt::PlainText);
    QCOMPARE(m_box->LabelLastError->textFormat(), Qt::PlainText);
    QCOMPARE(m_box->EditPassword->accessibleName(), u"Heslo"_s);
    // Hidden and shown again below, so the fields are filled at each show, not only once.
    m_box->hide();

    SyncAccount a;
    a.server = QUrl(u"https://dav.example.org/"_s);
    a.user = u"jana"_s;
    a.list = QUrl(u"https://dav.example.org/jana/ulohy/"_s);
    a.listName = u"<b>Úlohy</b>"_s;
    a.intervalMinutes = 60;
    IniFile ini(iniPath());
    SyncSettings::Write(ini, a);
    ini.UpdateFile();
    m_box->show();
    QCOMPARE(m_box->EditServer->text(), u"https://dav.example.org/"_s);
    QCOMPARE(m_box->EditUser->text(), u"jana"_s);
    // The list name's tags are shown as text, not as markup.
    QCOMPARE(listNames(), QStringList{u"<b>Úlohy</b>"_s});
    QCOMPARE(m_box->ComboInterval->currentData().toInt(), 60);
    // Reading the fields back gives exactly the account written.
    QCOMPARE(m_box->AccountFromFields(), a);
}

void TestSyncBox::addressRule_data()
{
    // A problem is given as a TextId number, turned back into the built-in text in the test.
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("problem");   // -1 none, else the text said
    const int none = -1, insecure = int(TextId::SyncInsecure), bad = int(TextId::SyncBadAddress);
    QTest::newRow("https") << u"https://dav.example.org/"_s << none;
    QTest::newRow("http to 127.0.0.1") << u"http://127.0.0.1:5232/"_s << none;
    QTest::newRow("http to localhost") << u"http://localhost:5232/"_s << none;
    QTest::newRow("http to ::1") << u"http://[::1]:5232/"_s << none;
    QTest::newRow("http to a named host") << u"http://dav.example.org/"_s << insecure;
    QTest::newRow("http to a local network") << u"http://192.168.1.20:5232/"_s << insecure;
    // A host that merely begins with "localhost" is not loopback.
    QTest::newRow("http to a look-alike of localhost") << u"http://localhost.example.org/"_s << insecure;
    QTest::newRow("no scheme") << u"dav.example.org"_s << bad;
    QTest::newRow("another scheme") << u"ftp://dav.example.org/"_s << bad;
    QTest::newRow("empty") << QString() << bad;
}

// A refused address is said in the dialog and no request goes out: nothing
// is searched and the lists stay as they were.
void TestSyncBox::addressRule()
{
    QFETCH(QString, address);
    QFETCH(int, problem);
    m_box->show();
    m_box->EditServer->setText(address);
    m_box->EditUser->setText(u"jana"_s);
    m_box->EditPassword->setText(u"pw"_s);
    // AddressProblem gives an empty string for an accepted address and the built-in text
    // otherwise.
    QCOMPARE(m_box->AddressProblem(), problem < 0 ? QString() : Texts::Builtin(TextId(problem)));
    // Accepted addresses end here; only refused ones go on to Find and OK.
    if (problem < 0)
        return;
    m_box->FindClick();
    QCOMPARE(m_box->LabelProgress->text(), Texts::Builtin(TextId(problem)));
    // Find stays usable so the address can be corrected and tried again.
    QVERIFY(m_box->ButtonFind->isEnabled());
    QCOMPARE(m_box->Lists->count(), 0);
    // OK is refused as well: the dialog stays open and no file is written.
    m_box->OKBtnClick();
    QVERIFY(m_box->isVisible());
    QVERIFY(!QFile::exists(iniPath()));
}

void TestSyncBox::findAndCreateOnARealServer_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("radicale") << int(DavServer::Radicale);
    QTest::newRow("xandikos") << int(DavServer::Xandikos);
}

// Making a list with the dialog, then finding the server's lists, shows it
// by its name as plain text and chooses it; the dialog stays usable while
// the server works.
void TestSyncBox::findAndCreateOnARealServer()
{
    QFETCH(int, kind);
    // A server of the row's kind, started for this row alone; on failure its error is printed.
    DavServer server{DavServer::Kind(kind)};
    QVERIFY2(server.start(), qPrintable(server.error()));
    m_box->show();
    m_box->EditServer->setText(server.url().toString());
    m_box->EditUser->setText(DavServer::user());
    m_box->EditPassword->setText(DavServer::password());

    // Tags and an ampersand, to check the name is kept and shown as plain text.
    const QString name = u"Nákup <i>a</i> & veci"_s;
    m_box->EditNewList->setText(name);
    m_box->CreateClick();
    QCOMPARE(m_box->LabelProgress->text(), Texts::Builtin(TextId::SyncCreating));
    // Only the create button is disabled while the server works; the other fields stay usable.
    QVERIFY(!m_box->ButtonCreate->isEnabled());
    QVERIFY(m_box->EditServer->isEnabled());
    // An empty progress label marks the end of the request, waited for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_box->LabelProgress->text().isEmpty(), 20000);
    QCOMPARE(listNames(), QStringList{name});
    // The list just made is chosen, so the fields already name its address.
    const QUrl made = m_box->AccountFromFields().list;
    QVERIFY(made.isValid());

    // The search lists the server's task lists and keeps the one chosen.
    m_box->FindClick();
    QCOMPARE(m_box->LabelProgress->text(), Texts::Builtin(TextId::SyncSearching));
    QTRY_VERIFY_WITH_TIMEOUT(m_box->LabelProgress->text().isEmpty(), 20000);
    // Exactly one entry with this name, so the search does not add the created list a second time.
    QCOMPARE(listNames().count(name), 1);
    const SyncAccount chosen = m_box->AccountFromFields();
    QCOMPARE(chosen.list, made);
    QCOMPARE(chosen.listName, name);
}

void TestSyncBox::okWritesTheAccountAndNoPassword()
{
    const QString password = u"heslo-Žľť-42"_s;
    // Two OKs in a row, to show the no-keyring box is shown only once.
    for (int pass = 0; pass < 2; ++pass) {
        m_box->show();
        m_box->EditServer->setText(u"https://dav.example.org/"_s);
        m_box->EditUser->setText(u"jana"_s);
        m_box->EditPassword->setText(password);
        // The second pass finds the list kept from the first, so it is added only once.
        if (m_box->Lists->count() == 0) {
            auto *item = new QListWidgetItem(u"Úlohy"_s, m_box->Lists);
            item->setData(Qt::UserRole, QUrl(u"https://dav.example.org/jana/ulohy/"_s));
            m_box->Lists->setCurrentItem(item);
        }
        // Picked by its minutes, not by its place in the list.
        m_box->ComboInterval->setCurrentIndex(m_box->ComboInterval->findData(30));
        m_box->OKBtnClick();
        QVERIFY(!m_box->isVisible());
        // OK empties the password field.
        QVERIFY(m_box->EditPassword->text().isEmpty());
        // With no keyring, the scheduler keeps the password for this run only.
        QTRY_VERIFY_WITH_TIMEOUT(m_scheduler->status().passwordForThisRunOnly, 5000);
    }

    const SyncAccount a = written();
    QCOMPARE(a.server, QUrl(u"https://dav.example.org/"_s));
    QCOMPARE(a.user, u"jana"_s);
    QCOMPARE(a.list, QUrl(u"https://dav.example.org/jana/ulohy/"_s));
    QCOMPARE(a.listName, u"Úlohy"_s);
    QCOMPARE(a.intervalMinutes, 30);
    QVERIFY(m_scheduler->status().on);
    // No file in the program folder holds the password.
    QCOMPARE(filesHolding(m_fixture.folder(), password), QStringList());
    // No keyring: said once a run, not at each OK.
    QCOMPARE(m_fixture.boxesSaying(Texts::Builtin(TextId::SyncNoKeyring)), 1);
}

void TestSyncBox::okWithoutAListIsRefused()
{
    m_box->show();
    m_box->EditServer->setText(u"https://dav.example.org/"_s);
    m_box->EditUser->setText(u"jana"_s);
    m_box->EditPassword->setText(u"pw"_s);
    // No list chosen: OK is refused with a message, nothing is written and sync stays off.
    m_box->OKBtnClick();
    QVERIFY(m_box->isVisible());
    QCOMPARE(m_box->LabelProgress->text(), Texts::Builtin(TextId::SyncChooseList));
    QVERIFY(!QFile::exists(iniPath()));
    QVERIFY(!m_scheduler->status().on);
}

void TestSyncBox::turnOffClearsTheSection()
{
    m_box->show();
    m_box->EditServer->setText(u"https://dav.example.org/"_s);
    m_box->EditUser->setText(u"jana"_s);
    m_box->EditPassword->setText(u"pw"_s);
    auto *item = new QListWidgetItem(u"Úlohy"_s, m_box->Lists);
    item->setData(Qt::UserRole, QUrl(u"https://dav.example.org/jana/ulohy/"_s));
    m_box->Lists->setCurrentItem(item);
    // Writes the account so there is something to turn off.
    m_box->OKBtnClick();
    QVERIFY(written().isOn());

    m_box->show();
    QVERIFY(m_box->ButtonOff->isEnabled());
    // Turning off empties the file's account section, stops the scheduler, clears the lists and
    // disables the off button.
    m_box->OffClick();
    QVERIFY(!written().isOn());
    QVERIFY(written().server.isEmpty());
    QVERIFY(!m_scheduler->status().on);
    QCOMPARE(m_box->Lists->count(), 0);
    QVERIFY(!m_box->ButtonOff->isEnabled());
}

// The tray icon's tooltip names the product alone while sync is off; on,
// it adds the last successful sync and the last error.
void TestSyncBox::trayToolTipFollowsTheStatus()
{
    // Uses the program's own main window and scheduler, not the chain built in init.
    TestWindows::startMainWindow();
    Program &program = *TestWindows::program();
    QSystemTrayIcon *tray = program.Form1->TrayIcon1;
    QCOMPARE(tray->toolTip(), ProductName);

    SyncAccount a;
    a.server = QUrl(u"http://127.0.0.1:1/"_s);   // nothing listens there
    a.user = u"jana"_s;
    a.list = QUrl(u"http://127.0.0.1:1/jana/ulohy/"_s);
    program.Sync().setAccount(a, u"pw"_s, nullptr);
    bool ended = false;
    // The callback marks the end of the attempt, which fails because nothing answers.
    program.Sync().syncNow([&](const SyncReport &) { ended = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
    const SyncScheduler::Status s = program.Sync().status();
    QVERIFY(!s.lastError.isEmpty());
    // Three lines: the product name, the text for never synced, and the error text filled with the
    // last error.
    QCOMPARE(tray->toolTip(), ProductName + u'\n' + Texts::Builtin(TextId::SyncToolTipNever) + u'\n'
                                  + FillText(Texts::Builtin(TextId::SyncToolTipError), s.lastError));

    // Turned off, the tooltip goes back to the product name alone.
    program.Sync().turnOff();
    QCOMPARE(tray->toolTip(), ProductName);
    TestWindows::destroyWindows();
}

QTEST_MAIN(TestSyncBox)
#include "tst_syncbox.moc"
