#include "tarnwick_lsp/protocol/server.hpp"

#include "tarnwick_lsp/protocol/connection.hpp"
#include "tarnwick_lsp/protocol/framing.hpp"
#include "tarnwick_lsp/protocol/wakeup.hpp"

#include <array>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <exception>
#include <expected>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>
#include <unistd.h>
#include <utility>

namespace tarnwick_lsp::protocol
{

namespace
{

enum class Phase
{
    Uninitialized,
    Initializing,
    Running,
    ShutDown,
};

using Incoming = std::variant<Request, Notification>;

// The text of the exception being handled. A handler that throws answers an internal error instead of
// ending the server.
std::string describe_current_exception()
{
    try
    {
        throw;
    }
    catch (const std::exception& failure)
    {
        return failure.what();
    }
    catch (...)
    {
        return "unknown exception";
    }
}

// The state of one served connection, owned by `serve`. Every handler in progress holds it too, so it outlives them
// all; work left for later holds only a weak reference and is dropped once serving has ended.
class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(const asio::any_io_executor& executor, Transport& transport, ServeOptions options);

    asio::awaitable<void> run(ServiceFactory& make_service);

private:
    asio::awaitable<void> read_input();
    // Takes the frames read so far; an initialize to handle before anything else is read is kept in
    // `initializing_`.
    void take_frames();
    void take_frame(std::expected<std::string, framing::FrameError> frame);
    void accept(std::string body);
    void take_arrived_input();
    bool is_superseded(const Notification& notification) const;
    bool is_replaced_from(std::deque<Incoming>::const_iterator later, const std::string& key) const;
    void start_waiting_requests();
    bool has_replacement(const std::string& key);
    void start_queued_later();
    asio::awaitable<void> initialize(Request request);
    void enqueue(Incoming message);
    void cancel(const nlohmann::json& params);
    void start_queued();
    void start(Request request);
    void start(Notification notification);
    void spawn(asio::awaitable<void> handler);
    template <typename Handler> asio::awaitable<void> run_request(Request request, const Handler& handler);
    asio::awaitable<void> run_notification(Notification notification, const NotificationHandler& handler);
    template <typename Result> void answer(Id id, Result outcome);
    void respond(Id id, Outcome outcome);
    void respond_with_text(const Id& id, TextOutcome outcome);
    void report_failure(std::string_view what) const;
    void report(std::string_view line) const;

