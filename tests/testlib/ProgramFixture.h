#pragma once
// What a widget test puts around the program's windows: a program folder of
// its own, the date and time formats, message boxes answered instead of
// shown, the test clock given back, and warnings that fail the test.
#include "platform/DateTexts.h"
#include "support/ProgramFolder.h"
#include "testlib/FakeClock.h"
#include "testlib/TestSupport.h"
#include "widgets/MessageBoxes.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <utility>

namespace TestWindows {
// What the offscreen platform says about what it cannot do (raise, grab the
// keyboard, ..., and a tray icon: Qt's X11 tray looks for a signal only the
// xcb platform has). Not a fault of the program.
inline const QRegularExpression &offscreenNotes()
{
    static const QRegularExpression notes(QStringLiteral(
            "^(This plugin does not support |QObject::connect: No such signal "
            "QPlatformNativeInterface::systemTrayWindowChanged)"));
    return notes;
}

// Every warning but the offscreen platform's notes fails the running test.
// Call in init().
inline void failOnWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!") + offscreenNotes().pattern().mid(1) + u')'));
}

// Keeps the offscreen platform's notes out of the output, for tests that
// bring windows to the front often. Call in initTestCase(): the handler goes
// on top of the test library's, which then sees every other message.
inline void quietOffscreenNotes()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!offscreenNotes().match(message).hasMatch())
            previous(type, context, message);
    });
}

// Make one a member of the test object. While it lives: the program's files
// go to a temporary folder, dates read 17.05.2024 and times 10:22:00, and
// every message box is noted and answered (OK; an OK/Cancel question gets
// `questionAnswer`). Its clock is the test's: it reads the system clock
// until the test sets it. It puts the clock and the seams back as it goes.
class ProgramFixture {
public:
    ProgramFixture()
    {
        DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
        MessageBoxes::SetTestHook([this](const MessageBoxes::Request &r) {
            boxes << r;
            if (whileBoxOpen)
                std::exchange(whileBoxOpen, {})();
            return r.buttons == MessageBoxes::Buttons::OkCancel ? questionAnswer : MessageBoxes::Result::Ok;
        });
    }
    ~ProgramFixture()
    {
        MessageBoxes::SetTestHook({});
    }
    ProgramFixture(const ProgramFixture &) = delete;
    ProgramFixture &operator=(const ProgramFixture &) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString folder() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // An empty program folder and no boxes seen, for a test that must not
    // find what the one before it left.
    void startAfresh()
    {
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        boxes.clear();
        questionAnswer = MessageBoxes::Result::Ok;
        whileBoxOpen = {};
    }

    int boxesSaying(const QString &text) const
    {
        return int(std::count_if(boxes.begin(), boxes.end(), [&](const MessageBoxes::Request &b) { return b.text == text; }));
    }

    QList<MessageBoxes::Request> boxes;   // every box asked for, in order
    MessageBoxes::Result questionAnswer = MessageBoxes::Result::Ok;
    // Runs once, inside the next box, as a person acting while it is open.
    std::function<void()> whileBoxOpen;
    FakeClock clock;

private:
    QTemporaryDir m_folder;
    TestSupport::ProgramFolderForTest m_programFolder{m_folder.path()};
};
}
