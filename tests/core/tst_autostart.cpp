// The start-at-login entry: where it goes, that it is a valid desktop entry,
// and that launching it starts exactly the program file it names, whatever
// the folder is called.
#include "settings/Autostart.h"
#include "platform/Errors.h"
#include "testlib/TestSupport.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
// Runs a tool and gives its exit code (-1 when it did not run), with its output.
int run(const QString &program, const QStringList &args, QString *output = nullptr)
{
    // QProcess starts the tool directly, with no shell. Merged channels put stderr into the same
    // output, so warnings a validator prints there are caught as well.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // waitForFinished also returns false when the tool could not be started. The -1 then makes a
    // missing tool fail the comparison with 0 instead of passing.
    if (!p.waitForFinished(30000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // After a crash the exit code means nothing, so only a normal exit returns it.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Gives the raw bytes after "Exec=" on the first such line, with quotes and escapes as written, or
// an empty array when the entry has no such line.
QByteArray execLine(const QString &entryPath)
{
    for (const QByteArray &line : TestSupport::readFile(entryPath).split('\n'))
        if (line.startsWith("Exec="))
            return line.mid(5);
    return {};
}
}

class TestAutostart : public QObject {
    Q_OBJECT

private slots:
    // The path is built from the two values given, so the real environment plays no part. A
    // trailing slash must not double the separator. An unset or relative config home falls back to
    // the home folder plus ".config", as the XDG base directory rules require.
    void entryPath_data()
    {
        QTest::addColumn<QString>("xdgConfigHome");
        QTest::addColumn<QString>("expected");
        QTest::addRow("set") << u"/cfg"_s << u"/cfg/autostart/Tidemarkpost.desktop"_s;
        QTest::addRow("trailing slash") << u"/cfg/"_s << u"/cfg/autostart/Tidemarkpost.desktop"_s;
        QTest::addRow("unset") << QString() << u"/home/u/.config/autostart/Tidemarkpost.desktop"_s;
        QTest::addRow("relative") << u"cfg"_s << u"/home/u/.config/autostart/Tidemarkpost.desktop"_s;
    }
    void entryPath()
    {
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, expected);
        QCOMPARE(Autostart::EntryPath({xdgConfigHome, u"/home/u"_s}), expected);
    }

    // Each folder name holds a character that is special to the shell or to desktop-entry quoting,
    // so the Exec line must quote and escape it for the launch to reach the same file.
    void launchesFromAnyFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("quotedTail");   // the end of the Exec line, checked where GLib cannot launch
        QTest::addRow("plain") << u"plain"_s << QByteArray();
        QTest::addRow("blank") << u"with blank"_s << QByteArray();
        QTest::addRow("double quote") << u"say \"hi\""_s << QByteArray();
        QTest::addRow("dollar") << u"$HOME"_s << QByteArray();
        QTest::addRow("backquote") << u"`id`"_s << QByteArray();
        QTest::addRow("backslash") << u"a\\b"_s << QByteArray();
        // "%" starts a field code in an Exec line, so the expected tail has it doubled, followed
        // by the closing quote.
        QTest::addRow("percent") << u"100%u"_s << QByteArray("/100%%u/prog\"");
        QTest::addRow("non-ASCII") << u"Úlohy"_s << QByteArray();
    }
    void launchesFromAnyFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, quotedTail);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString programFolder = root.filePath(folder);
        QVERIFY(QDir().mkpath(programFolder));
        const QString program = programFolder + u"/prog"_s;
        // The marker lies outside the program folder, so its path needs no quoting. The script
        // gets it through TIDE_MARKER and writes "$0" there, so the marker holds the path the
        // launcher really ran.
        const QString marker = root.filePath(u"started"_s);
        // The started program says which file it is.
        TestSupport::writeFile(program, "#!/bin/sh\nprintf %s \"$0\" > \"$TIDE_MARKER\"\n");
        // Without the owner's execute bit the launch would fail before the script ran.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        const QString entry = root.filePath(u"config/autostart/Tidemarkpost.desktop"_s);
        Autostart::Register(entry, program, u"tidemarkpost"_s);

        QString out;
        // Exit code 0 is not enough: any output, warnings included, fails the row.
        QCOMPARE(run(u"desktop-file-validate"_s, {entry}, &out), 0);
        QVERIFY2(out.trimmed().isEmpty(), qPrintable(out));

        if (!quotedTail.isEmpty()) {
            // GLib refuses to launch a program path holding "%".
            QVERIFY2(execLine(entry).endsWith(quotedTail), execLine(entry).constData());
            QVERIFY(execLine(entry).startsWith('"'));
            return;
        }

        QProcess gio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TIDE_MARKER"_s, marker);
        gio.setProcessEnvironment(env);
        gio.setProcessChannelMode(QProcess::MergedChannels);
        gio.start(u"gio"_s, {u"launch"_s, entry});
        QVERIFY(gio.waitForFinished(30000));
        QVERIFY2(gio.exitCode() == 0, gio.readAll().constData());
        // gio may return before the script has run, so the marker is polled. A non-empty file is
        // required because the shell's redirection creates the file before printf writes to it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && !TestSupport::readFile(marker).isEmpty(), 20000);
        QCOMPARE(QString::fromUtf8(TestSupport::readFile(marker)), program);
    }

    void entryIsReplacedAndRemoved()
    {
        QTemporaryDir root;
        const QString entry = root.filePath(u"autostart/Tidemarkpost.desktop"_s);
        // A missing entry must raise nothing here; an exception would fail the test.
        Autostart::Unregister(entry);   // missing: no error
        Autostart::Register(entry, u"/old/prog"_s, u"i"_s);
        Autostart::Register(entry, u"/new/prog"_s, u"i"_s);
        QCOMPARE(execLine(entry), QByteArray("\"/new/prog\""));
        // Hidden files are listed too, so a leftover dotfile from replacing the entry would also
        // fail the comparison.
        QCOMPARE(QDir(root.filePath(u"autostart"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"Tidemarkpost.desktop"_s});
        Autostart::Unregister(entry);
        QVERIFY(!QFile::exists(entry));
    }

    // mkpath cannot create "config/autostart" under a regular file named "config". The raised
    // message must name that folder.
    void refusedWriteNamesThePath()
    {
        // A regular file where the folder should be: no one can make it.
        QTemporaryDir root;
        TestSupport::writeFile(root.filePath(u"config"_s), "x");
        const QString entry = root.filePath(u"config/autostart/Tidemarkpost.desktop"_s);
        try {
            Autostart::Register(entry, u"/p"_s, u"i"_s);
            // Reached only when Register returns without raising.
            QFAIL("no failure raised");
        } catch (const EAutostartError &e) {
            QVERIFY2(e.message().contains(root.filePath(u"config/autostart"_s)), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
