#pragma once
// The running copy's side of the command line: the requests that later
// copies send over the single-copy socket, read with CommandWire::Reader and
// carried out on the core object; the reply goes back before the client is
// closed (for a command whose work takes long, once the work has ended,
// the running copy going on meanwhile). A client that sends garbage, a request too large or one of no
// known form is dropped without an answer; one of another version is told
// so.
#include "core/CommandRequest.h"
#include "i18n/Texts.h"
#include "platform/InstanceRequest.h"
#include <functional>

namespace CommandServer {
// Carries out a request and gives the reply to send.
using Apply = std::function<CommandReply(const CommandRequest &)>;

// The protocol for InstanceLock::setProtocol: a client whose first bytes are
// a command header is read as a request and `apply` answers it; `text` gives
// the messages (of the language in force when asked).
InstanceProtocol Protocol(Apply apply, std::function<TextLookup()> text);

// Carries out a request and gives the reply to `answer`, at once or later
// from the event loop (once, or never when the work is dropped). A client
// gone meanwhile does no harm: its answer goes nowhere.
using ApplyLater = std::function<void(const CommandRequest &, std::function<void(const CommandReply &)> answer)>;
InstanceProtocol Protocol(ApplyLater apply, std::function<TextLookup()> text);
}
