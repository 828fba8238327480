#include "platform/WavePlayer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>
#include <QtEndian>

#include <canberra.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace {

// The desktop's alarm from the sound theme, with a plainer sound behind it
// for themes that lack one.
const char *const kDefaultSounds[] = {"alarm-clock-elapsed", "bell"};
constexpr int kDefaultSoundCount = int(sizeof kDefaultSounds / sizeof *kDefaultSounds);

// How long the end of the program waits for the sound system to let go of a
// sound still playing. A hung audio server must not hold the exit for long.
constexpr int kShutdownWaitMs = 1000;

// The worker posts its results through this, so that a player that is gone
// (or going) is never touched from the worker thread.
struct Relay {
    QMutex mutex;
    WavePlayer *owner = nullptr;
};

void postFinished(const std::shared_ptr<Relay> &relay, bool played)
{
    QMutexLocker lock(&relay->mutex);
    if (WavePlayer *owner = relay->owner)
        QMetaObject::invokeMethod(owner, [owner, played] { emit owner->finished(played); },
                                  Qt::QueuedConnection);
}

void postFellBack(const std::shared_ptr<Relay> &relay, const QString &file, const QString &reason)
{
    QMutexLocker lock(&relay->mutex);
    if (WavePlayer *owner = relay->owner)
        QMetaObject::invokeMethod(owner, [owner, file, reason] { emit owner->fellBack(file, reason); },
                                  Qt::QueuedConnection);
}

// Lives on the player's own thread; every ca_* call happens here, because
// libcanberra may block for up to half a minute when the audio server hangs.
class SoundWorker : public QObject {
public:
    SoundWorker(std::shared_ptr<Relay> relay, std::shared_ptr<std::atomic<quint64>> issued)
        : relay_(std::move(relay)), issued_(std::move(issued)) {}

    void play(quint64 request, const QString &path)
    {
        cancelCurrent();
        // A newer request or a Stop() is already queued behind this one: a
        // backlog built up while the sound system hung is not worth playing.
        if (request != issued_->load()) {
            postFinished(relay_, false);
            return;
        }
        // A file that cannot be played is told of even when no sound plays.
        const WavePlayer::Wave wave = WavePlayer::Inspect(path);
        if (wave.kind == WavePlayer::Kind::Unplayable)
            postFellBack(relay_, path, wave.reason);
        if (!ensureContext()) {
            postFinished(relay_, false);
            return;
        }
        QString playFrom = path;
        if (wave.kind == WavePlayer::Kind::Converted) {
            playFrom = convertedCopy(path, wave);
            if (playFrom.isEmpty()) {
                postFellBack(relay_, path, QStringLiteral("no 16-bit copy of its samples could be written in %1")
                                               .arg(QDir::toNativeSeparators(QDir::tempPath())));
                startFrom(request, path, path, 1);
                return;
            }
        } else if (wave.kind == WavePlayer::Kind::Unplayable) {
            startFrom(request, path, path, 1);
            return;
        }
        startFrom(request, path, playFrom, 0);
    }

    void stop() { cancelCurrent(); }

    void shutdown()
    {
        if (ctx_) {
            cancelCurrent();
            ca_context_destroy(ctx_);
            ctx_ = nullptr;
        }
        QThread::currentThread()->quit();
    }

    // A sound of ours ended; `error` is CA_SUCCESS when it played to its end.
    void ended(uint32_t id, int error)
    {
        const auto it = live_.find(id);
        if (it == live_.end())
            return;
        const Attempt attempt = it->second;
        live_.erase(it);
        if (id == current_)
            current_ = 0;
        if (error == CA_SUCCESS) {
            postFinished(relay_, true);
            return;
        }
        // The file (or a theme sound) turned out unplayable only once it was
        // streaming: go on down the list, unless we were told to stop.
        if (error != CA_ERROR_CANCELED && error != CA_ERROR_DESTROYED
            && attempt.request == issued_->load() && current_ == 0) {
            if (attempt.source == 0)
                postFellBack(relay_, attempt.file,
                             QStringLiteral("the sound system could not play it (%1)").arg(QString::fromUtf8(ca_strerror(error))));
            startFrom(attempt.request, attempt.file, attempt.path, attempt.source + 1);
            return;
        }
        postFinished(relay_, false);
    }

private:
    struct Attempt {
        quint64 request;
        QString file;   // as asked for
        QString path;   // what the sound system is given: the file or its 16-bit copy
        int source;     // 0: the file; 1 + i: kDefaultSounds[i]
    };

