/*
 * Keeps the server's routes and its announced capabilities in step, in both directions. One table
 * maps each method to the JSON pointer of its capability; the tests compare its keys with the
 * routes of a freshly made service and look its pointers up in the capability object. A new route
 * or a new top-level capability therefore needs an entry in the table, or a test fails.
 */
#include "tarnwick_lsp/protocol/client.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/capabilities.hpp"
#include "tarnwick_lsp/server/service.hpp"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace tarnwick_lsp
{
namespace
{

using nlohmann::json;

// Every method the server routes, with the capability that announces it; empty for the methods a client may
// send without one: the lifecycle, and the watched files the server registers for at run time.
const std::map<std::string, std::string> announced_by = {
    {"initialize", ""},
    {"initialized", ""},
    {"shutdown", ""},
    {"workspace/didChangeWatchedFiles", ""},
    {"textDocument/didOpen", "/textDocumentSync"},
    {"textDocument/didChange", "/textDocumentSync"},
    {"textDocument/didClose", "/textDocumentSync"},
    {"workspace/didChangeWorkspaceFolders", "/workspace/workspaceFolders/changeNotifications"},
    {"textDocument/definition", "/definitionProvider"},
    {"textDocument/references", "/referencesProvider"},
    {"textDocument/hover", "/hoverProvider"},
    {"textDocument/completion", "/completionProvider"},
    {"textDocument/signatureHelp", "/signatureHelpProvider"},
    {"textDocument/prepareRename", "/renameProvider/prepareProvider"},
    {"textDocument/rename", "/renameProvider"},
    {"textDocument/formatting", "/documentFormattingProvider"},
    {"textDocument/documentSymbol", "/documentSymbolProvider"},
    {"workspace/symbol", "/workspaceSymbolProvider"},
    {"textDocument/semanticTokens/full", "/semanticTokensProvider/full"},
};

// The client wraps a null pointer, which is enough here because only route names are read and no
// handler runs. The three routing tables are merged into one set, so a method found in two of them
// would appear once.
std::set<std::string> routed_methods()
{
    const protocol::Service service = make_service(std::make_shared<Backend>(protocol::Client(nullptr)));
    std::set<std::string> methods;
    for (const auto& route : service.requests)
    {
        methods.insert(route.first);
    }
    for (const auto& route : service.text_requests)
    {
        methods.insert(route.first);
    }
    for (const auto& route : service.notifications)
    {
        methods.insert(route.first);
    }
    return methods;
}

TEST(ServerRoutes, EveryRoutedMethodIsListed)
{
    std::set<std::string> listed;
    for (const auto& [method, capability] : announced_by)
    {
        listed.insert(method);
    }
    EXPECT_EQ(routed_methods(), listed);
}

TEST(ServerRoutes, EveryAnnouncedMethodHasItsCapability)
{
    const json capabilities = server_capabilities(true);
    for (const auto& [method, capability] : announced_by)
    {
        if (capability.empty())
        {
            continue;
        }
        // The presence check must stop the test, because `at` throws on a pointer that does not
        // resolve. A capability that is present but false announces nothing, hence the second
        // check.
        const json::json_pointer pointer(capability);
        ASSERT_TRUE(capabilities.contains(pointer)) << method << " is not announced at " << capability;
        EXPECT_NE(capabilities.at(pointer), false) << method;
    }
}

// The reverse: no capability promises a method the server does not route.
TEST(ServerRoutes, EveryCapabilityHasItsMethod)
{
    std::set<std::string> announcing;
    for (const auto& [method, capability] : announced_by)
    {
        // In `/renameProvider/prepareProvider` the second slash is at 15, so 14 characters from 1
        // give `renameProvider`. Without a second slash `find` returns npos, and the oversized
        // count makes `substr` run to the end.
        if (!capability.empty())
        {
            // The top member of the capability.
            announcing.insert(capability.substr(1, capability.find('/', 1) - 1));
        }
    }
    const json capabilities = server_capabilities(true);
    for (const auto& member : capabilities.items())
    {
        // The position encoding is a setting that belongs to no single method, so the table has no
        // entry for it.
        if (member.key() != "positionEncoding")
        {
            EXPECT_TRUE(announcing.contains(member.key())) << member.key() << " announces no routed method";
        }
    }
}

TEST(ServerRoutes, FormattingIsAnnouncedOnlyWhenProvided)
{
    EXPECT_FALSE(server_capabilities(false).contains(json::json_pointer(announced_by.at("textDocument/formatting"))));
}

} // namespace
} // namespace tarnwick_lsp