    asio::any_io_executor executor_;
    Transport& transport_;
    ServeOptions options_;
    std::shared_ptr<Connection> connection_;
    Service service_;
    Wakeup idle_changed_;
    Phase phase_ = Phase::Uninitialized;
    framing::FrameReader reader_;
    std::array<char, 64 * 1024> buffer_{};
    std::optional<Request> initializing_;
    // Set at `exit` or at the end of the input: nothing more is read.
    bool input_ended_ = false;
    std::deque<Incoming> queue_;
    std::size_t in_progress_ = 0;
    bool starting_ = false;
};

Session::Session(const asio::any_io_executor& executor, Transport& transport, ServeOptions options)
    : executor_(executor)
    , transport_(transport)
    , options_(std::move(options))
    , connection_(std::make_shared<Connection>(executor, transport))
    , idle_changed_(executor)
{
    if (options_.max_in_progress == 0)
    {
        options_.max_in_progress = 1;
    }
}

asio::awaitable<void> Session::run(ServiceFactory& make_service)
{
    // A client handle kept past the session reaches nothing of it.
    std::weak_ptr<Session> session = weak_from_this();
    InputView input{
        .start_waiting_requests =
            [session]
        {
            if (auto alive = session.lock())
            {
                alive->start_waiting_requests();
            }
        },
        .has_replacement =
            [session](const std::string& key)
        {
            auto alive = session.lock();
            return alive && alive->has_replacement(key);
        },
    };
    service_ = make_service(Client(connection_, std::move(input)));
    co_await read_input();
    connection_->close_input();
    while (!queue_.empty() || in_progress_ > 0)
    {
        co_await idle_changed_.wait();
    }
    connection_->close();
}

asio::awaitable<void> Session::read_input()
{
    while (!input_ended_)
    {
        take_frames();
        if (initializing_)
        {
            auto request = std::move(*initializing_);
            initializing_.reset();
            co_await initialize(std::move(request));
            continue;
        }
        if (input_ended_)
        {
            break;
        }
        auto count = co_await transport_.read_some(buffer_);
        if (count == 0)
        {
            input_ended_ = true;
            if (auto leftover = reader_.finish())
            {
                report(framing::describe(*leftover));
                respond(Id{}, std::unexpected(make_error(ErrorCode::ParseError)));
            }
            break;
        }
        reader_.feed(std::string_view(buffer_.data(), count));
    }
}

void Session::take_frames()
{
    while (!input_ended_ && !initializing_)
    {
        auto frame = reader_.next();
        if (!frame)
        {
            return;
        }
        take_frame(std::move(*frame));
    }
}

void Session::take_frame(std::expected<std::string, framing::FrameError> frame)
{
    if (!frame)
    {
        report(framing::describe(frame.error()));
        respond(Id{}, std::unexpected(make_error(ErrorCode::ParseError)));
        return;
    }
    accept(std::move(*frame));
}

void Session::accept(std::string body)
{
    auto message = decode(body);
    // A handler may run inline from here: a large body is not kept beside its decoded message.
    std::string().swap(body);
    if (!message)
    {
        report("unusable message: " + message.error().message);
        respond(Id{}, std::unexpected(std::move(message.error())));
        return;
    }
    if (auto* response = std::get_if<Response>(&*message))
    {
        if (!connection_->resolve(*response))
        {
            report("reply to no pending request");
        }
        return;
    }
    if (auto* request = std::get_if<Request>(&*message))
    {
        if (request->method == "initialize" && phase_ == Phase::Uninitialized)
        {
            initializing_ = std::move(*request);
            return;
        }
        enqueue(std::move(*request));
        return;
    }
    auto& notification = std::get<Notification>(*message);
    if (notification.method == "exit")
    {
        input_ended_ = true;
        transport_.stop_reading();
        return;
    }
    if (notification.method == "$/cancelRequest")
    {
        cancel(notification.params);
        return;
    }
    enqueue(std::move(notification));
}

// Queues the input that has arrived while handlers ran, without waiting for more, so the dispatcher sees what
// waits behind the message it is about to start.
void Session::take_arrived_input()
{
    if (phase_ != Phase::Running)
    {
        return;
    }
    while (true)
    {
        take_frames();
        if (input_ended_ || initializing_)
        {
            return;
        }
        auto count = transport_.read_arrived(buffer_);
        if (count == 0)
        {
            return;
        }
        reader_.feed(std::string_view(buffer_.data(), count));
    }
}

// A notification is superseded when a later one replaces it whole (a full-text change of the same document) and
// no request lies between them, so no request can see what it alone would have made.
bool Session::is_superseded(const Notification& notification) const
{
    if (!service_.replacement_key)
    {
        return false;
    }
    auto key = service_.replacement_key(notification.method, notification.params);
    if (!key)
    {
        return false;
    }
    return is_replaced_from(std::next(queue_.begin()), *key);
}

// Whether a queued notification from `later` on replaces the message with the key, with no request before it.
bool Session::is_replaced_from(std::deque<Incoming>::const_iterator later, const std::string& key) const
{
    for (; later != queue_.end(); ++later)
    {
        const auto* next = std::get_if<Notification>(&*later);
        if (next == nullptr)
        {
            return false;
        }
        if (service_.replacement_key(next->method, next->params) == key)
        {
            return true;
        }
    }
    return false;
}

// Called from inside a handler: starts the requests at the front of the queue, after taking in what has arrived,
// and nothing else, so no notification can change what the handler goes on to compute.
void Session::start_waiting_requests()
{
    const bool was_starting = std::exchange(starting_, true);
    take_arrived_input();
    while (!queue_.empty() && in_progress_ < options_.max_in_progress && std::holds_alternative<Request>(queue_.front())
    )
    {
        auto request = std::get<Request>(std::move(queue_.front()));
        queue_.pop_front();
        start(std::move(request));
    }
    starting_ = was_starting;
    if (!was_starting && !queue_.empty())
    {
        start_queued_later();
    }
}

// Called from inside a handler: takes in what has arrived, starting nothing, and looks for a message that replaces the
// handler's own before any request.
bool Session::has_replacement(const std::string& key)
{
    if (!service_.replacement_key)
    {
        return false;
    }
    const bool was_starting = std::exchange(starting_, true);
    take_arrived_input();
    starting_ = was_starting;
    if (!was_starting && !queue_.empty())
    {
        start_queued_later();
    }
    return is_replaced_from(queue_.cbegin(), key);
}

// What waits starts once the handler that called has come to a wait. Serving cannot end while anything waits, so
// when the session is gone by then there is nothing left to start.
void Session::start_queued_later()
{
    asio::post(
        executor_,
        [session = weak_from_this()]
        {
            if (auto alive = session.lock())
            {
                alive->start_queued();
            }
        }
    );
}

// Nothing else is read while initialize is being handled.
asio::awaitable<void> Session::initialize(Request request)
{
    phase_ = Phase::Initializing;
    auto handler = service_.requests.find(request.method);
    Outcome outcome = std::unexpected(make_error(ErrorCode::MethodNotFound));
    if (handler != service_.requests.end())
    {
        ++in_progress_;
        try
        {
            outcome = co_await handler->second(std::move(request.params));
        }
        catch (...)
        {
            report_failure("initialize failed: ");
            outcome = std::unexpected(make_error(ErrorCode::InternalError));
        }
        --in_progress_;
    }
    phase_ = outcome ? Phase::Running : Phase::Uninitialized;
    answer(std::move(request.id), std::move(outcome));
    idle_changed_.notify_all();
}

void Session::enqueue(Incoming message)
{
    queue_.push_back(std::move(message));
    start_queued();
}

// A request still waiting to start is answered as cancelled; one in progress runs to its end.
void Session::cancel(const nlohmann::json& params)
{
    if (phase_ != Phase::Running || !params.is_object() || !params.contains("id"))
    {
        return;
    }
    auto id = id_from_json(params["id"]);
    if (!id)
    {
        return;
    }
    for (auto queued = queue_.begin(); queued != queue_.end(); ++queued)
    {
        auto* request = std::get_if<Request>(&*queued);
        if (request != nullptr && request->id == *id)
        {
            respond(std::move(request->id), std::unexpected(make_error(ErrorCode::RequestCancelled)));
            queue_.erase(queued);
            idle_changed_.notify_all();
            return;
        }
    }
}

void Session::start_queued()
{
    // A handler body starts inline and may finish inline, which calls back here: the outer loop goes on.
    if (starting_)
    {
        return;
    }
    starting_ = true;
    while (!queue_.empty() && in_progress_ < options_.max_in_progress)
    {
        if (std::holds_alternative<Notification>(queue_.front()))
        {
            take_arrived_input();
            if (is_superseded(std::get<Notification>(queue_.front())))
            {
                queue_.pop_front();
                continue;
            }
        }
        auto message = std::move(queue_.front());
        queue_.pop_front();
        std::visit([this](auto& incoming) { start(std::move(incoming)); }, message);
    }
    starting_ = false;
    idle_changed_.notify_all();
}

void Session::start(Request request)
{
    switch (phase_)
    {
    case Phase::Uninitialized:
    case Phase::Initializing:
        respond(std::move(request.id), std::unexpected(make_error(ErrorCode::ServerNotInitialized)));
        return;
    case Phase::ShutDown:
        respond(std::move(request.id), std::unexpected(make_error(ErrorCode::InvalidRequest)));
        return;
    case Phase::Running:
        break;
    }
    if (request.method == "initialize")
    {
        respond(std::move(request.id), std::unexpected(make_error(ErrorCode::InvalidRequest)));
        return;
    }
    if (request.method == "shutdown")
    {
        phase_ = Phase::ShutDown;
    }
    if (auto handler = service_.requests.find(request.method); handler != service_.requests.end())
    {
        spawn(run_request(std::move(request), handler->second));
        return;
    }
    if (auto handler = service_.text_requests.find(request.method); handler != service_.text_requests.end())
    {
        spawn(run_request(std::move(request), handler->second));
        return;
    }
    Outcome outcome = std::unexpected(make_error(ErrorCode::MethodNotFound));
    if (request.method == "shutdown")
    {
        outcome = nullptr;
    }
    respond(std::move(request.id), std::move(outcome));
}

void Session::start(Notification notification)
{
    if (phase_ != Phase::Running)
    {
        return;
    }
    auto handler = service_.notifications.find(notification.method);
    if (handler == service_.notifications.end())
    {
        return;
    }
    spawn(run_notification(std::move(notification), handler->second));
}

void Session::spawn(asio::awaitable<void> handler)
{
    ++in_progress_;
    // The completion holds the session until the handler has ended.
    asio::co_spawn(
        executor_,
        std::move(handler),
        [session = shared_from_this()](const std::exception_ptr&)
        {
            --session->in_progress_;
            session->start_queued();
        }
    );
}

template <typename Handler> asio::awaitable<void> Session::run_request(Request request, const Handler& handler)
{
    typename std::invoke_result_t<Handler, nlohmann::json>::value_type outcome =
        std::unexpected(make_error(ErrorCode::InternalError));
    try
    {
        outcome = co_await handler(std::move(request.params));
    }
    catch (...)
    {
        report_failure(request.method + " failed: ");
    }
    answer(std::move(request.id), std::move(outcome));
}

// An outcome that cannot be sent (no memory to encode a large answer) is answered as an internal error.
template <typename Result> void Session::answer(Id id, Result outcome)
{
    try
    {
        if constexpr (std::is_same_v<Result, TextOutcome>)
        {
            respond_with_text(id, std::move(outcome));
        }
        else
        {
            respond(id, std::move(outcome));
        }
        return;
    }
    catch (...)
    {
        report_failure("cannot send an answer: ");
    }
    respond(std::move(id), std::unexpected(make_error(ErrorCode::InternalError)));
}

// Reports the exception being handled; a report that fails in turn is dropped.
void Session::report_failure(std::string_view what) const
{
    try
    {
        report(std::string(what) + describe_current_exception());
    }
    catch (...)
    {
    }
}

asio::awaitable<void> Session::run_notification(Notification notification, const NotificationHandler& handler)
{
    try
    {
        co_await handler(std::move(notification.params));
    }
    catch (...)
    {
        report_failure(notification.method + " failed: ");
    }
}

void Session::respond(Id id, Outcome outcome)
{
    connection_->post(Response{.id = std::move(id), .outcome = std::move(outcome)});
}

// A result given as JSON text goes into the response as it is.
void Session::respond_with_text(const Id& id, TextOutcome outcome)
{
    if (!outcome)
    {
        respond(id, std::unexpected(std::move(outcome.error())));
        return;
    }
    connection_->post_frame(framing::frame(encode_result(id, std::move(*outcome))));
}

void Session::report(std::string_view line) const
{
    if (options_.report)
    {
        options_.report(line);
        return;
    }
    std::cerr << "tarnwick_lsp: " << line << '\n';
}

} // namespace

