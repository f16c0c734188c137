// What a change of the state asks of the server.
#pragma once

#include <vector>

#include "shared/messages.hpp"

namespace qm {

// The state never sends: a function that changes it returns what the change asks of the server, in
// order, and whoever acted (input, a panel, the frame loop) sends it.
using Requests = std::vector<ClientMessage>;

}  // namespace qm