    // A 16-bit copy of a wave the sound system cannot take as it is, made
    // once per file as it stands (its size and time of change).
    QString convertedCopy(const QString &path, const WavePlayer::Wave &wave)
    {
        const QFileInfo info(path);
        const QString key = path + QChar(0) + QString::number(info.size()) + QChar(0)
                            + QString::number(info.lastModified().toMSecsSinceEpoch());
        if (converted_ && convertedKey_ == key)
            return converted_->fileName();
        converted_.reset();
        auto copy = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tidemarkpost-sound-XXXXXX.wav"));
        if (!copy->open())
            return QString();
        copy->close();
        if (!WavePlayer::WriteAs16Bit(path, wave, copy->fileName()))
            return QString();
        converted_ = std::move(copy);
        convertedKey_ = key;
        return converted_->fileName();
    }

    static void onFinished(ca_context *, uint32_t id, int error, void *userdata)
    {
        // Called on libcanberra's own thread (or inside a ca_* call of ours).
        auto *self = static_cast<SoundWorker *>(userdata);
        QMetaObject::invokeMethod(self, [self, id, error] { self->ended(id, error); },
                                  Qt::QueuedConnection);
    }

    bool ensureContext()
    {
        if (ctx_)
            return true;
        if (ca_context_create(&ctx_) != CA_SUCCESS) {
            ctx_ = nullptr;
            return false;
        }
        const QByteArray app = QCoreApplication::applicationName().toUtf8();
        if (!app.isEmpty())
            ca_context_change_props(ctx_, CA_PROP_APPLICATION_NAME, app.constData(), nullptr);
        // Without an audio server this fails at once; drop the context so
        // that a server started later is found by the next request.
        if (ca_context_open(ctx_) != CA_SUCCESS) {
            ca_context_destroy(ctx_);
            ctx_ = nullptr;
            return false;
        }
        return true;
    }

    void cancelCurrent()
    {
        if (ctx_ && current_)
            ca_context_cancel(ctx_, current_);   // its callback reports the cancel
        current_ = 0;
    }

    // Tries the sources from `source` on until one starts.
    void startFrom(quint64 request, const QString &file, const QString &path, int source)
    {
        for (; source <= kDefaultSoundCount; ++source) {
            const uint32_t id = nextId_++;
            if (nextId_ == 0)
                nextId_ = 1;
            const int result = start(id, path, source);
            if (result == CA_SUCCESS) {
                live_[id] = Attempt{request, file, path, source};
                current_ = id;
                return;
            }
            if (source == 0)
                postFellBack(relay_, file,
                             QStringLiteral("the sound system could not play it (%1)").arg(QString::fromUtf8(ca_strerror(result))));
        }
        postFinished(relay_, false);
    }

    int start(uint32_t id, const QString &path, int source)
    {
        ca_proplist *props = nullptr;
        if (ca_proplist_create(&props) != CA_SUCCESS)
            return CA_ERROR_OOM;
        const QByteArray file = QFile::encodeName(path);
        if (source == 0)
            ca_proplist_sets(props, CA_PROP_MEDIA_FILENAME, file.constData());
        else
            ca_proplist_sets(props, CA_PROP_EVENT_ID, kDefaultSounds[source - 1]);
        ca_proplist_sets(props, CA_PROP_MEDIA_ROLE, "event");
        // A sound played from the server's sample cache cannot be cancelled;
        // a stream can.
        ca_proplist_sets(props, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
        const int result = ca_context_play_full(ctx_, id, props, &SoundWorker::onFinished, this);
        ca_proplist_destroy(props);
        return result;
    }

    std::shared_ptr<Relay> relay_;
    std::shared_ptr<std::atomic<quint64>> issued_;
    ca_context *ctx_ = nullptr;
    uint32_t nextId_ = 1;
    uint32_t current_ = 0;
    std::map<uint32_t, Attempt> live_;
    std::unique_ptr<QTemporaryFile> converted_;
    QString convertedKey_;
};

quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }
// Seeking past the end is allowed; the next read then comes up short.
bool skipBytes(QFile &file, qint64 count) { return file.seek(file.pos() + count); }
quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }

} // namespace

