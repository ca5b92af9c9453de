#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace bench::workspace
{

using Clock = std::chrono::steady_clock;

// The `tarnwick_lsp` program run on pipes as an editor runs it, with a thread reading its output and noting when
// each message arrives.
class ServerProcess
{
public:
    // What the benchmark looks at in one message of the server.
    struct Seen
    {
        std::string method;
        nlohmann::json id;
        std::string uri;
        nlohmann::json version;
        std::string message;
        // The whole message as the server wrote it.
        std::string text;
        Clock::time_point at;
    };

    // The process's resident memory in megabytes: now, and the most it has held.
    struct Memory
    {
        double resident = 0;
        double peak = 0;
    };

    explicit ServerProcess(const std::string& program);

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Closes the input and waits for the program and the reader.
    ~ServerProcess();

    void send(const nlohmann::json& value);

    void close_input();

    // Waits for the first message from index `from` on that matches; its index.
    std::size_t wait_for(const std::function<bool(const Seen&)>& matches, std::size_t from = 0);

    Seen seen(std::size_t index);

    std::size_t seen_count();

    // Every message the server wrote so far.
    std::vector<Seen> all_seen();

    Memory memory() const;

private:
    void read_output();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
    bool ended_ = false;
};

} // namespace bench::workspace
