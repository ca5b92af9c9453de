#pragma once

#include "tarnwick_lsp/protocol/service.hpp"
#include "tarnwick_lsp/server/backend.hpp"

#include <memory>

namespace tarnwick_lsp
{

// The routing table: every method the server implements, bound to the shared state.
protocol::Service make_service(std::shared_ptr<Backend> backend);

// Builds a new `Backend` around the client handle of the connection and routes to it.
protocol::ServiceFactory service_factory();

} // namespace tarnwick_lsp
