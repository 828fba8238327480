/*
 * Serves command requests that arrive over an instance socket. Each client gets its own
 * Conversation, which feeds bytes to a CommandWire::Reader and, once a request is complete, hands
 * it to the shared apply function. A reply given during that call becomes the immediate answer; a
 * reply given later is encoded and pushed through the conversation's sender. The synchronous Apply
 * overload is wrapped as ApplyLater, so both forms take one path.
 */
#include "core/CommandServer.h"
#include <memory>

namespace CommandServer {
namespace {
class Conversation : public InstanceConversation {
public:
    using Functions = std::pair<ApplyLater, std::function<TextLookup()>>;
    explicit Conversation(std::shared_ptr<const Functions> functions) : m_functions(std::move(functions)) {}

    Outcome add(QByteArrayView bytes) override
    {
        switch (m_reader.add(bytes)) {
        case CommandWire::Reader::Outcome::Incomplete:
            return Outcome::Incomplete;
        case CommandWire::Reader::Outcome::Complete:
            return carryOut(m_reader.request());
        // A request of another version is answered with a usage error naming the reader's problem.
        // Its text is looked up now, in the language current at this moment.
        case CommandWire::Reader::Outcome::WrongVersion:
            m_answer = CommandWire::EncodeReply(CommandReply::Error(
                ExitCode::Usage, m_functions->second()(TextId::CmdBadRequest).arg(m_reader.problem())));
            return Outcome::Answer;
        case CommandWire::Reader::Outcome::Malformed:
        case CommandWire::Reader::Outcome::TooLarge:
            return Outcome::Drop;
        }
        return Outcome::Drop;
    }
    QByteArray answer() const override { return m_answer; }

private:
    // The reply given while apply() is still under way is the answer; one
    // given later goes through the sender, which outlives us.
    struct Pending {
        bool returned = false;
        std::optional<QByteArray> answer;
        Sender sender;
    };

    Outcome carryOut(const CommandRequest &request)
    {
        // Shared with the callback, so the state outlives this call and this conversation if apply
        // keeps the callback for later.
        auto pending = std::make_shared<Pending>();
        m_functions->first(request, [pending](const CommandReply &reply) {
            const QByteArray bytes = CommandWire::EncodeReply(reply);
            // A reply before apply returns is kept as the immediate answer. After that, the sender
            // is emptied as it is used, so any second reply goes nowhere.
            if (!pending->returned)
                pending->answer = bytes;
            else if (pending->sender)
                std::exchange(pending->sender, {})(bytes);
        });
        pending->returned = true;
        if (pending->answer) {
            m_answer = *pending->answer;
            return Outcome::Answer;
        }
        // This is set only after apply returned without a reply; the callback then sends through
        // it.
        pending->sender = sender();
        return Outcome::Later;
    }

    std::shared_ptr<const Functions> m_functions;
    CommandWire::Reader m_reader{CommandWire::Reader::Kind::Request};
    QByteArray m_answer;
};
}

InstanceProtocol Protocol(ApplyLater apply, std::function<TextLookup()> text)
{
    // Every conversation shares the one pair of functions.
    auto shared = std::make_shared<const Conversation::Functions>(std::move(apply), std::move(text));
    // The first function recognises a command client by its header bytes; the second makes a fresh
    // conversation for each client.
    return {
        [](QByteArrayView firstBytes) { return CommandWire::IsCommandHeader(firstBytes); },
        [shared]() -> std::unique_ptr<InstanceConversation> {
            return std::make_unique<Conversation>(shared);
        },
    };
}

InstanceProtocol Protocol(Apply apply, std::function<TextLookup()> text)
{
    return Protocol(ApplyLater([apply = std::move(apply)](const CommandRequest &request,
                                                          std::function<void(const CommandReply &)> answer) {
                        // The reply comes before apply returns, so carryOut gives Outcome::Answer
                        // for this overload.
                        answer(apply(request));
                    }),
                    std::move(text));
}
}
