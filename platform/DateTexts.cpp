#include "platform/DateTexts.h"
#include "platform/Clock.h"
#include "platform/Errors.h"

#include <QHash>
#include <QRegularExpression>

#include <clocale>
#include <functional>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <sys/stat.h>
#include <time.h>

namespace DateTexts {
namespace {

enum class Field {
    Literal,
    Day, Month, MonthName, Year, Weekday,
    Hour24, Hour12, Minute, Second, AmPm,
};

struct Token {
    Field field = Field::Literal;
    bool padded = true;      // numbers: two digits; AmPm: false means lower case
    QString text;            // Literal only
};

struct Pattern {
    QList<Token> tokens;
    QChar separator;         // dates only
};

constexpr const char *kDateFallback = "%Y-%m-%d";
constexpr const char *kTimeFallback = "%H:%M:%S";

bool isDateField(Field f)
{
    return f == Field::Day || f == Field::Month || f == Field::MonthName || f == Field::Year;
}

// ---- strftime to tokens --------------------------------------------------

class Translator {
public:
    Translator(const Formats &f, bool dropMarker) : m_formats(f), m_dropMarker(dropMarker) {}

    // False when the pattern holds a conversion we do not know.
    bool run(const QString &pattern, int depth = 0)
    {
        if (depth > 3)
            return false;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern.at(i);
            if (c != QLatin1Char('%')) {
                literal(c);
                continue;
            }
            // Flags, width and the E/O modifiers.
            bool noPad = false, zeroPad = false;
            ++i;
            while (i < pattern.size() && QStringLiteral("-_0^#").contains(pattern.at(i))) {
                noPad |= pattern.at(i) == QLatin1Char('-') || pattern.at(i) == QLatin1Char('_');
                zeroPad |= pattern.at(i) == QLatin1Char('0');
                ++i;
            }
            while (i < pattern.size() && pattern.at(i).isDigit())
                ++i;
            if (i < pattern.size() && (pattern.at(i) == QLatin1Char('E') || pattern.at(i) == QLatin1Char('O')))
                ++i;
            if (i >= pattern.size())
                return false;
            const char conv = pattern.at(i).toLatin1();
            // %d, %H... are zero padded; %e, %k, %l blank padded, which we
            // write unpadded; the flags override either.
            const auto num = [&](Field f, bool zeroByDefault) {
                add(f, zeroPad || (zeroByDefault && !noPad));
            };
            switch (conv) {
            case '%': literal(QLatin1Char('%')); break;
            case 'n': case 't': literal(QLatin1Char(' ')); break;
            case 'd': num(Field::Day, true); break;
            case 'e': num(Field::Day, false); break;
            case 'm': num(Field::Month, true); break;
            case 'b': case 'h': add(Field::MonthName, false); break;
            case 'B': add(Field::MonthName, true); break;
            case 'a': add(Field::Weekday, false); break;
            case 'A': add(Field::Weekday, true); break;
            case 'y': case 'Y': case 'G': add(Field::Year, true); break;
            case 'C': {
                // A century is only of use with the year of the century
                // straight after it: together they are the year.
                static const QRegularExpression yearOfCentury(QStringLiteral("^%[-_0^#]?[EO]?y"));
                const auto m = yearOfCentury.match(pattern.mid(i + 1));
                if (!m.hasMatch())
                    return false;
                i += m.capturedLength();
                add(Field::Year, true);
                break;
            }
            case 'H': num(Field::Hour24, true); break;
            case 'k': num(Field::Hour24, false); break;
            case 'I': num(Field::Hour12, true); break;
            case 'l': num(Field::Hour12, false); break;
            case 'M': num(Field::Minute, true); break;
            case 'S': num(Field::Second, true); break;
            case 'p': m_dropMarker ? dropped() : add(Field::AmPm, true); break;
            case 'P': m_dropMarker ? dropped() : add(Field::AmPm, false); break;
            case 'Z': case 'z': dropped(); break;
            case 'r': {
                const QString ampm = QString::fromUtf8(m_formats.ampmTimeFormat);
                const bool usable = !ampm.isEmpty() && !ampm.contains(QLatin1String("%r"));
                if (!run(usable ? ampm : QStringLiteral("%I:%M:%S %p"), depth + 1))
                    return false;
                break;
            }
            case 'R': run(QStringLiteral("%H:%M"), depth + 1); break;
            case 'T': run(QStringLiteral("%H:%M:%S"), depth + 1); break;
            case 'D': run(QStringLiteral("%m/%d/%y"), depth + 1); break;
            case 'F': run(QStringLiteral("%Y-%m-%d"), depth + 1); break;
            default: return false;
            }
        }
        return true;
    }