asio::awaitable<void> serve(Transport& transport, ServiceFactory make_service, ServeOptions options)
{
    auto session = std::make_shared<Session>(co_await asio::this_coro::executor, transport, std::move(options));
    co_await session->run(make_service);
}

std::expected<void, std::string> serve_stdio(ServiceFactory make_service)
{
    // A client that goes away must not kill the server in the middle of a write.
    std::signal(SIGPIPE, SIG_IGN);
    int input = ::dup(STDIN_FILENO);
    int output = ::dup(STDOUT_FILENO);
    if (input < 0 || output < 0)
    {
        std::string message = std::string("cannot open standard input and output: ") + std::strerror(errno);
        if (input >= 0)
        {
            ::close(input);
        }
        if (output >= 0)
        {
            ::close(output);
        }
        return std::unexpected(std::move(message));
    }
    // Asio reports a descriptor it cannot register by throwing.
    try
    {
        asio::io_context context(1);
        DescriptorTransport transport(context.get_executor(), input, output);
        asio::co_spawn(context, serve(transport, std::move(make_service)), asio::detached);
        context.run();
    }
    catch (const std::system_error& failure)
    {
        return std::unexpected(std::string("cannot serve standard input and output: ") + failure.what());
    }
    return {};
}

} // namespace tarnwick_lsp::protocol
