// The engine's window onto its host: yielding, progress labels and the few messages it shows.
#pragma once

#include <string>

namespace quillmap {

// Long engine work calls Yield() in its loops, Status() for progress labels and
// Notify() for the messages an engine member must show. The default does nothing,
// so engine code can always be handed a host.
class Host {
public:
    virtual ~Host() = default;
    // Give the message loop a turn; implementations throttle it themselves.
    virtual void Yield() {}
    virtual void Status(const std::string & /*text*/) {}
    virtual void Notify(const std::string & /*text*/, const std::string & /*title*/) {}

    // A host that does nothing, for callers that have none.
    static Host &None();
};

} // namespace quillmap
