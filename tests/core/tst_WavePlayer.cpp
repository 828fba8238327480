// The wave player without a working sound server: which files it hands over,
// that every request ends exactly once, and that a hung server never holds
// the caller. What is heard is checked by the end-to-end sound test.
#include "platform/WavePlayer.h"
#include "support/AlarmSound.h"
#include "testlib/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// RIFF stores every number little-endian; these build fields of 2 and 4 bytes.
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const char *id, const QByteArray &body)
{
    // The size field counts only the body. An odd body gets a pad byte after it, so "INFOabc" has
    // size 7 but takes 8 bytes in the file.
    QByteArray c = QByteArray(id, 4) + le32(quint32(body.size())) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

QByteArray fmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits)
{
    // Block align is channels times whole bytes per sample, and byte rate is rate times that.
    // Stereo 16-bit at 44100 gives an align of 4 and a byte rate of 176400.
    const quint16 align = quint16(channels * (bits / 8));
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

QByteArray riff(const QByteArray &chunks, const char *form = "WAVE")
{
    // The RIFF size counts the 4-byte form type and the chunks, but not its own 8-byte head.
    return "RIFF" + le32(quint32(4 + chunks.size())) + QByteArray(form, 4) + chunks;
}

// Sample bytes of one repeated value; the tests look at layout, not sound.
const QByteArray kSamples(400, '\x10');

QByteArray pcm(quint16 channels, quint32 rate, quint16 bits)
{
    // Format tag 1 is plain integer samples.
    return riff(chunk("fmt ", fmtBody(1, channels, rate, bits)) + chunk("data", kSamples));
}

// The extensible format: the common fields, then valid bits, a channel
// mask and the GUID that names the kind of samples by its old tag.
QByteArray extensible(quint16 subTag, quint16 channels, quint32 rate, quint16 bits)
{
    static const QByteArray tail = QByteArray::fromHex("000000001000800000aa00389b71");
    // The 22 after the common fields is the size of the extension that follows: 2 bytes of valid
    // bits, 4 of channel mask, then the 2-byte tag and the 14-byte tail.
    return fmtBody(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(0) + le16(subTag) + tail;
}

QByteArray wave(const QByteArray &fmt, const QByteArray &samples)
{
    return riff(chunk("fmt ", fmt) + chunk("data", samples));
}

// A unix socket that takes connections and never answers, like a sound
// server that hangs. Closing it lets the clients fail.
class SilentServer {
public:
    explicit SilentServer(const QString &path)
    {
        // A stream socket on a path, which the sound client is pointed at through PULSE_SERVER.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // qstrncpy truncates to the size of sun_path and always terminates the string.
        qstrncpy(addr.sun_path, name.constData(), sizeof addr.sun_path);
        // ok_ is true only if all three calls succeed. The socket never accepts, so connecting
        // clients wait in the listen queue with no reply.
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
              && ::listen(fd_, 8) == 0;
    }
    ~SilentServer() { close(); }
    bool ok() const { return ok_; }
    // Setting fd_ to -1 lets both an explicit close and the destructor run without closing twice.
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

} // namespace

class tst_WavePlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void isPlayableWave_data();
    void isPlayableWave();
    void isPlayableWave_notAFile();

    void inspect_data();
    void inspect();
    void convertsTo16Bit_data();
    void convertsTo16Bit();
    void aFallbackIsLogged_data();
    void aFallbackIsLogged();

    void emptyNamePlaysNothing();
    void everyRequestEndsOnce_data();
    void everyRequestEndsOnce();
    void hungServerDoesNotHoldTheCaller();

private:
    // One folder for every test. Rows reuse the same file names and overwrite them.
    QTemporaryDir dir_;
};

void tst_WavePlayer::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Only PulseAudio, at an address where nothing listens: these tests must
    // never reach a real sound card on the machine running them.
    qputenv("CANBERRA_DRIVER", "pulse");
    // The path under the temporary folder has no socket, so every connection attempt fails.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir_.filePath(QStringLiteral("no-server"))));
}