    QList<Token> tokens()
    {
        // Blanks at either end came from around a dropped time zone or are
        // the locale's own; a stored text has none.
        if (!m_tokens.isEmpty() && m_tokens.first().field == Field::Literal) {
            m_tokens.first().text = trimLeft(m_tokens.first().text);
            if (m_tokens.first().text.isEmpty())
                m_tokens.removeFirst();
        }
        if (!m_tokens.isEmpty() && m_tokens.last().field == Field::Literal) {
            m_tokens.last().text = trimRight(m_tokens.last().text);
            if (m_tokens.last().text.isEmpty())
                m_tokens.removeLast();
        }
        return m_tokens;
    }

    static QString trimLeft(QString s)
    {
        qsizetype n = 0;
        while (n < s.size() && s.at(n).isSpace())
            ++n;
        return s.mid(n);
    }
    static QString trimRight(QString s)
    {
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1).isSpace())
            --n;
        return s.left(n);
    }

private:
    void literal(QChar c)
    {
        if (m_skipBlanks && c.isSpace())
            return;
        m_skipBlanks = false;
        if (m_tokens.isEmpty() || m_tokens.last().field != Field::Literal)
            m_tokens.append(Token{});
        m_tokens.last().text += c;
    }
    void add(Field f, bool padded)
    {
        m_skipBlanks = false;
        m_tokens.append(Token{f, padded, {}});
    }
    // A left-out field takes the blanks on its one side with it, so that
    // "%I:%M:%S %p %Z" becomes "%I:%M:%S %p" and "%Z %H" becomes "%H".
    void dropped()
    {
        if (!m_tokens.isEmpty() && m_tokens.last().field == Field::Literal) {
            m_tokens.last().text = trimRight(m_tokens.last().text);
            if (m_tokens.last().text.isEmpty())
                m_tokens.removeLast();
        }
        m_skipBlanks = true;
    }

    const Formats &m_formats;
    const bool m_dropMarker;
    QList<Token> m_tokens;
    bool m_skipBlanks = false;
};

int count(const QList<Token> &tokens, std::initializer_list<Field> fields)
{
    int n = 0;
    for (const Token &t : tokens)
        for (Field f : fields)
            n += t.field == f;
    return n;
}

QChar separatorOf(const QList<Token> &tokens)
{
    // The literals between the first and the last date field, in order: the
    // first character that is neither blank nor digit; else a blank.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (isDateField(tokens[i].field)) {
            if (first < 0)
                first = i;
            last = i;
        }
    bool blank = false;
    for (qsizetype i = first + 1; first >= 0 && i < last; ++i) {
        if (tokens[i].field != Field::Literal)
            continue;
        for (QChar c : tokens[i].text) {
            if (c.isSpace())
                blank = true;
            else if (!c.isDigit() && !c.isSurrogate())
                return c;
        }
    }
    return blank ? QLatin1Char(' ') : QLatin1Char('/');
}

std::optional<QList<Token>> translateDate(const QString &pattern, const Formats &f)
{
    Translator t(f, false);
    if (!t.run(pattern))
        return std::nullopt;
    QList<Token> tokens = t.tokens();
    if (count(tokens, {Field::Day}) != 1 || count(tokens, {Field::Month, Field::MonthName}) != 1
        || count(tokens, {Field::Year}) != 1 || count(tokens, {Field::Weekday}) > 1
        || count(tokens, {Field::Hour24, Field::Hour12, Field::Minute, Field::Second, Field::AmPm}) != 0)
        return std::nullopt;
    return tokens;
}

std::optional<QList<Token>> translateTime(const QString &pattern, const Formats &f, bool dropMarker = false)
{
    Translator t(f, dropMarker);
    if (!t.run(pattern))
        return std::nullopt;
    QList<Token> tokens = t.tokens();
    if (count(tokens, {Field::Hour24, Field::Hour12}) != 1 || count(tokens, {Field::Minute}) != 1
        || count(tokens, {Field::Second}) > 1 || count(tokens, {Field::AmPm}) > 1
        || count(tokens, {Field::Day, Field::Month, Field::MonthName, Field::Year, Field::Weekday}) != 0)
        return std::nullopt;
    const bool twelve = count(tokens, {Field::Hour12}) == 1;
    const bool marker = count(tokens, {Field::AmPm}) == 1;
    // A marker beside a 24-hour hour says nothing: leave it out.
    if (!twelve && marker)
        return translateTime(pattern, f, true);
    // "1:30:00" without a marker could be day or night: make it 24-hour.
    if (twelve && !marker)
        for (Token &tok : tokens)
            if (tok.field == Field::Hour12)
                tok.field = Field::Hour24;
    return tokens;
}

