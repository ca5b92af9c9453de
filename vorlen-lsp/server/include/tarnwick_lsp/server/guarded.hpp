#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <utility>

// A value behind a blocking reader-writer lock, with the rules every handler keeps: a write guard is never
// held together with another guard, and a guard is never held across a wait. A write guard left by an
// exception poisons its lock: the value may be half changed, so the next access stops the process.
namespace tarnwick_lsp
{

// Stops the process with the message; for a poisoned lock or a broken guard rule.
[[noreturn]] void stop_on_lock_fault(const char* message);

namespace guard_rules
{

// The guards held by the calling thread. Every handler body runs on one thread, so taking a guard that the
// rules forbid would deadlock there: these stop the process with a message instead.
void note_read_taken();
void note_write_taken();
void note_released(bool write);

// Stops the process when the calling thread holds a guard; called before a handler waits.
void check_none_held_before_wait();

} // namespace guard_rules

template <class T> class Guarded
{
public:
    class Read
    {
    public:
        const T& operator*() const
        {
            return *value_;
        }

        const T* operator->() const
        {
            return value_;
        }

        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;

        ~Read()
        {
            guard_rules::note_released(false);
        }

    private:
        friend class Guarded;

        explicit Read(const Guarded& owner)
            : lock_((guard_rules::note_read_taken(), owner.mutex_))
            , value_(&owner.value_)
        {
            if (owner.poisoned_.load())
            {
                stop_on_lock_fault(owner.poison_message_);
            }
        }

        std::shared_lock<std::shared_mutex> lock_;
        const T* value_;
    };

    class Write
    {
    public:
        T& operator*() const
        {
            return owner_->value_;
        }

        T* operator->() const
        {
            return &owner_->value_;
        }

        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;

        ~Write()
        {
            if (std::uncaught_exceptions() > exceptions_)
            {
                owner_->poisoned_.store(true);
            }
            guard_rules::note_released(true);
        }

    private:
        friend class Guarded;

        explicit Write(Guarded& owner)
            : owner_(&owner)
            , lock_((guard_rules::note_write_taken(), owner.mutex_))
            , exceptions_(std::uncaught_exceptions())
        {
            if (owner.poisoned_.load())
            {
                stop_on_lock_fault(owner.poison_message_);
            }
        }

        Guarded* owner_;
        std::unique_lock<std::shared_mutex> lock_;
        int exceptions_;
    };

    explicit Guarded(const char* poison_message, T value = T{})
        : poison_message_(poison_message)
        , value_(std::move(value))
    {
    }

    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Checks the guard rules before locking, so a broken rule stops the process instead of deadlocking.
    [[nodiscard]] Read read() const
    {
        return Read(*this);
    }

    [[nodiscard]] Write write()
    {
        return Write(*this);
    }

private:
    mutable std::shared_mutex mutex_;
    std::atomic<bool> poisoned_{false};
    const char* poison_message_;
    T value_;
};

} // namespace tarnwick_lsp
