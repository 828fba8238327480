// Where the program's files live: beside a program file in a folder of its
// own, or in the user's folder for a program installed under a prefix.
#include "platform/InstallLayout.h"
#include "testlib/TestSupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace InstallLayout;

// Each test works inside one temporary root that lives for the whole run.
class TestInstallLayout : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;

    // "@" stands for the temporary root in the tables.
    QString at(const QString &s) const { QString r = s; return r.replace(u'@', m_root.path()); }
    // Applies the "@" replacement to every entry of a list.
    QStringList at(const QStringList &list) const
    {
        QStringList r;
        for (const QString &s : list)
            r << at(s);
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Only usr has a bin folder beside a share/tidemarkpost folder. lonely lacks share, odd
        // has it as a file, and usr/sbin is beside share but not named bin. user/Tidemarkpost and
        // cwd serve findFile.
        for (const char *folder : {"usr/bin", "usr/share/tidemarkpost", "portable", "lonely/bin",
                                   "odd/bin", "odd/share", "usr/sbin", "user/Tidemarkpost", "cwd"})
            QVERIFY(QDir().mkpath(m_root.filePath(QLatin1String(folder))));
        // share/tidemarkpost exists but is a file, not the shipped folder.
        TestSupport::writeFile(m_root.filePath(QStringLiteral("odd/share/tidemarkpost")), "x");
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QStringList>("sharedFolders");

        // When installed, the user's data folder is searched first, then the shipped share folder.
        const QStringList installedShared{"/data/Tidemarkpost/", "@/usr/share/tidemarkpost/"};
        // A program not installed under a prefix uses its own folder, with a trailing slash, as
        // its only shared folder.
        QTest::newRow("folder of its own") << "@/portable/tidemarkpost" << "/data" << "/home/u"
            << false << "@/portable/" << QStringList{"@/portable/"};
        QTest::newRow("bin without shipped files") << "@/lonely/bin/tidemarkpost" << "/data" << "/home/u"
            << false << "@/lonely/bin/" << QStringList{"@/lonely/bin/"};
        QTest::newRow("shipped name is a file") << "@/odd/bin/tidemarkpost" << "/data" << "/home/u"
            << false << "@/odd/bin/" << QStringList{"@/odd/bin/"};
        // The program's folder must be named bin; sbin beside share does not count.
        QTest::newRow("beside share, not in bin") << "@/usr/sbin/tidemarkpost" << "/data" << "/home/u"
            << false << "@/usr/sbin/" << QStringList{"@/usr/sbin/"};
        QTest::newRow("installed") << "@/usr/bin/tidemarkpost" << "/data" << "/home/u"
            << true << "/data/Tidemarkpost/" << installedShared;
        // The program path is cleaned before the check, and the result is given in clean form; the
        // trailing slash of /data/ is not doubled.
        QTest::newRow("installed, path not clean") << "@/usr/bin/../bin/./tidemarkpost" << "/data/" << "/home/u"
            << true << "/data/Tidemarkpost/" << installedShared;
        // An empty or relative XDG_DATA_HOME is replaced by .local/share under the home folder.
        QTest::newRow("installed, XDG_DATA_HOME unset") << "@/usr/bin/tidemarkpost" << "" << "/home/u"
            << true << "/home/u/.local/share/Tidemarkpost/"
            << QStringList{"/home/u/.local/share/Tidemarkpost/", "@/usr/share/tidemarkpost/"};
        QTest::newRow("installed, XDG_DATA_HOME relative") << "@/usr/bin/tidemarkpost" << "data" << "/home/u"
            << true << "/home/u/.local/share/Tidemarkpost/"
            << QStringList{"/home/u/.local/share/Tidemarkpost/", "@/usr/share/tidemarkpost/"};
    }
    void resolve()
    {
        QFETCH(QString, program);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, home);
        QFETCH(bool, installed);
        QFETCH(QString, programFolder);
        QFETCH(QStringList, sharedFolders);
        // Expected folders pass through at() as well; a value without "@" is left unchanged.
        const Layout layout = Resolve(at(program), Environment{xdgDataHome, home});
        QCOMPARE(layout.installed, installed);
        QCOMPARE(layout.programFolder, at(programFolder));
        QCOMPARE(layout.sharedFolders, at(sharedFolders));
    }

    void findFile_data()
    {
        QTest::addColumn<QStringList>("present");   // files to make first
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        QTest::newRow("shipped only") << QStringList{"@/usr/share/tidemarkpost/a.wav"} << "a.wav"
                                      << "@/usr/share/tidemarkpost/a.wav";
        // The folders are searched in list order, so the user's copy wins over the shipped one.
        QTest::newRow("the user's first")
            << QStringList{"@/usr/share/tidemarkpost/b.wav", "@/user/Tidemarkpost/b.wav"} << "b.wav"
            << "@/user/Tidemarkpost/b.wav";
        // When no folder holds the name, the path in the first folder is returned.
        QTest::newRow("nowhere: the user's folder") << QStringList{} << "c.wav" << "@/user/Tidemarkpost/c.wav";
        // The current folder is not searched.
        QTest::newRow("only in the current folder") << QStringList{"@/cwd/d.wav"} << "d.wav"
                                                    << "@/user/Tidemarkpost/d.wav";
        QTest::newRow("in a subfolder") << QStringList{"@/usr/share/tidemarkpost/sounds/e.wav"} << "sounds/e.wav"
                                        << "@/usr/share/tidemarkpost/sounds/e.wav";
        // Only a regular file counts; a folder with that name is passed over.
        QTest::newRow("a folder is not a file") << QStringList{"@/usr/share/tidemarkpost/f.wav/x"} << "f.wav"
                                                << "@/user/Tidemarkpost/f.wav";
        // An absolute name is returned as is, without searching.
        QTest::newRow("absolute") << QStringList{"@/usr/share/tidemarkpost/g.wav"} << "/elsewhere/g.wav"
                                  << "/elsewhere/g.wav";
        QTest::newRow("empty") << QStringList{} << "" << "";
    }
    void findFile()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Files made here stay for later rows, so each row uses its own name, a.wav to g.wav.
        for (const QString &file : at(present)) {
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            TestSupport::writeFile(file, "RIFF");
        }
        const QString previous = QDir::currentPath();
        // The working folder is moved into cwd so that the d.wav row can show the current folder
        // is not searched.
        QVERIFY(QDir::setCurrent(m_root.filePath(QStringLiteral("cwd"))));
        const QString found = FindFile(at(QStringList{"@/user/Tidemarkpost/", "@/usr/share/tidemarkpost/"}), name);
        // Restored before the check, so a failing comparison does not leave the working folder
        // changed.
        QDir::setCurrent(previous);
        QCOMPARE(found, at(expected));
    }
};

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "tst_installlayout.moc"
