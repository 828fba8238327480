// The window-system plugin asked for under the environments people run.
#include "platform/QtPlatformChoice.h"
#include <QtTest>

// Each case pairs QT_QPA_PLATFORM with DISPLAY and the plugin name QtPlatformChoice should ask
// for; an empty result means Qt chooses for itself.
class TstQtPlatformChoice : public QObject {
    Q_OBJECT
private slots:
    void preferred_data()
    {
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("X11 session") << QByteArray() << QByteArray(":0") << QByteArray("xcb");
        QTest::newRow("Wayland session with Xwayland") << QByteArray() << QByteArray(":1") << QByteArray("xcb");
        QTest::newRow("Wayland only: Qt picks") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("blank DISPLAY counts as none") << QByteArray() << QByteArray(" ") << QByteArray();
        QTest::newRow("person chose wayland") << QByteArray("wayland") << QByteArray(":0") << QByteArray();
        QTest::newRow("person chose a list") << QByteArray("wayland;xcb") << QByteArray(":0") << QByteArray();
        QTest::newRow("tests choose offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray();
        // An empty but present QT_QPA_PLATFORM counts as unset, so a live DISPLAY ":0" still
        // yields "xcb", while any non-empty value, even a list or "offscreen", wins.
        QTest::newRow("empty choice is no choice") << QByteArray("") << QByteArray(":0") << QByteArray("xcb");
    }
    void preferred()
    {
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, expected);
        QCOMPARE(QtPlatformChoice::preferred(qpaPlatform, display), expected);
    }

    void appliesOnlyWhenItChooses()
    {
        // Unset first, so the value the test run inherited does not decide the case.
        qunsetenv("QT_QPA_PLATFORM");
        qputenv("DISPLAY", ":5");
        QVERIFY(QtPlatformChoice::applyToEnvironment());
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));

        // This runs after the first half wrote "xcb", so it checks that a choice already made is
        // left untouched and reported as not applied.
        qputenv("QT_QPA_PLATFORM", "wayland");
        QVERIFY(!QtPlatformChoice::applyToEnvironment());
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland"));
    }
};

QTEST_GUILESS_MAIN(TstQtPlatformChoice)
#include "tst_qtplatformchoice.moc"