void tst_WavePlayer::init()
{
    // Restored before each test, because hungServerDoesNotHoldTheCaller points PULSE_SERVER at a
    // listening socket.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir_.filePath(QStringLiteral("no-server"))));
}

void tst_WavePlayer::isPlayableWave_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("playable");

    QTest::newRow("16-bit mono") << pcm(1, 44100, 16) << true;
    QTest::newRow("8-bit stereo") << pcm(2, 8000, 8) << true;
    QTest::newRow("format with extension size")
        << riff(chunk("fmt ", fmtBody(1, 1, 22050, 16) + le16(0)) + chunk("data", kSamples)) << true;
    // The 7-byte LIST chunk carries a pad byte, so the format is found only if the pad is skipped.
    QTest::newRow("odd-sized chunk before the format")
        << riff(chunk("LIST", "INFOabc") + chunk("fmt ", fmtBody(1, 1, 44100, 16))
                + chunk("data", kSamples))
        << true;

    QTest::newRow("float samples")
        << riff(chunk("fmt ", fmtBody(3, 1, 44100, 32)) + chunk("data", kSamples)) << false;
    QTest::newRow("24-bit") << pcm(1, 44100, 24) << false;
    QTest::newRow("no channels") << pcm(0, 44100, 16) << false;
    QTest::newRow("no rate") << pcm(1, 0, 16) << false;
    QTest::newRow("extensible format")
        << riff(chunk("fmt ", fmtBody(0xFFFE, 2, 44100, 16) + QByteArray(24, '\0'))
                + chunk("data", kSamples))
        << false;
    QTest::newRow("no data chunk") << riff(chunk("fmt ", fmtBody(1, 1, 44100, 16))) << false;
    QTest::newRow("data before format")
        << riff(chunk("data", kSamples) + chunk("fmt ", fmtBody(1, 1, 44100, 16))) << false;
    QTest::newRow("empty data")
        << riff(chunk("fmt ", fmtBody(1, 1, 44100, 16)) + chunk("data", {})) << false;
    QTest::newRow("format cut short")
        << riff(chunk("fmt ", fmtBody(1, 1, 44100, 16).left(12))) << false;
    // The RIFF head (12 bytes), fmt head (8) and format body (16) end at byte 36, so 30 bytes stop
    // inside the format.
    QTest::newRow("file ends inside the format") << pcm(1, 44100, 16).left(30) << false;
    // 36 bytes plus the 8-byte data head give 44: the data chunk is declared but none of its
    // samples are there.
    QTest::newRow("data header without samples") << pcm(1, 44100, 16).left(44) << false;
    QTest::newRow("another RIFF form")
        << riff(chunk("fmt ", fmtBody(1, 1, 44100, 16)) + chunk("data", kSamples), "AVI ")
        << false;
    QTest::newRow("Ogg") << QByteArray("OggS\0\x02\0\0\0\0\0\0\0\0", 14) + kSamples << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void tst_WavePlayer::isPlayableWave()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, playable);
    const QString path = dir_.filePath(QStringLiteral("sound.wav"));
    TestSupport::writeFile(path, bytes);
    QCOMPARE(WavePlayer::IsPlayableWave(path), playable);
}

void tst_WavePlayer::isPlayableWave_notAFile()
{
    // A missing file, a folder and an empty path must all be reported unplayable.
    QVERIFY(!WavePlayer::IsPlayableWave(dir_.filePath(QStringLiteral("missing.wav"))));
    QVERIFY(!WavePlayer::IsPlayableWave(dir_.path()));
    QVERIFY(!WavePlayer::IsPlayableWave(QString()));
}

