/*
 * Destroys queued values on a worker thread, one at a time in order of arrival, so the pushing
 * thread does not spend the time.
 */
#include "tarnwick_lsp/server/disposal.hpp"

#include <malloc.h>

namespace tarnwick_lsp
{

Disposal::Disposal()
    : worker_([this] { run(); })
{
}

Disposal::~Disposal()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    waiting_.notify_one();
    worker_.join();
}

void Disposal::push(Item item)
{
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    waiting_.notify_one();
}

void Disposal::wait_until_freed()
{
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return items_.empty() && !freeing_; });
}

void Disposal::run()
{
    std::unique_lock lock(mutex_);
    while (true)
    {
        // Stopping ends the loop only once the queue is empty, so the destructor's join waits for
        // everything already pushed.
        waiting_.wait(lock, [&] { return stopping_ || !items_.empty(); });
        if (items_.empty())
        {
            return;
        }
        Item item = std::move(items_.front());
        items_.pop_front();
        // Set before unlocking; otherwise wait_until_freed could see an empty queue while this
        // item is still being destroyed.
        freeing_ = true;
        lock.unlock();
        item.value.reset();
        if (item.text_bytes >= large_document_bytes)
        {
            ::malloc_trim(0);
        }
        lock.lock();
        freeing_ = false;
        freed_.notify_all();
    }
}

} // namespace tarnwick_lsp
