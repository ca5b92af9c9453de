#include "vorlen/pool.hpp"

#include <sched.h>

namespace vorlen::pool
{

std::size_t default_workers()
{
    // The processors the process may run on (fewer under taskset or a container's limit), else all of them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    {
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    }
    return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

Schedule::Schedule(std::span<const std::uintmax_t> weights, std::uintmax_t budget)
    : weights_(weights)
    , budget_(budget)
{
    for (std::size_t i = 0; i < weights.size(); ++i)
    {
        waiting_.emplace(weights[i], i);
    }
}

std::optional<std::size_t> Schedule::take()
{
    std::uintmax_t room = UINTMAX_MAX;
    if (running_ > 0)
    {
        room = budget_ > running_weight_ ? budget_ - running_weight_ : 0;
    }
    auto fit = waiting_.upper_bound(room);
    if (fit == waiting_.begin())
    {
        return std::nullopt;
    }
    // The heaviest that fits, and of equal ones the first.
    fit = waiting_.lower_bound(std::prev(fit)->first);
    const std::size_t index = fit->second;
    waiting_.erase(fit);
    running_weight_ += weights_[index];
    ++running_;
    return index;
}

void Schedule::end(std::size_t index)
{
    running_weight_ -= weights_[index];
    --running_;
}

bool Schedule::is_empty() const
{
    return waiting_.empty();
}

} // namespace vorlen::pool
