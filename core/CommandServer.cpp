#include "core/CommandServer.h"
#include <memory>

namespace CommandServer {
namespace {
class Conversation : public InstanceConversation {
public:
    using Functions = std::pair<Apply, std::function<TextLookup()>>;
    explicit Conversation(std::shared_ptr<const Functions> functions) : m_functions(std::move(functions)) {}

    Outcome add(QByteArrayView bytes) override
    {
        switch (m_reader.add(bytes)) {
        case CommandWire::Reader::Outcome::Incomplete:
            return Outcome::Incomplete;
        case CommandWire::Reader::Outcome::Complete:
            m_answer = CommandWire::EncodeReply(m_functions->first(m_reader.request()));
            return Outcome::Answer;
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
    std::shared_ptr<const Functions> m_functions;
    CommandWire::Reader m_reader{CommandWire::Reader::Kind::Request};
    QByteArray m_answer;
};
}

InstanceProtocol Protocol(Apply apply, std::function<TextLookup()> text)
{
    // Every conversation shares the one pair of functions.
    auto shared = std::make_shared<const Conversation::Functions>(std::move(apply), std::move(text));
    return {
        [](QByteArrayView firstBytes) { return CommandWire::IsCommandHeader(firstBytes); },
        [shared]() -> std::unique_ptr<InstanceConversation> {
            return std::make_unique<Conversation>(shared);
        },
    };
}
}