Pattern compileDate(const Formats &f)
{
    auto tokens = translateDate(QString::fromUtf8(f.dateFormat), f);
    if (!tokens)
        tokens = translateDate(QString::fromLatin1(kDateFallback), f);
    Pattern p{*tokens, {}};
    p.separator = separatorOf(p.tokens);
    return p;
}

Pattern compileTime(const Formats &f)
{
    auto tokens = translateTime(QString::fromUtf8(f.timeFormat), f);
    if (!tokens)
        tokens = translateTime(QString::fromLatin1(kTimeFallback), f);
    return Pattern{*tokens, {}};
}

// ---- names -----------------------------------------------------------------

const QStringList &englishMonths(bool full)
{
    static const QStringList fullNames = QStringLiteral(
        "January,February,March,April,May,June,July,August,September,October,November,December").split(QLatin1Char(','));
    static const QStringList abbr = QStringLiteral("Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec").split(QLatin1Char(','));
    return full ? fullNames : abbr;
}

const QStringList &englishDays(bool full)
{
    static const QStringList fullNames =
        QStringLiteral("Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday").split(QLatin1Char(','));
    static const QStringList abbr = QStringLiteral("Sun,Mon,Tue,Wed,Thu,Fri,Sat").split(QLatin1Char(','));
    return full ? fullNames : abbr;
}

const QStringList &names(const QStringList &own, qsizetype count, const QStringList &english)
{
    return own.size() == count ? own : english;
}

const QStringList &monthNames(const Formats &f, bool full)
{
    return full ? names(f.monthNames, 12, englishMonths(true)) : names(f.abbrMonthNames, 12, englishMonths(false));
}

const QStringList &dayNames(const Formats &f, bool full)
{
    return full ? names(f.dayNames, 7, englishDays(true)) : names(f.abbrDayNames, 7, englishDays(false));
}

// ---- writing -----------------------------------------------------------------

QString number(int value, bool padded, int width = 2)
{
    return padded ? QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')) : QString::number(value);
}

QString fourDigitYear(int year)
{
    return year >= 0 ? number(year, true, 4) : QString::number(year);
}

QString render(const Pattern &p, const Formats &f, const QDate &d, const QTime &t)
{
    QString out;
    for (const Token &tok : p.tokens) {
        switch (tok.field) {
        case Field::Literal: out += tok.text; break;
        case Field::Day: out += number(d.day(), tok.padded); break;
        case Field::Month: out += number(d.month(), tok.padded); break;
        case Field::MonthName: out += monthNames(f, tok.padded).at(d.month() - 1); break;
        case Field::Year: out += fourDigitYear(d.year()); break;
        case Field::Weekday: out += dayNames(f, tok.padded).at(d.dayOfWeek() % 7); break;
        case Field::Hour24: out += number(t.hour(), tok.padded); break;
        case Field::Hour12: out += number(t.hour() % 12 == 0 ? 12 : t.hour() % 12, tok.padded); break;
        case Field::Minute: out += number(t.minute(), tok.padded); break;
        case Field::Second: out += number(t.second(), tok.padded); break;
        case Field::AmPm: {
            const QString &marker = t.hour() < 12 ? f.am : f.pm;
            out += tok.padded ? marker : marker.toLower();
            break;
        }
        }
    }
    return out;
}

// ---- reading -----------------------------------------------------------------

// One field, or one literal, with what may be left out with it. Seconds, an
// AM/PM marker and a weekday may be missing from a text; when one is, the
// literals tied to it may be missing too ("7:30" for "%H:%M:%S", "07時30分"
// for "%H時%M分%S秒"). Text before the first field or after the last may be
// missing as well.
struct Unit {
    QList<Token> tokens;
    bool optional = false;
    bool blanks = false;     // the gap between date and time: one or more blanks
};

bool optionalField(Field f)
{
    return f == Field::Second || f == Field::AmPm || f == Field::Weekday;
}

QList<Unit> unitsOf(const QList<Token> &tokens)
{
    const qsizetype n = tokens.size();
    // The field each literal is tied to: the optional field after it, else
    // the optional field before it.
    QList<qsizetype> owner(n, -1);
    for (qsizetype i = 0; i < n; ++i) {
        if (tokens[i].field != Field::Literal)
            continue;
        if (i + 1 < n && optionalField(tokens[i + 1].field))
            owner[i] = i + 1;
        else if (i > 0 && optionalField(tokens[i - 1].field))
            owner[i] = i - 1;
    }
    QList<Unit> units;
    for (qsizetype i = 0; i < n; ++i) {
        const Token &tok = tokens[i];
        if (tok.field == Field::Literal) {
            if (owner[i] < 0)
                units.append(Unit{{tok}, i == 0 || i == n - 1, false});
            continue;
        }
        if (!optionalField(tok.field)) {
            units.append(Unit{{tok}, false, false});
            continue;
        }
        Unit u{{}, true, false};
        if (i > 0 && owner[i - 1] == i)
            u.tokens.append(tokens[i - 1]);
        u.tokens.append(tok);
        if (i + 1 < n && owner[i + 1] == i)
            u.tokens.append(tokens[i + 1]);
        units.append(u);
    }
    return units;
}

