#include "hl-desktop/manager/module_runner.h"

#include <array>
#include <atomic>
#include <mutex>

#include "hl-base/function_ref.h"
#include "hl-base/text.h"
#include "hl-desktop/manager/front_end.h"
#include "hl-desktop/manager/notification_lines.h"
#include "hl-platform/child_process.h"

namespace hl::desktop {
namespace {

using Arguments = std::vector<std::string>;
using OutputSink = FunctionRef<void(std::string_view)>;
using platform::ChildProcess;

constexpr std::size_t kOutputChunk = 8192;
constexpr std::size_t kOutputTail = 65'536;

Arguments port_arguments(std::uint16_t port) {
    if (port == program::kDefaultPort) return {};
    return {"--port", std::to_string(port)};
}

Arguments output_only_arguments(const ModuleProgram& program, std::uint16_t port) {
    Arguments arguments = port_arguments(port);
    arguments.insert(arguments.begin(), "--output-only");
    if (program.args) arguments.insert(arguments.end(), program.args->begin(), program.args->end());
    return arguments;
}

// How an older notification service answers the option.
bool rejects_output_only(const message::Stopped& end) {
    return end.exit_code == 2 && contains(end.stderr_tail, "No such option: --output-only");
}

void append_to_tail(std::string& tail, std::string_view bytes) {
    tail += bytes;
    if (tail.size() > kOutputTail) tail.erase(0, tail.size() - kOutputTail);
}

// To the very end, so that the module never blocks on a full pipe.
void drain(ChildProcess& process, platform::Stream stream, OutputSink sink) {
    std::array<char, kOutputChunk> buffer;
    for (;;) {
        const auto count = process.read(stream, buffer);
        if (!count) kManagerLog.warn("Failed to read module output: {}", count.error());
        if (count.value_or(0) == 0) return;
        sink({buffer.data(), *count});
    }
}

void log_job_failure(const std::string& name, const platform::JobFailure& failure) {
    if (failure.step == platform::JobFailure::Step::Create) {
        kManagerLog.error("Failed to create job object for {}: {}", name, failure.error);
    } else {
        kManagerLog.error("Failed to assign child process to job object: {}", failure.error);
    }
}

}  // namespace

class ModuleRunner::Run {
public:
    Run(RunId id, ModuleProgram program, std::uint16_t port, std::shared_ptr<Inbox> inbox)
        : id_(std::move(id)), program_(std::move(program)), port_(port), inbox_(std::move(inbox)) {}

    void run() {
        auto end = id_.name == kNotifyModule ? run_notify_module() : run_module();
        over_ = true;
        inbox_->send(end ? ModuleMessage(std::move(*end)) : message::StartFailed{id_});
    }

    void stop() {
        const std::lock_guard lock(mutex_);
        stop_requested_ = true;
        if (process_) kill();
    }

    [[nodiscard]] bool is_over() const { return over_; }

private:
    // None when there never was a process.
    using End = std::optional<message::Stopped>;

    End run_module() {
        std::string tail;
        End end = run_process(program_.args.value_or(port_arguments(port_)),
                              [&](std::string_view bytes) { append_to_tail(tail, bytes); });
        if (end) end->stdout_tail = std::move(tail);
        return end;
    }

    End run_notify_module() {
        NotificationLines lines([this](message::Notification shown) { inbox_->send(std::move(shown)); });
        End end = run_process(output_only_arguments(program_, port_),
                              [&](std::string_view bytes) { lines.feed(bytes); });
        lines.finish();
        if (!end || !rejects_output_only(*end)) return end;
        kManagerLog.info("hl-notify module doesn't support --output-only, falling back to default behavior");
        // Should this start fail, the first process is still known as running and its end must be told.
        return run_module().value_or(*end);
    }

    End run_process(Arguments arguments, OutputSink on_stdout) {
        auto process = ChildProcess::spawn({.program = program_.path, .arguments = std::move(arguments)});
        if (!process) {
            kManagerLog.error("Failed to start module {}: {}", id_.name, process.error());
            return std::nullopt;
        }
        if (const auto failure = process->job_failure()) log_job_failure(id_.name, *failure);
        track(&*process);
        inbox_->send(message::Started{id_, process->id()});
        message::Stopped end = wait_for_end(*process, on_stdout);
        track(nullptr);
        return end;
    }

    message::Stopped wait_for_end(ChildProcess& process, OutputSink on_stdout) const {
        message::Stopped end{.run = id_, .pid = process.id()};
        const auto on_stderr = [&](std::string_view bytes) { append_to_tail(end.stderr_tail, bytes); };
        std::thread stdout_reader([&] { drain(process, platform::Stream::Out, on_stdout); });
        std::thread stderr_reader([&] { drain(process, platform::Stream::Err, on_stderr); });
        end.exit_code = process.wait();
        // What a crashed module has started would hold the pipes open, and so put off the restart for good. A
        // launcher that ends well lives on in what it has started.
        if (end.exit_code != 0) process.kill();
        stdout_reader.join();
        stderr_reader.join();
        return end;
    }

    void track(ChildProcess* process) {
        const std::lock_guard lock(mutex_);
        process_ = process;
        if (process_ && stop_requested_) kill();
    }

    void kill() {
        if (const auto killed = process_->kill()) {
            kManagerLog.debug("Sent SIGTERM to module: {}", id_.name);
        } else {
            kManagerLog.error("Failed to send SIGTERM to module {}: {}", id_.name, killed.error());
        }
    }

    const RunId id_;
    const ModuleProgram program_;
    const std::uint16_t port_;
    const std::shared_ptr<Inbox> inbox_;
    std::atomic<bool> over_ = false;

    std::mutex mutex_;
    ChildProcess* process_ = nullptr;
    bool stop_requested_ = false;
};

ModuleRunner::ModuleRunner(RunId id, ModuleProgram program, std::uint16_t port, std::shared_ptr<Inbox> inbox)
    : run_(std::make_shared<Run>(std::move(id), std::move(program), port, std::move(inbox))),
      thread_(&Run::run, run_) {}

ModuleRunner::~ModuleRunner() {
    run_->is_over() ? thread_.join() : thread_.detach();
}

void ModuleRunner::stop() {
    run_->stop();
}

}  // namespace hl::desktop