void tst_WavePlayer::inspect_data()
{
    using K = WavePlayer::Kind;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    // The expected reason only needs to appear somewhere in the reported reason; an empty value
    // means no reason at all.
    QTest::addColumn<QString>("reason");   // a part of it

    QTest::newRow("16-bit") << pcm(2, 44100, 16) << int(K::Direct) << QString();
    QTest::newRow("24-bit") << pcm(1, 44100, 24) << int(K::Converted) << QString();
    QTest::newRow("32-bit") << pcm(2, 48000, 32) << int(K::Converted) << QString();
    QTest::newRow("float") << wave(fmtBody(3, 1, 44100, 32), kSamples) << int(K::Converted) << QString();
    QTest::newRow("double") << wave(fmtBody(3, 2, 44100, 64), kSamples) << int(K::Converted) << QString();
    QTest::newRow("extensible 16-bit") << wave(extensible(1, 2, 44100, 16), kSamples) << int(K::Converted) << QString();
    QTest::newRow("extensible float") << wave(extensible(3, 2, 44100, 32), kSamples) << int(K::Converted) << QString();
    // Tag 0x11 is neither integer nor float, and the reason is expected to name it in four hex
    // digits.
    QTest::newRow("ADPCM") << wave(fmtBody(0x11, 1, 8000, 4) , kSamples) << int(K::Unplayable)
                           << u"compressed or of a kind not played (format 0x0011)"_qs;
    QTest::newRow("12-bit") << wave(fmtBody(1, 1, 8000, 12), kSamples) << int(K::Unplayable) << u"12 bits"_qs;
    QTest::newRow("float of 16 bits") << wave(fmtBody(3, 1, 8000, 16), kSamples) << int(K::Unplayable) << u"16 bits"_qs;
    QTest::newRow("extensible, unknown GUID")
        << wave(fmtBody(0xFFFE, 2, 44100, 16) + QByteArray(24, '\0'), kSamples) << int(K::Unplayable) << u"damaged"_qs;
    // A stereo 32-bit frame is 8 bytes, so 3 bytes hold no whole frame.
    QTest::newRow("samples less than a frame") << wave(fmtBody(1, 2, 44100, 32), "abc") << int(K::Unplayable)
                                               << u"no samples"_qs;
    QTest::newRow("not a wave") << QByteArray("ID3\x03 an mp3") << int(K::Unplayable) << u"not a wave file"_qs;
}

void tst_WavePlayer::inspect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    const QString path = dir_.filePath(QStringLiteral("sound.wav"));
    TestSupport::writeFile(path, bytes);
    const WavePlayer::Wave w = WavePlayer::Inspect(path);
    QCOMPARE(int(w.kind), kind);
    if (reason.isEmpty())
        QVERIFY2(w.reason.isEmpty(), qPrintable(w.reason));
    else
        QVERIFY2(w.reason.contains(reason), qPrintable(w.reason));
}

void tst_WavePlayer::convertsTo16Bit_data()
{
    QTest::addColumn<QByteArray>("fmt");
    QTest::addColumn<QByteArray>("samples");
    QTest::addColumn<QList<int>>("expected");

    const auto f32 = [](std::initializer_list<float> v) {
        QByteArray b;
        for (float x : v) {
            QByteArray one(4, '\0');
            qToLittleEndian(x, one.data());
            b += one;
        }
        return b;
    };
    const auto f64 = [](std::initializer_list<double> v) {
        QByteArray b;
        for (double x : v) {
            QByteArray one(8, '\0');
            qToLittleEndian(x, one.data());
            b += one;
        }
        return b;
    };
    // Each 3-byte sample keeps its top 16 bits. 7fffff gives 7fff (32767), 800000 gives -32768,
    // 400000 gives 16384, and ffffff (-1) stays -1.
    QTest::newRow("24-bit") << fmtBody(1, 1, 44100, 24) << QByteArray::fromHex("000000" "ffff7f" "000080" "000040" "ffffff")
                            << QList<int>{0, 32767, -32768, 16384, -1};
    // Read little-endian, 00001234 is 0x34120000, whose top half is 0x3412. 0000fedc gives 0xdcfe,
    // taken as a signed 16-bit value.
    QTest::newRow("32-bit, stereo") << fmtBody(1, 2, 44100, 32) << QByteArray::fromHex("ffffff7f" "00000080" "00001234" "0000fedc")
                                    << QList<int>{32767, -32768, 0x3412, int(qint16(0xdcfe))};
    QTest::newRow("float, clipped and NaN")
        << fmtBody(3, 1, 44100, 32) << f32({0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -7.0f, std::nanf("")})
        << QList<int>{0, 32767, -32767, 16384, 32767, -32767, 0};
    // 0.25 × 32767 is 8191.75, which rounds to 8192.
    QTest::newRow("double") << fmtBody(3, 1, 44100, 64) << f64({0.25, -0.25}) << QList<int>{8192, -8192};
    // 8-bit samples are unsigned around 0x80. 0x80 gives 0, 0xff gives 127 × 256 = 32512, and 0x00
    // gives -128 × 256 = -32768.
    QTest::newRow("extensible 8-bit, unsigned") << extensible(1, 1, 8000, 8) << QByteArray::fromHex("80ff00")
                                                << QList<int>{0, 32512, -32768};
    QTest::newRow("extensible float") << extensible(3, 1, 44100, 32) << f32({-0.5f}) << QList<int>{-16384};
    // A stereo 24-bit frame is 6 bytes. Of 9 bytes, one frame is converted and the last 3 bytes
    // are dropped.
    QTest::newRow("a partial frame at the end is left out") << fmtBody(1, 2, 44100, 24)
                                                            << QByteArray::fromHex("000040" "0000c0" "000040")
                                                            << QList<int>{16384, -16384};
}

