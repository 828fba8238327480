// The About box: its version text, its fixed texts and its two links.
#include "BuildSettings.h"
#include "platform/UrlOpener.h"
#include "dialogs/About.h"
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QTest>

class TestAboutBox : public QObject {
    Q_OBJECT
    QStringList fixtures() const { return qEnvironmentVariable("TIDE_VERSION_FIXTURES").split(u':'); }
    QList<QUrl> m_opened;

private slots:
    void init()
    {
        m_opened.clear();
        // Every link opened is recorded instead of reaching the desktop, and each test starts with
        // none; cleanup removes the hook again.
        UrlOpener::SetTestHook([this](const QUrl &url) { m_opened << url; });
    }
    void cleanup() { UrlOpener::SetTestHook({}); }

    void versionFromTheProgramFile_data()
    {
        QTest::addColumn<QString>("file");   // "#0", "#1": a version fixture
        QTest::addColumn<QString>("expected");
        QTest::newRow("1.2.3.37") << "#0" << "1.2.3.37";
        QTest::newRow("no leading zeros") << "#1" << "10.0.0.5";
        QTest::newRow("a program without a record") << "/bin/sh" << "";
        QTest::newRow("no such file") << "/nonexistent/tidemarkpost" << "";
        // The test program carries no record; the running program is the default.
        QTest::newRow("running program") << "" << "";
    }
    void versionFromTheProgramFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        // Checks the environment first: with any other count the "#n" rows would pick the wrong
        // file or fall off the list.
        QCOMPARE(fixtures().size(), 2);
        // "#1" becomes fixtures().at(1); every other row passes its path unchanged, and an empty
        // path stands for the running program.
        if (file.startsWith(u'#'))
            file = fixtures().at(file.mid(1).toInt());
        // The second argument is the program file whose version record is shown; a file without
        // one, or none at all, gives an empty text.
        TAboutBox box(nullptr, file);
        QCOMPARE(box.Version->text(), expected);
    }

    void fixedTexts()
    {
        TAboutBox box;
        QCOMPARE(box.windowTitle(), QStringLiteral("About Tidemarkpost"));
        QCOMPARE(box.ProductName->text(), QStringLiteral("Tidemarkpost"));
        QVERIFY(box.ProductName->font().bold());
        QCOMPARE(box.Copyright->text(), BuildSettings::Copyright);
        QCOMPARE(box.Comments->text(), QStringLiteral("e-mail:"));
        QCOMPARE(box.Label1->text(), QStringLiteral("www:"));
        QCOMPARE(box.Label4->text(), BuildSettings::MakerEmail);
        QCOMPARE(box.Label5->text(), BuildSettings::MakerWeb);
        QCOMPARE(box.Label4->toolTip(), QStringLiteral("mailto: ") + BuildSettings::MakerEmail);
        QCOMPARE(box.Label5->toolTip(), BuildSettings::MakerWeb);
        // Both links look alike: pointing hand, blue text, and plain text so nothing in an address
        // is read as markup.
        for (QLabel *link : {static_cast<QLabel *>(box.Label4), static_cast<QLabel *>(box.Label5)}) {
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            QCOMPARE(link->textFormat(), Qt::PlainText);
        }
        QCOMPARE(box.OKButton->text(), QStringLiteral("OK"));
        QVERIFY(box.OKButton->isDefault());
        QVERIFY(!box.ProgramIcon->pixmap().isNull());
        QVERIFY(box.ProgramIcon->hasScaledContents());
    }

    void linksOpenTheirAddressesAndLeaveTheBoxOpen_data()
    {
        QTest::addColumn<bool>("mail");
        QTest::addColumn<QString>("expected");
        // The opened address has no space after "mailto:", unlike the tool tip checked above.
        QTest::newRow("e-mail") << true << QStringLiteral("mailto:") + BuildSettings::MakerEmail;
        QTest::newRow("www") << false << BuildSettings::MakerWeb;
    }
    void linksOpenTheirAddressesAndLeaveTheBoxOpen()
    {
        QFETCH(bool, mail);
        QFETCH(QString, expected);
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLabel *link = mail ? static_cast<QLabel *>(box.Label4) : box.Label5;
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        // Exactly one address opened, and the box is still up: a link never closes the dialog.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toString(), expected);
        QVERIFY(box.isVisible());
        // Neither the labels around the links nor a right click open anything.
        QTest::mouseClick(mail ? box.Comments : box.Label1, Qt::LeftButton);
        QTest::mouseClick(link, Qt::RightButton, {}, link->rect().center());
        // Still one: neither the neighbouring label nor a right click on the link added an
        // address.
        QCOMPARE(m_opened.size(), 1);
    }

    void okClosesWithOkAndTheSizeIsFixed()
    {
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // A fixed size shows as equal minimum and maximum sizes.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QTest::mouseClick(box.OKButton, Qt::LeftButton);
        QVERIFY(!box.isVisible());
        // OK hides the box with Accepted; result() can still be read because the box itself lives
        // on.
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
};

// Makes the QApplication the widgets need and runs each private slot as a test, every _data slot
// feeding its test's rows.
QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