struct WavePlayer::Impl {
    std::shared_ptr<Relay> relay = std::make_shared<Relay>();
    // Number of the last Play()/Stop(); the worker skips requests older than it.
    std::shared_ptr<std::atomic<quint64>> issued = std::make_shared<std::atomic<quint64>>(0);
    QThread *thread = nullptr;
    SoundWorker *worker = nullptr;

    void ensureThread()
    {
        if (thread)
            return;
        thread = new QThread;
        thread->setObjectName(QStringLiteral("WavePlayer"));
        worker = new SoundWorker(relay, issued);
        worker->moveToThread(thread);
        thread->start();
    }
};

WavePlayer::WavePlayer(QObject *parent) : QObject(parent), d(new Impl)
{
    d->relay->owner = this;
}

WavePlayer::~WavePlayer()
{
    {
        QMutexLocker lock(&d->relay->mutex);
        d->relay->owner = nullptr;
    }
    if (d->thread) {
        ++*d->issued;
        SoundWorker *worker = d->worker;
        QMetaObject::invokeMethod(worker, [worker] { worker->shutdown(); }, Qt::QueuedConnection);
        if (d->thread->wait(QDeadlineTimer(kShutdownWaitMs))) {
            delete d->worker;
            delete d->thread;
        } else {
            // The sound system hangs: leave the thread to finish on its own;
            // it no longer refers to this player. Deleting a running thread
            // is not allowed, so it and its worker stay on this list for the
            // rest of the process (never destroyed, not even at exit), where
            // leak checkers see them kept on purpose rather than lost.
            static QMutex abandonedMutex;
            static auto *abandoned = new QList<std::pair<QThread *, SoundWorker *>>;
            QMutexLocker lock(&abandonedMutex);
            abandoned->append({d->thread, d->worker});
        }
    }
    delete d;
}

bool WavePlayer::Play()
{
    if (FileName.isEmpty())
        return false;
    const QString path = QFileInfo(FileName).absoluteFilePath();
    d->ensureThread();
    const quint64 request = ++*d->issued;
    SoundWorker *worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker, request, path] { worker->play(request, path); },
                              Qt::QueuedConnection);
    return true;
}

void WavePlayer::Stop()
{
    if (!d->thread)
        return;
    ++*d->issued;
    SoundWorker *worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
}

namespace {

// The extensible format names its samples by a GUID: the old format tag in
// its first two bytes, then these.
const char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, char(0x80), 0x00,
                            0x00, char(0xAA), 0x00, 0x38, char(0x9B), 0x71};
constexpr quint16 kTagPcm = 1;
constexpr quint16 kTagFloat = 3;
constexpr quint16 kTagExtensible = 0xFFFE;

WavePlayer::Wave unplayable(const QString &reason)
{
    WavePlayer::Wave w;
    w.reason = reason;
    return w;
}

} // namespace

