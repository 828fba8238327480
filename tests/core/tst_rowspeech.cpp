// The words a row and a dialog's task are spoken with: the patterns a
// language file gives are filled in one pass, whatever they hold.
#include "tasks/RowSpeech.h"
#include <QTest>

using namespace Qt::StringLiterals;

class TestRowSpeech : public QObject {
    Q_OBJECT

private slots:
    // Fill replaces only %1 with the date and %2 with the time, in any order and as often as they
    // occur; "%3" and a lone or trailing "%" stay as written.
    void fill_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("line");
        QTest::newRow("in order") << u"alarm at %1 %2"_s << u"alarm at 17.05.2024 10:00:00"_s;
        QTest::newRow("the other way round") << u"%2 on %1"_s << u"10:00:00 on 17.05.2024"_s;
        QTest::newRow("no places") << u"alarm"_s << u"alarm"_s;
        QTest::newRow("a place twice") << u"%1 / %1"_s << u"17.05.2024 / 17.05.2024"_s;
        // "100% %1 %3" gives "100% 17.05.2024 %3": "% " is not a place and %3 has no value.
        QTest::newRow("a percent sign of its own") << u"100% %1 %3"_s << u"100% 17.05.2024 %3"_s;
        QTest::newRow("a percent at the end") << u"%1 %"_s << u"17.05.2024 %"_s;
    }

    void fill()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, line);
        QCOMPARE(RowSpeech::Fill(pattern, u"17.05.2024"_s, u"10:00:00"_s), line);
    }

    // One pass means the inserted "x%2" is not scanned again; replacing %1 and then %2 in the
    // result would give "xy y".
    void aFilledTextIsNotFilledAgain()
    {
        // A due-date text holding "%2" stays as it is.
        QCOMPARE(RowSpeech::Fill(u"%1 %2"_s, u"x%2"_s, u"y"_s), u"x%2 y"_s);
    }

    // A blank or missing due date drops the "due …, " part, and empty text drops the comma. Line
    // breaks, tabs and runs of blanks fold to single spaces and the ends are trimmed, so "
    // a\r\n\tb " is read as "a b".
    void announcement_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("dated") << u"17.05.2024"_s << u"Pay the rent"_s << u"due 17.05.2024, Pay the rent"_s;
        QTest::newRow("undated") << QString() << u"Pay the rent"_s << u"Pay the rent"_s;
        QTest::newRow("blank due date") << u"  "_s << u"Pay"_s << u"Pay"_s;
        QTest::newRow("lines and blanks") << u"17.05.2024"_s << u" a\r\n\tb "_s << u"due 17.05.2024, a b"_s;
        QTest::newRow("empty text") << u"17.05.2024"_s << QString() << u"due 17.05.2024"_s;
    }

    void announcement()
    {
        QFETCH(QString, due);
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        // Only the due-date pattern is set, since it is the only one these cases need.
        RowSpeechTexts words;
        words.Due = u"due %1"_s;
        QCOMPARE(RowSpeech::Announcement(due, text, words), spoken);
    }
};

QTEST_GUILESS_MAIN(TestRowSpeech)
#include "tst_rowspeech.moc"
