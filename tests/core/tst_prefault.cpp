// Mapping pages ahead is only a hint: whatever the range (small, large, not
// on page boundaries, past the data already written) the memory keeps what
// it holds, and fresh memory still reads as zero.
#include "platform/Prefault.h"
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>

class TestPrefault : public QObject {
    Q_OBJECT
private slots:
    void keepsTheContents_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("offset");   // where in the allocation the range starts
        QTest::addColumn<int>("written");  // bytes written before the call
        QTest::newRow("small") << 4096 << 0 << 4096;
        QTest::newRow("large, all written") << 3 * 1024 * 1024 << 0 << 3 * 1024 * 1024;
        QTest::newRow("large, off page boundaries") << 3 * 1024 * 1024 + 123 << 77 << 3 * 1024 * 1024;
        QTest::newRow("large, half written") << 4 * 1024 * 1024 << 0 << 2 * 1024 * 1024 + 5;
        QTest::newRow("large, nothing written") << 4 * 1024 * 1024 << 0 << 0;
    }

    void keepsTheContents()
    {
        QFETCH(int, size);
        QFETCH(int, offset);
        QFETCH(int, written);
        // calloc: the unwritten part is zero whether or not it is mapped yet.
        std::unique_ptr<unsigned char, decltype(&std::free)> block(
            static_cast<unsigned char *>(std::calloc(size_t(size + offset), 1)), &std::free);
        QVERIFY(block);
        unsigned char *data = block.get() + offset;
        for (int i = 0; i < written; ++i)
            data[i] = static_cast<unsigned char>(i * 31 + 7);

        Prefault::ForWriting(data, size_t(size));

        for (int i = 0; i < size; ++i) {
            const unsigned char expected = i < written ? static_cast<unsigned char>(i * 31 + 7) : 0;
            if (data[i] != expected)
                QFAIL(qPrintable(QStringLiteral("byte %1 changed").arg(i)));
        }
    }

    void nullAndEmptyRangesAreLeftAlone()
    {
        Prefault::ForWriting(nullptr, 1 << 20);
        char one = 'x';
        Prefault::ForWriting(&one, 0);
        QCOMPARE(one, 'x');
    }
};

QTEST_GUILESS_MAIN(TestPrefault)
#include "tst_prefault.moc"