WavePlayer::Wave WavePlayer::Inspect(const QString &path)
{
    if (path.isEmpty())
        return unplayable(QStringLiteral("no file is named"));
    const QFileInfo info(path);
    if (!info.exists())
        return unplayable(QStringLiteral("there is no such file"));
    // A pipe or a device would make the read wait or run on.
    if (!info.isFile())
        return unplayable(QStringLiteral("it is not a file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unplayable(QStringLiteral("it cannot be read"));
    const QByteArray head = file.read(12);
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return unplayable(QStringLiteral("it is not a wave file"));
    const QString damaged = QStringLiteral("its format is damaged");
    Wave wave;
    bool haveFormat = false;
    // A wave file has a handful of chunks; a long run of them is junk.
    for (int chunk = 0; chunk < 64; ++chunk) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return unplayable(haveFormat ? QStringLiteral("it holds no samples") : damaged);
        const QByteArray id = header.left(4);
        const quint32 size = le32(header.constData() + 4);
        if (id == "fmt ") {
            if (size < 16)
                return unplayable(damaged);
            const QByteArray fmt = file.read(qMin<qint64>(size, 40));
            if (fmt.size() < 16)
                return unplayable(damaged);
            quint16 tag = le16(fmt.constData());
            const quint16 channels = le16(fmt.constData() + 2);
            const quint32 rate = le32(fmt.constData() + 4);
            const quint16 align = le16(fmt.constData() + 12);
            const quint16 bits = le16(fmt.constData() + 14);
            const bool extensible = tag == kTagExtensible;
            if (extensible) {
                if (fmt.size() < 40 || std::memcmp(fmt.constData() + 26, kGuidTail, sizeof kGuidTail) != 0)
                    return unplayable(damaged);
                tag = le16(fmt.constData() + 24);
            }
            if (channels == 0 || rate == 0)
                return unplayable(damaged);
            const bool pcm = tag == kTagPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool isFloat = tag == kTagFloat && (bits == 32 || bits == 64);
            if (!pcm && !isFloat)
                return unplayable(tag == kTagPcm || tag == kTagFloat
                                      ? QStringLiteral("its samples have %1 bits").arg(bits)
                                      : QStringLiteral("its samples are compressed or of a kind not played (format 0x%1)")
                                            .arg(tag, 4, 16, QLatin1Char('0')));
            if (align != channels * (bits / 8))
                return unplayable(damaged);
            wave.kind = !extensible && pcm && bits <= 16 ? Kind::Direct : Kind::Converted;
            wave.channels = channels;
            wave.rate = rate;
            wave.containerBytes = quint16(bits / 8);
            wave.isFloat = isFloat;
            haveFormat = true;
            if (!skipBytes(file, qint64(size) - fmt.size() + (size & 1)))
                return unplayable(damaged);
        } else if (id == "data") {
            // The samples must follow their format and hold at least one frame.
            if (!haveFormat)
                return unplayable(QStringLiteral("its samples come before their format"));
            const qint64 frame = qint64(wave.channels) * wave.containerBytes;
            wave.dataOffset = file.pos();
            wave.dataSize = qMin<qint64>(size, file.size() - file.pos()) / frame * frame;
            if (wave.dataSize <= 0)
                return unplayable(QStringLiteral("it holds no samples"));
            return wave;
        } else if (!skipBytes(file, qint64(size) + (size & 1))) {
            return unplayable(damaged);
        }
    }
    return unplayable(damaged);
}

bool WavePlayer::IsPlayableWave(const QString &path) { return Inspect(path).kind == Kind::Direct; }

bool WavePlayer::WriteAs16Bit(const QString &path, const Wave &wave, const QString &out)
{
    if (wave.kind == Kind::Unplayable || wave.containerBytes == 0)
        return false;
    QFile in(path);
    QFile to(out);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(wave.dataOffset) || !to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 samples = wave.dataSize / wave.containerBytes;
    const qint64 outBytes = samples * 2;
    if (outBytes > 0xFFFFFFFFLL - 36)
        return false;
    const auto put16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto put32 = [](QByteArray &b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray header("RIFF");
    put32(header, quint32(36 + outBytes));
    header += "WAVEfmt ";
    put32(header, 16);
    put16(header, kTagPcm);
    put16(header, wave.channels);
    put32(header, wave.rate);
    put32(header, wave.rate * wave.channels * 2);
    put16(header, quint16(wave.channels * 2));
    put16(header, 16);
    header += "data";
    put32(header, quint32(outBytes));
    if (to.write(header) != header.size())
        return false;

    const int size = wave.containerBytes;
    const qint64 blockSamples = 16384;
    QByteArray converted;
    for (qint64 done = 0; done < samples;) {
        const qint64 count = qMin(blockSamples, samples - done);
        const QByteArray block = in.read(count * size);
        if (block.size() != count * size)
            return false;
        converted.resize(count * 2);
        const char *p = block.constData();
        char *q = converted.data();
        for (qint64 i = 0; i < count; ++i, p += size, q += 2) {
            qint16 v;
            if (wave.isFloat) {
                double x = size == 4 ? double(qFromLittleEndian<float>(p)) : qFromLittleEndian<double>(p);
                if (std::isnan(x))
                    x = 0;
                v = qint16(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0));
            } else if (size == 1) {
                v = qint16((int(quint8(p[0])) - 128) * 256);   // 8-bit samples are unsigned
            } else {
                // The top two bytes of a little-endian signed sample.
                v = qint16(quint16(quint8(p[size - 2])) | quint16(quint8(p[size - 1])) << 8);
            }
            qToLittleEndian(v, q);
        }
        if (to.write(converted) != converted.size())
            return false;
        done += count;
    }
    return to.flush();
}
