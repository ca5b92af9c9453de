#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace tarnwick_lsp
{

// Frees what the handlers no longer need on a thread of its own, so that freeing a large document does not hold up
// the next message; once a large closed document's memory is freed it goes back to the system. Everything still
// waiting is freed before the destructor returns.
class Disposal
{
public:
    // Freed memory goes back to the system after a closed document of this many bytes of text or more.
    static constexpr std::size_t large_document_bytes = 1024 * 1024;

    Disposal();

    Disposal(const Disposal&) = delete;
    Disposal& operator=(const Disposal&) = delete;

    ~Disposal();

    // Takes the value to free; `text_bytes` is the size of the text of the closed document it holds, if any.
    template <typename Value> void dispose(Value value, std::size_t text_bytes)
    {
        push({std::make_shared<Value>(std::move(value)), text_bytes});
    }

    // Returns once everything given so far is freed, and returned to the system if it held a large document.
    void wait_until_freed();

private:
    struct Item
    {
        std::shared_ptr<void> value;
        std::size_t text_bytes = 0;
    };

    void push(Item item);

    void run();

    std::mutex mutex_;
    std::condition_variable waiting_;
    std::condition_variable freed_;
    std::deque<Item> items_;
    // Whether the worker is freeing an item it took off `items_`.
    bool freeing_ = false;
    bool stopping_ = false;
    // Last, so that it starts after the members it reads.
    std::thread worker_;
};

} // namespace tarnwick_lsp