// The copy is a plain 16-bit wave of the same channels and rate, each
// sample its source's top 16 bits (scaled and clipped for floats).
void tst_WavePlayer::convertsTo16Bit()
{
    QFETCH(QByteArray, fmt);
    QFETCH(QByteArray, samples);
    QFETCH(QList<int>, expected);
    const QString path = dir_.filePath(QStringLiteral("source.wav"));
    const QString out = dir_.filePath(QStringLiteral("copy.wav"));
    // A chunk after the data must not reach the copy, which is compared whole below.
    TestSupport::writeFile(path, wave(fmt, samples) + chunk("LIST", "INFOtail"));
    const WavePlayer::Wave w = WavePlayer::Inspect(path);
    QCOMPARE(w.kind, WavePlayer::Kind::Converted);
    QVERIFY(WavePlayer::WriteAs16Bit(path, w, out));

    // The channel count is at offset 2 of the format body and the rate at offset 4, as fmtBody
    // lays them out.
    const quint16 channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
    const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
    QByteArray pcm16;
    for (int v : expected)
        pcm16 += le16(quint16(qint16(v)));
    QCOMPARE(TestSupport::readFile(out), wave(fmtBody(1, channels, rate, 16), pcm16));
    // The copy itself must need no further conversion.
    QCOMPARE(WavePlayer::Inspect(out).kind, WavePlayer::Kind::Direct);
}

void tst_WavePlayer::aFallbackIsLogged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("logged");   // empty: nothing
    QTest::newRow("compressed") << wave(fmtBody(0x11, 1, 8000, 4), kSamples)
                                << u"EWaveFileError - Cannot play sound file %1, so the default alarm sound played: "
                                   "its samples are compressed or of a kind not played (format 0x0011)"_qs;
    QTest::newRow("not a wave") << QByteArray("just text")
                                << u"EWaveFileError - Cannot play sound file %1, so the default alarm sound played: "
                                   "it is not a wave file"_qs;
    // Floats are converted and played, so no fallback happens and no log file may appear.
    QTest::newRow("float is played") << wave(fmtBody(3, 1, 44100, 32), kSamples) << QString();
}

void tst_WavePlayer::aFallbackIsLogged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, logged);
    QTemporaryDir program;
    // The log is written in the program folder, which this points at the temporary one.
    const TestSupport::ProgramFolderForTest folder(program.path());
    const QString path = program.filePath(QStringLiteral("ring.wav"));
    TestSupport::writeFile(path, bytes);
    const QString log = program.filePath(QStringLiteral("error.log"));
    {
        WavePlayer player;
        QSignalSpy finished(&player, &WavePlayer::finished);
        for (int played = 1; played <= 2; ++played) {   // a line for each alarm
            QVERIFY(PlayAlarmSound(player, QStringLiteral("ring.wav")));
            // Each alarm is awaited before the next one starts, so exactly two requests end.
            QTRY_COMPARE(finished.size(), played);
        }
    }
    // The lines are written as the reports arrive, before `finished`.
    QCoreApplication::processEvents();
    if (logged.isEmpty()) {
        QVERIFY(!QFile::exists(log));
        return;
    }
    const QList<QByteArray> lines = TestSupport::readFile(log).split('\n');
    // Two lines, each ending in a newline, split into three parts; the last is empty.
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < 2; ++i)
        QVERIFY2(lines.at(i).trimmed().endsWith(logged.arg(path).toUtf8()), lines.at(i).constData());
}

