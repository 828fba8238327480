// Where the main window opens when no place is stored, and the client
// height a stored outer height gives.
#include "app/WindowPlace.h"
#include <QTest>

class TestWindowPlace : public QObject {
    Q_OBJECT

private slots:
    void centred_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("even") << QSize(1024, 768) << QSize(334, 256) << QPoint(345, 256);
        QTest::newRow("odd remainder rounds toward zero") << QSize(1025, 769) << QSize(334, 256) << QPoint(345, 256);
        QTest::newRow("window larger than the screen") << QSize(300, 200) << QSize(335, 256) << QPoint(-17, -28);
    }

    void centred()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, outer);
        QFETCH(QPoint, topLeft);
        QCOMPARE(WindowPlace::Centred(screen, outer), topLeft);
    }

    void clientHeight_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("client");
        QTest::newRow("designed") << 255 << 228;
        QTest::newRow("taller") << 400 << 373;
        QTest::newRow("below the minimum") << 100 << 228;
        QTest::newRow("negative") << -5 << 228;
    }

    void clientHeight()
    {
        QFETCH(int, stored);
        QFETCH(int, client);
        QCOMPARE(WindowPlace::ClientHeight(stored, 27, 228), client);
    }
};

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
