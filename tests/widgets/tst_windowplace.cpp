// Where the main window opens when no place is stored, the client height a
// stored outer height gives, and a stored place nobody could reach.
#include "app/WindowPlace.h"
#include <QTest>
#include <climits>

// The rows pin down WindowPlace's three calls by example; each expected value follows from the
// screen, window and work area numbers in its row.
class TestWindowPlace : public QObject {
    Q_OBJECT

private slots:
    void centred_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("topLeft");
        // (1024 − 334) / 2 = 345 and (768 − 256) / 2 = 256.
        QTest::newRow("even") << QSize(1024, 768) << QSize(334, 256) << QPoint(345, 256);
        // (1025 − 334) / 2 = 345.5 and (769 − 256) / 2 = 256.5 are both cut to the even row's
        // place.
        QTest::newRow("odd remainder rounds toward zero") << QSize(1025, 769) << QSize(334, 256) << QPoint(345, 256);
        // (300 − 335) / 2 = −17.5 gives −17, not −18: the cut goes toward zero on the negative
        // side too, and the top left lies off the screen.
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
        // 255 − 27 = 228, so the designed height gives exactly the least client height.
        QTest::newRow("designed") << 255 << 228;
        QTest::newRow("taller") << 400 << 373;
        // 100 − 27 = 73 is below 228, so the least height wins; a negative stored height ends the
        // same way.
        QTest::newRow("below the minimum") << 100 << 228;
        QTest::newRow("negative") << -5 << 228;
    }

    void clientHeight()
    {
        QFETCH(int, stored);
        QFETCH(int, client);
        // The second argument is taken off the stored outer height, and the third is the least
        // client height returned.
        QCOMPARE(WindowPlace::ClientHeight(stored, 27, 228), client);
    }
    void reachable_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QRect>("opens");   // a null rectangle: where it was stored

        const QSize designed(335, 255);
        // 1024 × 768 with a 24 pixel panel at the top, at scale 1 and at scale 2.
        const QList<QRect> one{QRect(0, 24, 1024, 744)};
        // The same screen at scale 2: 1024 / 2 = 512 wide, its 12 pixel panel leaving 384 − 12 =
        // 372.
        const QList<QRect> doubled{QRect(0, 12, 512, 372)};
        const QList<QRect> sideBySide{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
        const QList<QRect> apart{QRect(0, 0, 800, 600), QRect(2000, 0, 800, 600)};

        // The rows up to "no screens at all" keep the stored place; every row after them expects a
        // move.
        QTest::newRow("inside") << QPoint(100, 120) << designed << one << QRect();
        QTest::newRow("part off the right, title bar in reach") << QPoint(900, 100) << designed << one << QRect();
        // Read with 23 as the title bar's height, a top at 13 spans 13..36, and 24..36 of that
        // lies below the panel.
        QTest::newRow("title bar half under the panel") << QPoint(100, 13) << designed << one << QRect();
        // At 700, 68 pixels of the 255 pixel height lie above 768, at least a quarter (63.75).
        QTest::newRow("a quarter shows at the bottom") << QPoint(100, 700) << designed << one << QRect();
        QTest::newRow("taller than the screen, title bar in reach") << QPoint(100, 12) << QSize(335, 1000) << doubled
                                                                     << QRect();
        QTest::newRow("on the second of two screens") << QPoint(1500, 800) << designed << sideBySide << QRect();
        QTest::newRow("across two screens") << QPoint(900, 100) << designed << sideBySide << QRect();
        QTest::newRow("no screens at all") << QPoint(5000, 5000) << designed << QList<QRect>{} << QRect();

        // Only 24 of 335 pixels stay on screen; the window is pulled back to 1024 − 335 = 689.
        QTest::newRow("a sliver at the right edge") << QPoint(1000, 100) << designed << one << QRect(689, 100, 335, 255);
        // In the halved area 512 − 335 = 177 and 12 + 372 − 255 = 129.
        QTest::newRow("stored at scale 1, opened at scale 2") << QPoint(600, 300) << designed << doubled
                                                              << QRect(177, 129, 335, 255);
        QTest::newRow("far outside") << QPoint(5000, 16) << designed << one << QRect(689, 24, 335, 255);
        QTest::newRow("title bar above the screen") << QPoint(100, -100) << designed << one << QRect(100, 24, 335, 255);
        // A top at 0 puts the whole 23 pixel bar under the panel, so the window drops to the
        // area's top, 24.
        QTest::newRow("title bar under the panel") << QPoint(100, 0) << designed << one << QRect(100, 24, 335, 255);
        // 48 pixels show, under a quarter, so the bottom edge moves to 768: 768 − 255 = 513.
        QTest::newRow("less than a quarter shows at the bottom") << QPoint(100, 720) << designed << one
                                                                 << QRect(100, 513, 335, 255);
        // The 1000 pixel height is cut to the area's 372 and the top set to 12.
        QTest::newRow("taller than the screen it must move to shrinks") << QPoint(600, 300) << QSize(335, 1000)
                                                                        << doubled << QRect(177, 12, 335, 372);
        QTest::newRow("wider and taller than the screen") << QPoint(500, 500) << designed << QList<QRect>{QRect(0, 0, 300, 200)}
                                                          << QRect(0, 0, 300, 200);
        QTest::newRow("the monitor on the right is gone") << QPoint(1500, 200) << designed << QList<QRect>{sideBySide[0]}
                                                          << QRect(689, 200, 335, 255);
        // 1700..2035 overlaps the right screen by 35 pixels and the left one not at all.
        QTest::newRow("moves to the screen that shows most of it") << QPoint(1700, 100) << designed << apart
                                                                   << QRect(2000, 100, 335, 255);
        QTest::newRow("moves to the closest screen") << QPoint(-1000, 100) << designed << apart
                                                     << QRect(0, 100, 335, 255);
        // Neither screen overlaps 1650..1985; the gap is 15 pixels to the right screen and 850 to
        // the left, and 600 − 255 = 345 sets the top.
        QTest::newRow("closest screen on the other side") << QPoint(1650, 700) << designed << apart
                                                          << QRect(2000, 345, 335, 255);
        QTest::newRow("screens that show nothing are passed over")
            << QPoint(5000, 16) << designed << QList<QRect>{QRect(), QRect(0, 24, 1024, 744)} << QRect(689, 24, 335, 255);
        // The stored place may be any integer: no overflow at either end.
        QTest::newRow("largest int") << QPoint(INT_MAX, INT_MAX) << designed << one << QRect(689, 513, 335, 255);
        // Pushed to the area's top left corner, (0, 24).
        QTest::newRow("smallest int") << QPoint(INT_MIN, INT_MIN) << designed << one << QRect(0, 24, 335, 255);
    }

    void reachable()
    {
        QFETCH(QPoint, stored);
        QFETCH(QSize, outer);
        QFETCH(QList<QRect>, areas);
        QFETCH(QRect, opens);
        const std::optional<QRect> got = WindowPlace::Reachable(stored, outer, areas, 23);
        // An empty optional means the stored place stands; value_or turns it into the null
        // rectangle those rows expect.
        QCOMPARE(got.value_or(QRect()), opens);
    }
};

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
