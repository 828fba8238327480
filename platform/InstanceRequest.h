#pragma once
// What a later copy asks of the running one over the single-copy socket, and
// the reading of it. A request is one line; the running copy answers it and
// closes. Later versions may add requests as lines of their own (a name and a
// version first), but every version keeps understanding "come forward",
// which every copy so far sends.
#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <memory>

class InstanceRequestReader {
public:
    // No request is longer, its end of line included: a client that sends
    // more without ending the line is dropped.
    static constexpr qsizetype MaxBytes = 1024;

    enum class Outcome {
        Incomplete,    // the line has not ended yet
        ComeForward,   // show the window, in front
        Unknown,       // a line we do not know: drop the client
        TooLong,       // more than MaxBytes without an end of line: drop the client
    };

    // Takes the next bytes a client sent. Once the outcome is no longer
    // Incomplete it stays as it is, whatever follows.
    Outcome add(QByteArrayView bytes);

    // The bytes a later copy sends.
    static QByteArray comeForward() { return QByteArrayLiteral("come forward\n"); }
    // The running copy's answer to a request it carried out.
    static QByteArray done() { return QByteArrayLiteral("ok\n"); }

private:
    QByteArray m_line;
    Outcome m_outcome = Outcome::Incomplete;
};

// One client's conversation in a protocol of its own on the same socket (the
// command line's requests), told from the one-line requests by the client's
// first bytes. The running copy's owner supplies it; the socket only carries
// its bytes, under the same limits: the client timeout, the number of
// clients, and whatever the conversation itself refuses.
class InstanceConversation {
public:
    virtual ~InstanceConversation() = default;

    enum class Outcome {
        Incomplete,   // more bytes are needed
        Answer,       // write answer() back, then close the client
        Drop,         // close the client without a word
        Later,        // the answer is not ready: it goes through sender() when it is
    };
    // Takes the next bytes the client sent; not called again once the
    // outcome is no longer Incomplete.
    virtual Outcome add(QByteArrayView bytes) = 0;
    // What to send back, once add() said Answer.
    virtual QByteArray answer() const = 0;

    // Writes an answer given after add() said Later, then closes the client;
    // does nothing when the client has gone meanwhile. Keep a copy of it for
    // the work that answers: the conversation itself may be gone by then.
    // While an answer is awaited the client is not timed out.
    using Sender = std::function<void(const QByteArray &answer)>;
    void setSender(Sender sender) { m_sender = std::move(sender); }
    const Sender &sender() const { return m_sender; }

private:
    Sender m_sender;
};

struct InstanceProtocol {
    // Whether a client's first bytes (one at least) begin a conversation of
    // this protocol rather than a one-line request.
    std::function<bool(QByteArrayView firstBytes)> claims;
    // A conversation for one client.
    std::function<std::unique_ptr<InstanceConversation>()> start;
};
