// A command request as a later copy sends it over the single-copy socket, in
// pieces of any size, and the running copy's reply as the later copy reads
// it: the reader decides once and never changes its mind, never keeps more
// than its limits, and whatever it takes is a message that encodes back to
// itself and that the core would accept.
#include "FuzzSupport.h"
#include "core/CommandRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Reader = CommandWire::Reader;
    using Outcome = Reader::Outcome;
    if (size < 1)
        return 0;
    const qsizetype piece = data[0] % 64 + 1;
    const Reader::Kind kind = data[0] & 0x80 ? Reader::Kind::Reply : Reader::Kind::Request;
    const QByteArray sent = FuzzSupport::bytes(data + 1, size - 1);

    Reader reader(kind);
    Outcome outcome = Outcome::Incomplete;
    for (qsizetype at = 0; at < sent.size(); at += piece) {
        const Outcome now = reader.add(QByteArrayView(sent).sliced(at, qMin(piece, sent.size() - at)));
        FUZZ_CHECK(outcome == Outcome::Incomplete || now == outcome);
        outcome = now;
    }
    FUZZ_CHECK((outcome == Outcome::Incomplete || outcome == Outcome::Complete) == reader.problem().isEmpty());

    if (kind == Reader::Kind::Request) {
        const auto whole = CommandWire::DecodeRequest(sent);
        FUZZ_CHECK(!whole || outcome == Outcome::Complete);
        if (outcome == Outcome::Complete) {
            const CommandRequest &r = reader.request();
            FUZZ_CHECK(r.problem().isEmpty());
            const QByteArray again = CommandWire::EncodeRequest(r);
            FUZZ_CHECK(again.size() <= CommandWire::MaxHeaderBytes + CommandWire::MaxBodyBytes);
            FUZZ_CHECK(CommandWire::IsCommandHeader(again));
            const auto back = CommandWire::DecodeRequest(again);
            FUZZ_CHECK(back && *back == r);
        }
    } else {
        const auto whole = CommandWire::DecodeReply(sent);
        FUZZ_CHECK(!whole || outcome == Outcome::Complete);
        if (outcome == Outcome::Complete) {
            const auto back = CommandWire::DecodeReply(CommandWire::EncodeReply(reader.reply()));
            FUZZ_CHECK(back && *back == reader.reply());
        }
    }
    return 0;
}
