#pragma once
// Failure kinds. Each carries the name of its kind (written to the error log)
// and a message that names what failed.
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    virtual const char *className() const { return "Exception"; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define TIDE_ERROR_KIND(Name, Base)                                   \
    class Name : public Base {                                        \
    public:                                                           \
        using Base::Base;                                             \
        const char *className() const override { return #Name; }      \
    };

TIDE_ERROR_KIND(EStreamError, Exception)
TIDE_ERROR_KIND(EFOpenError, EStreamError)     // "Cannot open file %s"
TIDE_ERROR_KIND(EFCreateError, EStreamError)   // "Cannot create file %s"
TIDE_ERROR_KIND(EWriteError, EStreamError)     // "Cannot write file %s"
TIDE_ERROR_KIND(EIniFileException, Exception)  // "Unable to write to %s"
TIDE_ERROR_KIND(EAutostartError, Exception)    // "Unable to write to %s": the start-at-login entry
TIDE_ERROR_KIND(EConvertError, Exception)      // a text that is no date, time or number
TIDE_ERROR_KIND(ERangeError, Exception)        // data the file format cannot hold
TIDE_ERROR_KIND(EWaveFileError, Exception)     // an alarm sound played as the default alarm; logged only
TIDE_ERROR_KIND(ECalendarError, Exception)     // "%s is not an iCalendar file: %s"

// The silent abort: ends an operation and is never logged or shown.
TIDE_ERROR_KIND(EAbort, Exception)

#undef TIDE_ERROR_KIND

namespace ErrorMessages {
// Each message is formatted with the full path of the file it names.
inline QString cannotOpen(const QString &path) { return QStringLiteral("Cannot open file %1").arg(path); }
inline QString cannotCreate(const QString &path) { return QStringLiteral("Cannot create file %1").arg(path); }
inline QString cannotWrite(const QString &path) { return QStringLiteral("Cannot write file %1").arg(path); }
inline QString unableToWrite(const QString &path) { return QStringLiteral("Unable to write to %1").arg(path); }
inline QString notCalendar(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 is not an iCalendar file: %2").arg(path, reason);
}
inline QString soundFellBack(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot play sound file %1, so the default alarm sound played: %2").arg(path, reason);
}
}
