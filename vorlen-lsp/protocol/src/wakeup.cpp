#include "tarnwick_lsp/protocol/wakeup.hpp"

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <utility>

namespace tarnwick_lsp::protocol
{

Wakeup::Wakeup(asio::any_io_executor executor)
    : executor_(std::move(executor))
{
}

// Each waiter gets a timer that never expires; cancelling it is the wake-up.
asio::awaitable<void> Wakeup::wait()
{
    auto timer = std::make_shared<asio::steady_timer>(executor_, asio::steady_timer::time_point::max());
    waiters_.push_back(timer);
    asio::error_code cancelled;
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
}

void Wakeup::notify_all()
{
    for (const auto& timer : std::exchange(waiters_, {}))
    {
        timer->cancel();
    }
}

} // namespace tarnwick_lsp::protocol
