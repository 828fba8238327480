// What a later copy sends over the single-copy socket, in pieces of any size:
// the reader decides as the first line alone says, once, and never takes
// more than its limit.
#include "FuzzSupport.h"
#include "platform/InstanceRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Outcome = InstanceRequestReader::Outcome;
    if (size < 1)
        return 0;
    const qsizetype piece = data[0] % 64 + 1;
    const QByteArray sent = FuzzSupport::bytes(data + 1, size - 1);

    Outcome expected = Outcome::Incomplete;
    const qsizetype end = sent.indexOf('\n');
    if ((end < 0 ? sent.size() : end + 1) > InstanceRequestReader::MaxBytes)
        expected = Outcome::TooLong;
    else if (end >= 0) {
        QByteArray line = sent.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        expected = line + '\n' == InstanceRequestReader::comeForward() ? Outcome::ComeForward : Outcome::Unknown;
    }

    InstanceRequestReader reader;
    Outcome outcome = Outcome::Incomplete;
    for (qsizetype at = 0; at < sent.size(); at += piece) {
        const Outcome now = reader.add(QByteArrayView(sent).sliced(at, qMin(piece, sent.size() - at)));
        FUZZ_CHECK(outcome == Outcome::Incomplete || now == outcome);
        outcome = now;
    }
    FUZZ_CHECK(outcome == expected);
    return 0;
}
