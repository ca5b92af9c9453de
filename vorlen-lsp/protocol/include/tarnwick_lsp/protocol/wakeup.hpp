#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <memory>
#include <vector>

namespace tarnwick_lsp::protocol
{

// A condition variable for coroutines of one thread: waiters re-check their condition after each wake-up.
// Waiters resume in the order they began to wait.
class Wakeup
{
public:
    explicit Wakeup(asio::any_io_executor executor);

    // Suspends until the next notify_all.
    asio::awaitable<void> wait();

    void notify_all();

private:
    asio::any_io_executor executor_;
    std::vector<std::shared_ptr<asio::steady_timer>> waiters_;
};

} // namespace tarnwick_lsp::protocol