struct Values {
    int day = -1, month = -1, year = -1, yearDigits = 0;
    int hour = -1, minute = -1, second = 0;
    std::optional<bool> pm;
    bool twelveHour = false;
};

class Reader {
public:
    Reader(const QString &text, const Formats &f) : m_text(text), m_formats(f) {}

    // True when the units take the whole text and the values make sense.
    bool read(const QList<Unit> &units, qsizetype u, qsizetype pos, Values v,
              const std::function<bool(const Values &)> &accept)
    {
        if (u == units.size()) {
            while (pos < m_text.size() && m_text.at(pos).isSpace())
                ++pos;
            if (pos == m_text.size() && accept(v)) {
                m_values = v;
                return true;
            }
            return false;
        }
        const Unit &unit = units[u];
        if (unit.blanks)
            return pos < m_text.size() && m_text.at(pos).isSpace() && read(units, u + 1, pos, v, accept);
        // All of the unit first; then, when it may be missing, without its
        // field and with each choice of its literals, the most kept first.
        const qsizetype size = unit.tokens.size();
        const unsigned all = (1u << size) - 1;
        for (unsigned kept = all;; --kept) {
            bool whole = kept == all, ok = true;
            if (!whole && !unit.optional)
                break;
            for (qsizetype i = 0; i < size && !whole; ++i)
                if (unit.tokens[i].field != Field::Literal && (kept & (1u << i)))
                    ok = false;   // a field is missing only when the unit is
            qsizetype p = pos;
            Values w = v;
            for (qsizetype i = 0; i < size && ok; ++i)
                if (kept & (1u << i))
                    ok = token(unit.tokens[i], p, w);
            if (ok && read(units, u + 1, p, w, accept))
                return true;
            if (kept == 0)
                break;
        }
        return false;
    }

    const Values &values() const { return m_values; }

private:
    void skipBlanks(qsizetype &p) const
    {
        while (p < m_text.size() && m_text.at(p).isSpace())
            ++p;
    }

    bool literal(const QString &lit, qsizetype &p) const
    {
        bool onlyBlanks = true;
        for (QChar c : lit) {
            if (c.isSpace())
                continue;
            onlyBlanks = false;
            skipBlanks(p);
            if (p >= m_text.size() || m_text.at(p).toCaseFolded() != c.toCaseFolded())
                return false;
            ++p;
        }
        // Blanks alone keep two numbers apart ("%d %m %Y"); before a name or
        // a marker they may be missing ("7:30PM").
        if (onlyBlanks && !lit.isEmpty() && !(p < m_text.size() && m_text.at(p).isSpace()))
            return !(p < m_text.size() && m_text.at(p).unicode() >= u'0' && m_text.at(p).unicode() <= u'9');
        return true;
    }

    // The ASCII digits at p, at most `most` of them; -1 when there are none.
    int digits(qsizetype &p, int most, int *count = nullptr) const
    {
        skipBlanks(p);
        int value = 0, n = 0;
        while (p < m_text.size() && n < most) {
            const char16_t c = m_text.at(p).unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c - u'0');
            ++n;
            ++p;
        }
        if (count)
            *count = n;
        return n ? value : -1;
    }

    // The index of the longest name at p, any case; -1 when none matches.
    int name(qsizetype &p, const QStringList &a, const QStringList &b) const
    {
        skipBlanks(p);
        int best = -1;
        qsizetype bestLength = 0;
        for (const QStringList *list : {&a, &b})
            for (qsizetype i = 0; i < list->size(); ++i) {
                const QString &n = list->at(i);
                if (n.size() > bestLength
                    && QStringView(m_text).mid(p).startsWith(n, Qt::CaseInsensitive)) {
                    best = int(i);
                    bestLength = n.size();
                }
            }
        p += bestLength;
        return best;
    }

    bool token(const Token &tok, qsizetype &p, Values &v) const
    {
        switch (tok.field) {
        case Field::Literal: return literal(tok.text, p);
        case Field::Day: return (v.day = digits(p, 2)) >= 0;
        case Field::Month: return (v.month = digits(p, 2)) >= 0;
        case Field::MonthName: {
            const int i = name(p, monthNames(m_formats, true), monthNames(m_formats, false));
            v.month = i >= 0 ? i + 1 : digits(p, 2);
            return v.month >= 0;
        }
        case Field::Year: return (v.year = digits(p, 9, &v.yearDigits)) >= 0;
        case Field::Weekday: return name(p, dayNames(m_formats, true), dayNames(m_formats, false)) >= 0;
        case Field::Hour24: return (v.hour = digits(p, 2)) >= 0;
        case Field::Hour12: v.twelveHour = true; return (v.hour = digits(p, 2)) >= 0;
        case Field::Minute: return (v.minute = digits(p, 2)) >= 0;
        case Field::Second: return (v.second = digits(p, 2)) >= 0;
        case Field::AmPm: {
            const QStringList am{m_formats.am}, pm{m_formats.pm};
            qsizetype q = p;
            if (!m_formats.am.isEmpty() && name(q, am, {}) == 0) {
                v.pm = false;
            } else if (q = p; !m_formats.pm.isEmpty() && name(q, pm, {}) == 0) {
                v.pm = true;
            } else {
                return false;
            }
            p = q;
            return true;
        }
        }
        return false;
    }

    const QString &m_text;
    const Formats &m_formats;
    Values m_values;
};

