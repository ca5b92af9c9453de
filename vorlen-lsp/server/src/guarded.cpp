/*
 * Keeps a count of held guards per thread and aborts the process when a rule is broken. Read
 * guards may overlap, a write guard excludes every other guard on its thread, and no guard may be
 * held across a wait. Each guard taken must be matched by one release.
 */
#include "tarnwick_lsp/server/guarded.hpp"

#include <cstdio>
#include <cstdlib>

namespace tarnwick_lsp
{

void stop_on_lock_fault(const char* message)
{
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

namespace guard_rules
{

namespace
{

thread_local std::size_t held_guards = 0;
thread_local bool write_held = false;

} // namespace

void note_read_taken()
{
    if (write_held)
    {
        stop_on_lock_fault("guard taken while a write guard is held");
    }
    ++held_guards;
}

void note_write_taken()
{
    if (held_guards != 0)
    {
        stop_on_lock_fault("write guard taken while another guard is held");
    }
    ++held_guards;
    write_held = true;
}

void note_released(bool write)
{
    --held_guards;
    if (write)
    {
        write_held = false;
    }
}

void check_none_held_before_wait()
{
    if (held_guards != 0)
    {
        stop_on_lock_fault("guard held across a wait");
    }
}

} // namespace guard_rules

} // namespace tarnwick_lsp
