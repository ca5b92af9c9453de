/*
 * Runs a child program on two pipes: the caller's thread writes framed JSON to its input, while a
 * reader thread parses its output into a list of messages. The mutex guards that list and the end
 * flag, and the condition variable wakes waiters when either changes. The list grows and is not
 * trimmed, so an index stays valid and a caller can note the count before sending and wait from
 * there. Shutdown starts with the child's input, because the reader stops when the child's output
 * ends.
 */
#include "server_process.hpp"

#include "tarnwick_lsp/protocol/framing.hpp"
#include "tarnwick_testing/child.hpp"

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <unistd.h>

extern char** environ;

namespace bench::workspace
{

using nlohmann::json;

ServerProcess::ServerProcess(const std::string& program)
{
    int to_server[2] = {-1, -1};
    int from_server[2] = {-1, -1};
    if (::pipe(to_server) != 0 || ::pipe(from_server) != 0)
    {
        throw std::runtime_error("cannot make pipes");
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, to_server[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, from_server[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The duplicates on standard input and output stay open. If the child kept the write end of
    // its own input, it would not see end of file when the parent closes its copy.
    for (int descriptor : {to_server[0], to_server[1], from_server[0], from_server[1]})
    {
        ::posix_spawn_file_actions_addclose(&actions, descriptor);
    }
    char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(to_server[0]);
    ::close(from_server[1]);
    // The parent has dropped the child's ends; holding the output's write end would keep the
    // reader from seeing the end.
    input_ = to_server[1];
    output_ = from_server[0];
    // The destructor does not run when a constructor throws, so both descriptors are closed here.
    if (spawned != 0)
    {
        ::close(input_);
        ::close(output_);
        throw std::runtime_error("cannot run " + program);
    }
    // Comes last, because the thread uses output_ at once.
    reader_ = std::thread([this] { read_output(); });
}

ServerProcess::~ServerProcess()
{
    // The join relies on the program ending its output once its input ends. The output is closed
    // after the join, since the reader still uses it until then.
    close_input();
    reader_.join();
    ::close(output_);
    tarnwick_testing::wait_for(pid_);
}

void ServerProcess::send(const json& value)
{
    if (!tarnwick_testing::write_all(input_, tarnwick_lsp::protocol::framing::frame(value.dump())))
    {
        throw std::runtime_error("the server stopped reading");
    }
}

void ServerProcess::close_input()
{
    // The destructor may follow an explicit call; -1 stops a second close from hitting a reused
    // descriptor number.
    if (input_ >= 0)
    {
        ::close(input_);
        input_ = -1;
    }
}

std::size_t ServerProcess::wait_for(const std::function<bool(const Seen&)>& matches, std::size_t from)
{
    std::unique_lock lock(mutex_);
    // The wait is the loop's step, so messages already present are tested first, and `next`
    // survives wakeups so none is tested twice. `matches` runs under the mutex and must not call
    // this object's locking methods.
    for (std::size_t next = from;; changed_.wait(lock))
    {
        for (; next < seen_.size(); ++next)
        {
            if (matches(seen_[next]))
            {
                return next;
            }
        }
        // Checked after the scan, so the last messages can still match.
        if (ended_)
        {
            throw std::runtime_error("the server ended before the awaited message");
        }
    }
}

ServerProcess::Seen ServerProcess::seen(std::size_t index)
{
    std::lock_guard lock(mutex_);
    // A copy, because the reader may move the list's storage once the lock is gone.
    return seen_.at(index);
}

std::size_t ServerProcess::seen_count()
{
    std::lock_guard lock(mutex_);
    return seen_.size();
}

std::vector<ServerProcess::Seen> ServerProcess::all_seen()
{
    std::lock_guard lock(mutex_);
    return seen_;
}

ServerProcess::Memory ServerProcess::memory() const
{
    Memory memory;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    double kilobytes = 0;
    while (status >> key)
    {
        // The file gives kB, so 20480 becomes 20. If the process is gone, both figures stay 0.
        if (key == "VmRSS:" && status >> kilobytes)
        {
            memory.resident = kilobytes / 1024.0;
        }
        else if (key == "VmHWM:" && status >> kilobytes)
        {
            memory.peak = kilobytes / 1024.0;
        }
    }
    return memory;
}

void ServerProcess::read_output()
{
    tarnwick_lsp::protocol::framing::FrameReader frames;
    std::vector<char> buffer(1 << 16);
    while (true)
    {
        const auto count = tarnwick_testing::read_some(output_, buffer);
        if (count <= 0)
        {
            break;
        }
        // Taken before parsing, so parsing does not count as the server's time; messages completed
        // by one read share it.
        const auto now = Clock::now();
        frames.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        std::vector<Seen> arrived;
        while (auto frame = frames.next())
        {
            if (!*frame)
            {
                continue;
            }
            auto value = json::parse(**frame, nullptr, false);
            const json params = value.contains("params") ? value["params"] : json();
            // value() throws on anything but an object, so other params yield empty fields.
            const bool has_params = params.is_object();
            arrived.push_back({
                value.value("method", ""),
                value.value("id", json()),
                has_params ? params.value("uri", "") : "",
                has_params ? params.value("version", json()) : json(),
                has_params ? params.value("message", "") : "",
                std::string(**frame),
                now,
            });
        }
        std::lock_guard lock(mutex_);
        seen_.insert(seen_.end(), arrived.begin(), arrived.end());
        changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a waiter cannot miss it between its check and its wait.
    ended_ = true;
    changed_.notify_all();
}

} // namespace bench::workspace
