/*
 * Builds the table that maps protocol method names to handlers. Each entry is a closure that holds
 * a shared pointer to one Backend, so the handlers of a service work on common state and keep it
 * alive. add_request picks the registry and the wrapper from the handler's return type at compile
 * time, which leaves the handlers free to be coroutines or plain functions. service_factory
 * creates a new Backend and service for each client it is given.
 */
#include "tarnwick_lsp/server/service.hpp"

#include "tarnwick_lsp/server/completion.hpp"
#include "tarnwick_lsp/server/definition.hpp"
#include "tarnwick_lsp/server/document_symbols.hpp"
#include "tarnwick_lsp/server/formatting.hpp"
#include "tarnwick_lsp/server/hover.hpp"
#include "tarnwick_lsp/server/lifecycle.hpp"
#include "tarnwick_lsp/server/references.hpp"
#include "tarnwick_lsp/server/rename.hpp"
#include "tarnwick_lsp/server/semantic_tokens_request.hpp"
#include "tarnwick_lsp/server/signature_help.hpp"
#include "tarnwick_lsp/server/sync.hpp"
#include "tarnwick_lsp/server/workspace_symbol_request.hpp"

#include <concepts>
#include <string>
#include <utility>

namespace tarnwick_lsp
{

namespace
{

using nlohmann::json;

// What a handler that answers without waiting returns: the result, the result or an error, or the result as JSON
// text, which goes into the response as it is.
template <typename Answer>
concept ImmediateAnswer =
    std::same_as<Answer, json> || std::same_as<Answer, protocol::Outcome> || std::same_as<Answer, std::string>;

// Registers a request by its handler's result: a handler that waits is a coroutine taking its params by value; one
// that never waits is a plain function, for which the adapter makes the coroutine.
template <typename Answer, typename Params>
void add_request(
    protocol::Service& service,
    const std::shared_ptr<Backend>& backend,
    std::string method,
    Answer (*handler)(Backend&, Params)
)
{
    // The handler's return type picks the branch, so changing it in a handler also changes how the
    // request is registered. A type outside the three branches fails to compile at the assertion
    // in the last one.
    if constexpr (std::same_as<Answer, asio::awaitable<protocol::Outcome>>)
    {
        static_assert(std::same_as<decltype(handler), RequestHandler>, "a handler that waits keeps its own params");
        // This lambda is not a coroutine, and its params are destroyed as soon as it returns the
        // awaitable. The handler must therefore take them by value, which moves them into its own
        // coroutine frame; a reference would dangle after the first suspension.
        service.requests.emplace(
            std::move(method), [backend, handler](json params) { return handler(*backend, std::move(params)); }
        );
    }
    else if constexpr (std::same_as<Answer, std::string>)
    {
        // Text answers have a registry of their own because their outcome type differs. Here the
        // lambda itself is the coroutine, so params live in its frame and the handler may take
        // them by reference. The captured backend and handler stay in the closure, which has to
        // outlive the running coroutine.
        service.text_requests.emplace(
            std::move(method),
            [backend, handler](json params) -> asio::awaitable<protocol::TextOutcome>
            { co_return handler(*backend, params); }
        );
    }
    else
    {
        static_assert(ImmediateAnswer<Answer>, "a handler answers a result, a result or an error, or JSON text");
        // A plain JSON result and a protocol outcome share this wrapper, since co_return converts
        // either one to the outcome type.
        service.requests.emplace(
            std::move(method),
            [backend, handler](json params) -> asio::awaitable<protocol::Outcome>
            { co_return handler(*backend, params); }
        );
    }
}

void add_notification(
    protocol::Service& service, const std::shared_ptr<Backend>& backend, std::string method, NotificationHandler handler
)
{
    // The params are moved on to the handler, whose result is returned unchanged.
    service.notifications.emplace(
        std::move(method), [backend, handler](json params) { return handler(*backend, std::move(params)); }
    );
}

} // namespace

protocol::Service make_service(std::shared_ptr<Backend> backend)
{
    protocol::Service service;
    // Answer and Params are deduced from each handler's signature, so no registration names them.
    // references_result, for example, returns a string and lands among the text requests, while
    // rename_result returns an outcome and lands among the ordinary ones.
    add_request(service, backend, "initialize", initialize);
    add_notification(service, backend, "initialized", initialized);
    add_request(service, backend, "shutdown", shutdown);
    add_notification(service, backend, "textDocument/didOpen", did_open);
    add_notification(service, backend, "textDocument/didChange", did_change);
    add_notification(service, backend, "textDocument/didClose", did_close);
    add_notification(service, backend, "workspace/didChangeWatchedFiles", did_change_watched_files);
    add_notification(service, backend, "workspace/didChangeWorkspaceFolders", did_change_workspace_folders);
    add_request(service, backend, "textDocument/definition", definition_result);
    add_request(service, backend, "textDocument/references", references_result);
    add_request(service, backend, "textDocument/hover", hover_result);
    add_request(service, backend, "textDocument/completion", completion_result);
    add_request(service, backend, "textDocument/signatureHelp", signature_help_result);
    add_request(service, backend, "textDocument/prepareRename", prepare_rename_result);
    add_request(service, backend, "textDocument/rename", rename_result);
    add_request(service, backend, "textDocument/formatting", formatting_result);
    add_request(service, backend, "textDocument/documentSymbol", document_symbols_result);
    add_request(service, backend, "workspace/symbol", workspace_symbol_result);
    add_request(service, backend, "textDocument/semanticTokens/full", semantic_tokens_result);
    service.replacement_key = replaced_document;
    return service;
}

protocol::ServiceFactory service_factory()
{
    // The Backend is made inside the lambda and not captured by it, so two clients never share
    // one.
    return [](protocol::Client client) { return make_service(std::make_shared<Backend>(std::move(client))); };
}

} // namespace tarnwick_lsp
