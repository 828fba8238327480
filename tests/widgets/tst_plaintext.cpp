// Text from files and users on every window shows as its own characters:
// markup in a language file, in the alarm sound's path or in a message is
// never rendered. A rendered <img> would read the file it names (a pipe
// hangs the program, a device fills its memory).
#include "testlib/TestSupport.h"
#include "testlib/Windows.h"
#include "widgets/MessageBoxes.h"
#include "widgets/PlainText.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {
// Names no file: were it rendered, nothing is read, and the test shows it.
const QString Markup = u"<b>bold</b><img src=\"/nonexistent/plaintext-probe\">"_s;
const QString Probe = u"<img src="_s;

// What a person sees of a text shown in `format`, as a label or tool tip
// decides it.
QString seen(const QString &text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QList<QWidget *> programWindows()
{
    return {Form1(), AboutBox(), NewBox(), SetBox(), DelBox(), AlarmBox()};
}
}

class TestPlainText : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;

    // Every label, and every tool tip a person can bring up, of every window.
    static void everyTextShowsItsMarkup(QStringList *failures)
    {
        const auto check = [failures](const QString &where, const QString &text, Qt::TextFormat format) {
            if (text.contains(u"img"_s) && !seen(text, format).contains(Probe))
                *failures << where + u": "_s + text;
        };
        for (QWidget *window : programWindows()) {
            QList<QWidget *> widgets = window->findChildren<QWidget *>();
            widgets.prepend(window);
            for (QWidget *w : widgets) {
                const QString where = QString::fromLatin1(window->metaObject()->className()) + u' '
                                      + QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
                check(where + u" tool tip"_s, w->toolTip(), Qt::AutoText);
                if (auto *label = qobject_cast<QLabel *>(w)) {
                    check(where + u" text"_s, label->text(), label->textFormat());
                    if (!label->text().isEmpty() && label->textFormat() != Qt::PlainText)
                        *failures << where + u": a label not told its text is plain"_s;
                }
            }
            for (QAction *a : window->findChildren<QAction *>()) {
                const QList<QObject *> on = a->associatedObjects();
                if (std::any_of(on.begin(), on.end(), [](QObject *o) { return qobject_cast<QToolBar *>(o); }))
                    check(u"tool bar "_s + a->text(), a->toolTip(), Qt::AutoText);
            }
        }
    }

private slots:
    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.startAfresh();
    }

    void cleanup()
    {
        TestWindows::destroyWindows();
    }

    void markupFromFilesShowsAsItStands_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("every text of a language file") << u"language"_s;
        QTest::newRow("the alarm sound's path in the settings") << u"sound file"_s;
        QTest::newRow("the path typed in the settings dialog") << u"typed"_s;
    }

    void markupFromFilesShowsAsItStands()
    {
        QFETCH(QString, source);
        TestWindows::startMainWindow();
        if (source == u"language"_s) {
            // Only the first section of a name counts: one section each.
            QMap<QByteArray, QByteArray> sections;
            for (int i = 0; i < int(TextId::Count); ++i) {
                const TextEntry &e = Texts::Entry(TextId(i));
                sections[e.section.toUtf8()] += e.key.toUtf8() + '=' + Markup.toUtf8() + '\n';
            }
            QByteArray file;
            for (auto it = sections.cbegin(); it != sections.cend(); ++it)
                file += '[' + it.key() + "]\n" + it.value();
            TestSupport::writeFile(m_fixture.filePath(u"Markup.lng"_s), file);
            TestWindows::changeSettings([](SettingsRecord &s) { s.Language = u"Markup"_s; });
        } else if (source == u"sound file"_s) {
            TestWindows::changeSettings([](SettingsRecord &s) { s.AlarmSoundFile = Markup; });
        }
        TestWindows::createDialogs();
        Form1()->ApplyLanguage();
        if (source == u"typed"_s)
            SetBox()->Edit1->setText(Markup);
        if (source == u"language"_s)
            QCOMPARE(Form1()->ToolButton1->text(), Markup);   // the file was read

        QStringList failures;
        everyTextShowsItsMarkup(&failures);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

    void theToolTipHelper_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain stays plain") << u"/home/a b/alarm.wav"_s;
        QTest::newRow("an image") << Markup;
        QTest::newRow("blanks and a line break kept") << u"<i>a  b\nc</i>"_s;
        QTest::newRow("entities") << u"<b>&amp; &lt;</b>"_s;
    }

    void theToolTipHelper()
    {
        QFETCH(QString, text);
        const QString tip = PlainText::ToolTip(text);
        QCOMPARE(seen(tip, Qt::AutoText), text);
        if (!Qt::mightBeRichText(text))
            QCOMPARE(tip, text);   // a plain text reaches the screen reader as it is
    }

    void aMessageShowsItsMarkup()
    {
        // The real box, not the fixture's stand-in (last, since the fixture
        // puts its stand-in in place only once).
        MessageBoxes::SetTestHook({});
        QString shown;
        QTimer poll;   // until the box is up
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            shown = seen(box->text(), box->textFormat());
            box->accept();
        });
        poll.start(10);
        MessageBoxes::Request request;
        request.caption = Markup;
        request.text = Markup;
        MessageBoxes::Show(request);
        QCOMPARE(shown, Markup);
    }
};

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
