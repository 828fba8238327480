#include "platform/WavePlayer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QtEndian>

#include <canberra.h>

#include <atomic>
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
        if (request != issued_->load() || !ensureContext()) {
            postFinished(relay_, false);
            return;
        }
        startFrom(request, path, WavePlayer::IsPlayableWave(path) ? 0 : 1);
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
            startFrom(attempt.request, attempt.path, attempt.source + 1);
            return;
        }
        postFinished(relay_, false);
    }

private:
    struct Attempt {
        quint64 request;
        QString path;
        int source;   // 0: the file; 1 + i: kDefaultSounds[i]
    };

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
    void startFrom(quint64 request, const QString &path, int source)
    {
        for (; source <= kDefaultSoundCount; ++source) {
            const uint32_t id = nextId_++;
            if (nextId_ == 0)
                nextId_ = 1;
            if (start(id, path, source) == CA_SUCCESS) {
                live_[id] = Attempt{request, path, source};
                current_ = id;
                return;
            }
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

bool WavePlayer::IsPlayableWave(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    // A wave file has a handful of chunks; a long run of them is junk.
    for (int chunk = 0; chunk < 64; ++chunk) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return false;
        const QByteArray id = header.left(4);
        const quint32 size = le32(header.constData() + 4);
        if (id == "fmt ") {
            if (size < 16)
                return false;
            const QByteArray fmt = file.read(16);
            if (fmt.size() != 16)
                return false;
            const quint16 tag = le16(fmt.constData());
            const quint16 channels = le16(fmt.constData() + 2);
            const quint32 rate = le32(fmt.constData() + 4);
            const quint16 bits = le16(fmt.constData() + 14);
            if (tag != 1 || channels == 0 || rate == 0 || (bits != 8 && bits != 16))
                return false;
            haveFormat = true;
            if (!skipBytes(file, qint64(size) - 16 + (size & 1)))
                return false;
        } else if (id == "data") {
            // The samples must follow their format and hold at least one.
            return haveFormat && size > 0 && file.size() > file.pos();
        } else if (!skipBytes(file, qint64(size) + (size & 1))) {
            return false;
        }
    }
    return false;
}