std::optional<QDate> dateOf(const Values &v)
{
    int year = v.year;
    if (v.yearDigits == 2) {
        // The century that puts the year within -50..+49 of this year.
        const int now = Clock::today().year();
        year = now - 50 + (((year - (now - 50)) % 100) + 100) % 100;
    } else if (v.yearDigits != 4) {
        return std::nullopt;
    }
    const QDate d(year, v.month, v.day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QTime> timeOf(const Values &v)
{
    int hour = v.hour;
    if (v.pm) {
        if (!v.twelveHour || hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (*v.pm ? 12 : 0);
    }
    const QTime t(hour, v.minute, v.second);
    if (hour > 23 || !t.isValid())
        return std::nullopt;
    return t;
}

// ---- state -----------------------------------------------------------------

// The sort compares rows by reading their dates again and again: everything
// that depends only on the formats is worked out once.
struct State {
    Formats formats;
    Pattern date;
    Pattern time;
    QList<Unit> dateUnits;
    QList<Unit> timeUnits;
    QList<Unit> dateTimeUnits;
    QList<QList<Unit>> otherDates;
    QList<QList<Unit>> otherTimes;
    Formats english;   // the markers of the other time forms

    explicit State(const Formats &f);
};

// The forms this program writes under the other common regional settings.
// A person's dates must survive a change of the session's language, so a
// text that is not in the current form is read in these, when it reads one
// way only. The program writes four-digit years, and so must these texts:
// "03.04.05" is no date we wrote.
constexpr const char *kOtherDateForms[] = {"%d.%m.%Y", "%Y-%m-%d", "%m/%d/%Y", "%d/%m/%Y", "%d-%m-%Y"};
// 24-hour with seconds, and the 12-hour clock with English markers; no text
// reads differently in the two, so the first that reads it is taken.
constexpr const char *kOtherTimeForms[] = {"%H:%M:%S", "%I:%M:%S %p"};

State &state()
{
    static State s([] {
        Formats f;
        f.dateFormat = "%d.%m.%Y";
        f.timeFormat = "%H:%M:%S";
        return f;
    }());
    return s;
}

State::State(const Formats &f)
    : formats(f), date(compileDate(f)), time(compileTime(f)),
      dateUnits(unitsOf(date.tokens)), timeUnits(unitsOf(time.tokens)), dateTimeUnits(dateUnits)
{
    dateTimeUnits.append(Unit{{}, false, true});
    dateTimeUnits.append(timeUnits);
    for (const char *form : kOtherDateForms)
        otherDates.append(unitsOf(*translateDate(QString::fromLatin1(form), english)));
    for (const char *form : kOtherTimeForms)
        otherTimes.append(unitsOf(*translateTime(QString::fromLatin1(form), english)));
}

bool validDate(const Values &v) { return dateOf(v).has_value(); }
bool validTime(const Values &v) { return timeOf(v).has_value(); }
bool writtenDate(const Values &v) { return v.yearDigits == 4 && dateOf(v).has_value(); }

// `trimmed` is not in the current form: the one date the other forms read
// in it, or none when they read none or more than one ("03/04/2026").
std::optional<QDate> otherDate(const State &s, const QString &trimmed)
{
    std::optional<QDate> found;
    for (const QList<Unit> &units : s.otherDates) {
        Reader reader(trimmed, s.english);
        if (!reader.read(units, 0, 0, {}, writtenDate))
            continue;
        const QDate d = *dateOf(reader.values());
        if (found && *found != d)
            return std::nullopt;
        found = d;
    }
    return found;
}

std::optional<QTime> otherTime(const State &s, const QString &trimmed)
{
    for (const QList<Unit> &units : s.otherTimes) {
        Reader reader(trimmed, s.english);
        if (reader.read(units, 0, 0, {}, validTime))
            return timeOf(reader.values());
    }
    return std::nullopt;
}

std::optional<QDate> readDate(const State &s, const QString &trimmed)
{
    Reader reader(trimmed, s.formats);
    if (reader.read(s.dateUnits, 0, 0, {}, validDate))
        return dateOf(reader.values());
    return otherDate(s, trimmed);
}

std::optional<QTime> readTime(const State &s, const QString &trimmed)
{
    Reader reader(trimmed, s.formats);
    if (reader.read(s.timeUnits, 0, 0, {}, validTime))
        return timeOf(reader.values());
    return otherTime(s, trimmed);
}

QString notADate(const QString &text) { return QStringLiteral("'%1' is not a valid date").arg(text); }
QString notATime(const QString &text) { return QStringLiteral("'%1' is not a valid time").arg(text); }
QString notADateTime(const QString &text) { return QStringLiteral("'%1' is not a valid date and time").arg(text); }

// ---- locale ------------------------------------------------------------------

// nl_langinfo answers in the locale's own character set.
class Decoder {
public:
    explicit Decoder(const char *codeset)
    {
        if (codeset && *codeset && qstricmp(codeset, "UTF-8") != 0 && qstricmp(codeset, "UTF8") != 0)
            m_cd = iconv_open("UTF-8", codeset);
    }
    ~Decoder()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    QString operator()(const char *text) const
    {
        if (!text)
            return {};
        QByteArray in(text);
        if (m_cd == iconv_t(-1))
            return QString::fromUtf8(in);
        QByteArray out(in.size() * 4 + 4, '\0');
        char *src = in.data(), *dst = out.data();
        size_t srcLeft = size_t(in.size()), dstLeft = size_t(out.size());
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1))
            return QString::fromLatin1(in);
        out.truncate(out.size() - qsizetype(dstLeft));
        return QString::fromUtf8(out);
    }

private:
    iconv_t m_cd = iconv_t(-1);
};

}   // namespace

