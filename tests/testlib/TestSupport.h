#pragma once
// Shared helpers for the tests.
#include "tasks/TaskRow.h"
#include <QByteArray>
#include <QString>
#include <functional>

namespace TestSupport {
// A task row as the editor makes it: texts stored as UTF-8, the bell yellow
// (grey when done) exactly when the row has an alarm date.
TaskRow task(const QString &text, const QString &termin = {}, const QString &alarmDate = {},
             const QString &alarmTime = {}, bool done = false);

QString fixture(const QString &name);   // path of a file in tests/fixtures
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// Runs `f` with the effective user and group of "nobody", so that file
// permissions bite even when the tests run as root. Folders `f` uses must be
// reachable by that user (see openUp).
void asUnprivileged(const std::function<void()> &f);
// Makes a path and its parent folders searchable and readable by everyone.
void openUp(const QString &path);

// Local time follows `zone` (an Olson name) while this lives.
class ZoneForTest {
public:
    explicit ZoneForTest(const QByteArray &zone);
    ~ZoneForTest();
    ZoneForTest(const ZoneForTest &) = delete;
    ZoneForTest &operator=(const ZoneForTest &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// The program folder is `folder` while this lives; then the one before.
class ProgramFolderForTest {
public:
    explicit ProgramFolderForTest(const QString &folder);
    ~ProgramFolderForTest();
    ProgramFolderForTest(const ProgramFolderForTest &) = delete;
    ProgramFolderForTest &operator=(const ProgramFolderForTest &) = delete;

private:
    QString m_old;
};
}
