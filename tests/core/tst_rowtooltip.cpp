// A row's tool tip: the whole task text with its line breaks, never taken
// for markup, cut at 2,000 characters, and the due date and alarm under it
// with the labels of the language in force.
#include "platform/TextCodec.h"
#include "tasks/RowToolTip.h"
#include "tasks/TaskModel.h"
#include "tasks/TaskRow.h"
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {
TaskRow row(const QString &text, const QString &due = {}, const QString &alarmDate = {},
            const QString &alarmTime = {})
{
    TaskRow r;
    r.Caption = TextCodec::encode(text);
    r.SubItems = {TextCodec::encode(due), TextCodec::encode(alarmDate), TextCodec::encode(alarmTime)};
    if (!alarmDate.isEmpty())
        r.ImageIndex = TaskRow::BellYellow;
    return r;
}

// What a person reads in the tool tip, decided by the tool tip's own test.
QString shown(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return u"(plain) "_s + tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

const RowToolTipTexts English{u"Due: %1"_s, u"Alarm: %1 %2"_s};
}

class TestRowToolTip : public QObject {
    Q_OBJECT

private slots:
    void toolTip_data()
    {
        QTest::addColumn<TaskRow>("task");
        QTest::addColumn<QString>("read");
        const QString x2000(RowToolTip::MaxChars, u'x');
        // A paragraph ends in a line break of its own when read back.
        QTest::newRow("short text, no dates") << row(u"Buy milk"_s) << u"Buy milk"_s;
        QTest::newRow("Slovak letters")
            << row(u"Kúpiť ďateľ, ľan a čučoriedky – Ťažké Ôsmy ÄÖ"_s)
            << u"Kúpiť ďateľ, ľan a čučoriedky – Ťažké Ôsmy ÄÖ"_s;
        QTest::newRow("CR LF line breaks kept") << row(u"first\r\nsecond\r\n\r\nfourth"_s)
                                                << u"first\nsecond\n\nfourth"_s;
        QTest::newRow("lone CR and LF") << row(u"a\rb\nc"_s) << u"a\nb\nc"_s;
        QTest::newRow("blanks kept") << row(u"  a   b  "_s) << u"  a   b  "_s;
        QTest::newRow("markup shown as written") << row(u"<b>bold</b> &amp; <img src=x> <br>"_s)
                                                 << u"<b>bold</b> &amp; <img src=x> <br>"_s;
        QTest::newRow("2000 characters whole") << row(x2000) << x2000;
        QTest::newRow("3000 characters cut at 2000") << row(x2000 + QString(1000, u'y'))
                                                     << x2000 + QChar(0x2026);
        const QString emoji = u"\U0001F600"_s;
        QTest::newRow("never half a character") << row(x2000.left(RowToolTip::MaxChars - 1) + emoji + u'y')
                                                << x2000.left(RowToolTip::MaxChars - 1) + QChar(0x2026);
        QTest::newRow("due date") << row(u"Rent"_s, u"15.12.2026"_s) << u"Rent\nDue: 15.12.2026"_s;
        QTest::newRow("alarm") << row(u"Rent"_s, {}, u"14.12.2026"_s, u"10:00:00"_s)
                               << u"Rent\nAlarm: 14.12.2026 10:00:00"_s;
        QTest::newRow("due date and alarm") << row(u"Rent"_s, u"15.12.2026"_s, u"14.12.2026"_s, u"10:00:00"_s)
                                            << u"Rent\nDue: 15.12.2026\nAlarm: 14.12.2026 10:00:00"_s;
        // Dates read from the file are its text too.
        QTest::newRow("markup in a date") << row(u"a"_s, u"<i>1.1.</i>"_s) << u"a\nDue: <i>1.1.</i>"_s;
        QTest::newRow("no text, a due date") << row(QString(), u"15.12.2026"_s) << u"Due: 15.12.2026"_s;
    }

    void toolTip()
    {
        QFETCH(TaskRow, task);
        QFETCH(QString, read);
        const QString tip = RowToolTip::Markup(task, English);
        QVERIFY2(Qt::mightBeRichText(tip), qPrintable(tip));
        QCOMPARE(shown(tip), read);
    }

    void aRowWithNothingToShowHasNoToolTip()
    {
        QCOMPARE(RowToolTip::Markup(row(QString()), English), QString());
    }

    void labelsFromTheLanguage()
    {
        const TaskRow task = row(u"Nájomné"_s, u"15.12.2026"_s, u"14.12.2026"_s, u"10:00:00"_s);
        const QString slovak = RowToolTip::Markup(task, RowToolTipTexts::From(BuiltinTexts));
        QCOMPARE(shown(slovak), u"Nájomné\nTermín: 15.12.2026\nAlarm: 14.12.2026 o 10:00:00"_s);
        // A label a language file gives without its places stands alone.
        const QString bare = RowToolTip::Markup(task, {u"<due>"_s, u"Alarm"_s});
        QCOMPARE(shown(bare), u"Nájomné\n<due>\nAlarm"_s);
    }

    // The model gives the tool tip on each column of a row, so a view or a
    // model between them needs nothing of its own, in the language in force.
    void modelGivesTheToolTip()
    {
        TaskModel model;
        model.appendRow(row(u"<b>a</b>\r\nb"_s, u"15.12.2026"_s));
        model.appendRow(row(QString()));
        for (int column = 0; column < TaskModel::ColumnCount; ++column) {
            const QVariant tip = model.index(0, column).data(Qt::ToolTipRole);
            QCOMPARE(shown(tip.toString()), u"<b>a</b>\nb\nTermín: 15.12.2026"_s);
        }
        QVERIFY(!model.index(1, TaskModel::ColTask).data(Qt::ToolTipRole).isValid());
        model.setToolTipTexts(English);
        QCOMPARE(shown(model.index(0, TaskModel::ColTask).data(Qt::ToolTipRole).toString()),
                 u"<b>a</b>\nb\nDue: 15.12.2026"_s);
    }
};

QTEST_GUILESS_MAIN(TestRowToolTip)
#include "tst_rowtooltip.moc"
