#pragma once
// What a later copy asks of the running one over the single-copy socket, and
// the reading of it. A request is one line; the running copy answers it and
// closes. Later versions may add requests as lines of their own (a name and a
// version first), but every version keeps understanding "come forward",
// which every copy so far sends.
#include <QByteArray>
#include <QByteArrayView>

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