Formats Formats::fromLocale()
{
    // Ask the LC_TIME locale itself, character set included (CODESET belongs
    // to LC_CTYPE, which may name another locale).
    const char *name = std::setlocale(LC_TIME, nullptr);
    locale_t loc = newlocale(LC_CTYPE_MASK | LC_TIME_MASK, name ? name : "C", locale_t(0));
    const auto info = [loc](nl_item item) { return loc ? nl_langinfo_l(item, loc) : nl_langinfo(item); };

    Formats f;
    {
        const Decoder decode(info(CODESET));
        const auto text = [&](nl_item item) { return decode(info(item)).trimmed(); };
        f.dateFormat = text(D_FMT).toUtf8();
        f.timeFormat = text(T_FMT).toUtf8();
        const QByteArray ampm = text(T_FMT_AMPM).toUtf8();
        if (!ampm.isEmpty())
            f.ampmTimeFormat = ampm;
        // Locales without a 12-hour clock have none; keep ours for "%p".
        if (!text(AM_STR).isEmpty() && !text(PM_STR).isEmpty()) {
            f.am = text(AM_STR);
            f.pm = text(PM_STR);
        }
        static const nl_item months[] = {MON_1, MON_2, MON_3, MON_4, MON_5, MON_6,
                                         MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
        static const nl_item abbrMonths[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4, ABMON_5, ABMON_6,
                                             ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
        static const nl_item days[] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
        static const nl_item abbrDays[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
        for (nl_item i : months)
            f.monthNames << text(i);
        for (nl_item i : abbrMonths)
            f.abbrMonthNames << text(i);
        for (nl_item i : days)
            f.dayNames << text(i);
        for (nl_item i : abbrDays)
            f.abbrDayNames << text(i);
    }
    if (loc)
        freelocale(loc);
    if (f.dateFormat.isEmpty())
        f.dateFormat = kDateFallback;
    if (f.timeFormat.isEmpty())
        f.timeFormat = kTimeFallback;
    return f;
}

QChar Formats::dateSeparator() const
{
    return compileDate(*this).separator;
}

namespace {
// Bumped by every change of formats: what a text reads as changes with them.
quint64 formatsGeneration = 0;
}

void setFormats(const Formats &f)
{
    state() = State(f);
    ++formatsGeneration;
}
const Formats &formats() { return state().formats; }

QString DateToStr(const QDate &date)
{
    if (!date.isValid())
        return {};
    const State &s = state();
    return render(s.date, s.formats, date, {});
}

QString TimeToStr(const QTime &time)
{
    if (!time.isValid())
        return {};
    const State &s = state();
    return render(s.time, s.formats, {}, time);
}

QString DateTimeToStr(const QDateTime &moment)
{
    const QTime t = moment.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
        return DateToStr(moment.date());
    return DateToStr(moment.date()) + QLatin1Char(' ') + TimeToStr(t);
}

std::optional<QDate> ReadDate(const QString &text)
{
    return readDate(state(), text.trimmed());
}

std::optional<QTime> ReadTime(const QString &text)
{
    return readTime(state(), text.trimmed());
}

namespace {
std::optional<qint64> localMomentMs(const QDate &date, const QTime &time);

std::optional<qint64> readMomentMs(const QString &text)
{
    const State &s = state();
    const QString trimmed = text.trimmed();
    Reader reader(trimmed, s.formats);
    if (reader.read(s.dateUnits, 0, 0, {}, validDate))
        return localMomentMs(*dateOf(reader.values()), QTime(0, 0));
    if (reader.read(s.dateTimeUnits, 0, 0, {}, [](const Values &v) { return dateOf(v) && timeOf(v); }))
        return localMomentMs(*dateOf(reader.values()), *timeOf(reader.values()));

    // The date and the time may each be in the current form or in another
    // one; each blank may be the gap between them. Taken only when a single
    // moment comes out.
    std::optional<qint64> found;
    const auto take = [&found](const std::optional<qint64> &moment) {
        if (!moment)
            return true;
        if (found && *found != *moment)
            return false;
        found = moment;
        return true;
    };
    if (const auto d = otherDate(s, trimmed); d && !take(localMomentMs(*d, QTime(0, 0))))
        return std::nullopt;
    for (qsizetype i = 1; i < trimmed.size(); ++i) {
        if (!trimmed.at(i).isSpace() || trimmed.at(i - 1).isSpace())
            continue;
        const auto d = readDate(s, trimmed.left(i));
        if (!d)
            continue;
        const auto t = readTime(s, trimmed.mid(i).trimmed());
        if (t && !take(localMomentMs(*d, *t)))
            return std::nullopt;
    }
    return found;
}
}

std::optional<QDateTime> ReadDateTime(const QString &text)
{
    const std::optional<qint64> ms = readMomentMs(text);
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime);
}

QDate StrToDate(const QString &text)
{
    const auto d = ReadDate(text);
    if (!d)
        throw EConvertError(notADate(text));
    return *d;
}

QTime StrToTime(const QString &text)
{
    const auto t = ReadTime(text);
    if (!t)
        throw EConvertError(notATime(text));
    return *t;
}

QDateTime StrToDateTime(const QString &text)
{
    const auto moment = ReadDateTime(text);
    if (!moment)
        throw EConvertError(notADateTime(text));
    return *moment;
}

namespace {
thread_local int zoneReadOnce = 0;

// The moments texts read as, kept from one batch to the next while nothing
// they depend on changed: the zone (as the C library decides whether to
// read it again: the TZ variable and the zone file's identity), the formats
// and the year (two-digit years are put in the century around it). A
// schedule is rebuilt at every change to the list, mostly from the same
// texts.
struct MomentMemo {
    QHash<QByteArray, std::optional<qint64>> moments;
    QByteArray zone;
    quint64 formats = 0;
    int year = 0;
};
thread_local MomentMemo momentMemo;
constexpr qsizetype MomentMemoLimit = 1 << 17;

QByteArray zoneStamp()
{
    QByteArray stamp = qgetenv("TZ");
    QByteArray file = "/etc/localtime";
    if (!stamp.isEmpty()) {
        file = stamp.startsWith(':') ? stamp.mid(1) : stamp;
        if (!file.startsWith('/'))
            file.prepend("/usr/share/zoneinfo/");
    }
    struct stat st;
    if (::stat(file.constData(), &st) == 0)
        stamp += '|' + QByteArray::number(quint64(st.st_dev)) + '|' + QByteArray::number(quint64(st.st_ino)) + '|'
               + QByteArray::number(qint64(st.st_size)) + '|' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
               + QByteArray::number(qint64(st.st_mtim.tv_nsec));
    return stamp;
}
}

ZoneReadOnce::ZoneReadOnce()
{
    if (zoneReadOnce++ != 0)
        return;
    tzset();
    const QByteArray zone = zoneStamp();
    const int year = Clock::today().year();
    if (zone != momentMemo.zone || formatsGeneration != momentMemo.formats || year != momentMemo.year) {
        momentMemo.moments.clear();
        momentMemo.zone = zone;
        momentMemo.formats = formatsGeneration;
        momentMemo.year = year;
    }
}

ZoneReadOnce::~ZoneReadOnce()
{
    --zoneReadOnce;
}

namespace {
// LocalMoment as milliseconds since the epoch: building the local QDateTime
// reads the zone once more, which a schedule of thousands need not pay.
std::optional<qint64> localMomentMs(const QDate &date, const QTime &time)
{
    // Clock readings are compared as milliseconds of a UTC value that carries
    // the local date and time, which has no gaps or repeats. The zone is read
    // afresh once a call, not once a reading: Qt's conversion looks at the
    // zone file each time, and a schedule of thousands of alarms takes six
    // readings each.
    if (zoneReadOnce == 0)
        tzset();
    const auto reading = [](qint64 utcMs) {
        const qint64 secs = utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
        const time_t t = time_t(secs);
        struct tm local;
        if (qint64(t) == secs && localtime_r(&t, &local))
            return utcMs + qint64(local.tm_gmtoff) * 1000;
        const QDateTime qtLocal = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
        return QDateTime(qtLocal.date(), qtLocal.time(), Qt::UTC).toMSecsSinceEpoch();
    };
    const QDateTime wanted(date, time, Qt::UTC);
    if (!wanted.isValid())
        return std::nullopt;
    const qint64 wall = wanted.toMSecsSinceEpoch();
    constexpr qint64 Day = 24 * 3600 * 1000LL;

    // Each offset in force within a day of the time gives one candidate; a
    // repeated time has two, and the earlier is the first occurrence.
    std::optional<qint64> first;
    for (const qint64 probe : {wall - Day, wall, wall + Day}) {
        const qint64 candidate = wall - (reading(probe) - probe);
        if (reading(candidate) == wall && (!first || candidate < *first))
            first = candidate;
    }
    if (!first) {
        // Skipped: the first moment whose reading is past the time. Readings
        // rise steadily around a gap, so halving the span finds the jump.
        qint64 before = wall - 2 * Day, after = wall + 2 * Day;
        while (after - before > 1) {
            const qint64 middle = before + (after - before) / 2;
            (reading(middle) < wall ? before : after) = middle;
        }
        first = after;
    }
    return first;
}
}

QDateTime LocalMoment(const QDate &date, const QTime &time)
{
    const std::optional<qint64> ms = localMomentMs(date, time);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime) : QDateTime();
}

std::optional<QDateTime> ReadMoment(const QString &text)
{
    const std::optional<qint64> ms = readMomentMs(text);
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

std::optional<QDateTime> ReadMomentRemembered(const QByteArray &key, const std::function<QString()> &text)
{
    if (zoneReadOnce == 0)
        return ReadMoment(text());
    auto known = momentMemo.moments.constFind(key);
    if (known == momentMemo.moments.cend()) {
        if (momentMemo.moments.size() >= MomentMemoLimit)
            momentMemo.moments.clear();
        known = momentMemo.moments.insert(key, readMomentMs(text()));
    }
    if (!*known)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(**known, Qt::UTC);
}

QString DisplayDateFormat()
{
    QString out;
    for (const Token &tok : state().date.tokens) {
        switch (tok.field) {
        case Field::Day: out += tok.padded ? QLatin1String("dd") : QLatin1String("d"); break;
        case Field::Month: out += tok.padded ? QLatin1String("MM") : QLatin1String("M"); break;
        case Field::MonthName: out += tok.padded ? QLatin1String("MMMM") : QLatin1String("MMM"); break;
        case Field::Weekday: out += tok.padded ? QLatin1String("dddd") : QLatin1String("ddd"); break;
        case Field::Year: out += QLatin1String("yyyy"); break;
        case Field::Literal: {
            // Letters in a Qt format are fields unless quoted; a quote of its
            // own is written as two quotes outside any quoted run.
            bool quoted = false;
            for (const QChar c : tok.text) {
                if (c == QLatin1Char('\'')) {
                    if (quoted)
                        out += QLatin1Char('\'');
                    quoted = false;
                    out += QLatin1String("''");
                    continue;
                }
                if (c.isLetter() && !quoted) {
                    out += QLatin1Char('\'');
                    quoted = true;
                }
                out += c;
            }
            if (quoted)
                out += QLatin1Char('\'');
            break;
        }
        default: break;   // a date pattern holds no time fields
        }
    }
    return out;
}

QChar SortKeySeparator()
{
    return state().date.separator;
}

QString SortKey(const QDate &date)
{
    const QChar sep = state().date.separator;
    return fourDigitYear(date.year()) + sep + number(date.month(), true) + sep + number(date.day(), true);
}

}