void tst_WavePlayer::emptyNamePlaysNothing()
{
    WavePlayer player;
    QSignalSpy finished(&player, &WavePlayer::finished);
    // An empty FileName makes no request and returns false.
    QVERIFY(!player.Play());
    // A request that was never made must not report an end either.
    player.FileName = dir_.filePath(QStringLiteral("missing.wav"));
    // A missing file is still a request; it ends through finished.
    QVERIFY(player.Play());
    QTRY_COMPARE(finished.size(), 1);
    player.FileName.clear();
    QVERIFY(!player.Play());
    // Waiting gives a stray second signal time to arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
}

void tst_WavePlayer::everyRequestEndsOnce_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("stopAfterwards");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("a burst") << 6 << false;
    QTest::newRow("a burst, then stop") << 6 << true;
}

// Without a server nothing plays, but each request still ends once and only
// once, whether it failed, was replaced or was stopped before its turn.
void tst_WavePlayer::everyRequestEndsOnce()
{
    QFETCH(int, requests);
    QFETCH(bool, stopAfterwards);
    const QString wave = dir_.filePath(QStringLiteral("tone.wav"));
    TestSupport::writeFile(wave, pcm(1, 44100, 16));

    WavePlayer player;
    QSignalSpy finished(&player, &WavePlayer::finished);
    for (int i = 0; i < requests; ++i) {
        // Odd requests name a real wave and even ones a missing file, so both kinds of failure are
        // mixed in one queue.
        player.FileName = i % 2 ? wave : dir_.filePath(QStringLiteral("missing.wav"));
        QVERIFY(player.Play());
    }
    if (stopAfterwards)
        player.Stop();
    QTRY_COMPARE(finished.size(), requests);
    for (const QList<QVariant> &args : finished)
        QCOMPARE(args.at(0).toBool(), false);
    QTest::qWait(100);
    // After the wait, the count must not have grown: no request ends twice.
    QCOMPARE(finished.size(), requests);
}

void tst_WavePlayer::hungServerDoesNotHoldTheCaller()
{
    const QString socket = dir_.filePath(QStringLiteral("hung"));
    SilentServer server(socket);
    QVERIFY(server.ok());
    // From here the client reaches a socket that accepts connections and never answers.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));

    auto *player = new WavePlayer;
    QSignalSpy finished(player, &WavePlayer::finished);
    player->FileName = dir_.filePath(QStringLiteral("missing.wav"));
    QVERIFY(player->Play());
    // The caller's event loop keeps turning while the server says nothing,
    // and the request cannot have ended yet.
    bool turned = false;
    // The timer can only fire if the event loop runs, which shows that Play returned without
    // waiting on the server.
    QTimer::singleShot(0, [&] { turned = true; });
    QTRY_VERIFY(turned);
    QTest::qWait(200);
    QCOMPARE(finished.size(), 0);
    // Further requests queue up behind the hung one without waiting.
    QVERIFY(player->Play());
    // Stop while the first request hangs must not end it, nor the queued one, within the wait.
    player->Stop();
    QTest::qWait(100);
    QCOMPARE(finished.size(), 0);

    // The end of the program does not wait for the hung server for long,
    // and nothing is reported afterwards.
    delete player;
    server.close();
    QTest::qWait(200);
    QCOMPARE(finished.size(), 0);
}

QTEST_GUILESS_MAIN(tst_WavePlayer)
#include "tst_WavePlayer.moc"
