#include "hl-platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>

#include "hl-platform/system_posix.h"

namespace hl::platform {
namespace {

constexpr int kFirstPrivateDescriptor = 3;

// The texts and the null-terminated list of pointers to them that exec takes.
class StringList {
public:
    explicit StringList(std::vector<std::string> strings) : strings_(std::move(strings)) {
        for (std::string& text : strings_) pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    [[nodiscard]] char* const* get() const { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

std::vector<std::string> arguments_of(const Command& command) {
    std::vector<std::string> arguments{command.program.native()};
    arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
    return arguments;
}

std::vector<std::string> environment_of(const Command& command) {
    std::vector<std::string> entries;
    for (char** inherited = environ; *inherited; ++inherited) {
        std::string entry = *inherited;
        if (!command.environment.contains(entry.substr(0, entry.find('='))))
            entries.push_back(std::move(entry));
    }
    for (const auto& [name, value] : command.environment) {
        if (value) entries.push_back(name + '=' + *value);
    }
    return entries;
}

// All that the child needs, made ready before the fork: until exec it must not allocate or take a lock, which
// another of our threads may have held at that moment.
struct Launch {
    StringList arguments;
    StringList environment;
    const char* working_folder;
    pid_t parent;
    int out;
    int err;
};

void reset_signals() {
    // In the child before exec, where this is the only thread.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

// Libraries open descriptors without close-on-exec, and our own parent may have passed us some.
void close_private_descriptors_on_exec() {
    if (::close_range(kFirstPrivateDescriptor, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    for (rlim_t open = kFirstPrivateDescriptor; open < limit.rlim_cur; ++open) {
        ::fcntl(static_cast<int>(open), F_SETFD, FD_CLOEXEC);
    }
}

// Runs in the child, and returns only when something failed.
void become_program(const Launch& launch) {
    if (::setpgid(0, 0) == -1 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) == -1) return;
    if (::getppid() != launch.parent) return;
    if (::dup2(launch.out, STDOUT_FILENO) == -1 || ::dup2(launch.err, STDERR_FILENO) == -1) return;
    if (launch.working_folder && ::chdir(launch.working_folder) == -1) return;
    close_private_descriptors_on_exec();
    reset_signals();
    ::execve(launch.arguments.get()[0], launch.arguments.get(), launch.environment.get());
}

// Signals stay blocked meanwhile, so that none of our handlers runs in the child.
pid_t fork_without_signals() {
    sigset_t all;
    sigset_t earlier;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &earlier);
    const pid_t child = ::fork();
    if (child != 0) ::pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
    return child;
}

void reap(pid_t child) {
    uninterrupted([&] { return ::waitpid(child, nullptr, 0); });
}

// The child tells why exec failed through a pipe that a successful exec closes.
IoResult<pid_t> start(const Launch& launch) {
    HL_TRY_ASSIGN(Pipe report, Pipe::create());
    int code = 0;
    const std::span code_bytes(reinterpret_cast<char*>(&code), sizeof code);
    const pid_t child = fork_without_signals();
    HL_TRY(check(child));
    if (child == 0) {
        become_program(launch);
        code = errno;
        ::_exit(::write(descriptor(report.writer), &code, sizeof code) == -1 ? 126 : 127);
    }
    { const File closed = std::move(report.writer); }
    if (report.reader.read(code_bytes).value_or(0) == 0) return child;
    reap(child);
    return fail(IoError(std::error_code(code, std::generic_category())));
}

// PR_SET_PDEATHSIG reaches the child but not what it starts, such as the commands of a script. So we hold
// both ends of an unused pipe and ask for SIGKILL to the group when either closes, as they do however we end.
// The system keeps the group itself as the owner, not its number, so a close after the reap reaches nobody
// new.
void kill_group_on_close(const Pipe& lifeline, pid_t group) {
    for (const int end : {descriptor(lifeline.reader), descriptor(lifeline.writer)}) {
        if (::fcntl(end, F_SETOWN, -group) == 0 && ::fcntl(end, F_SETSIG, SIGKILL) == 0) {
            ::fcntl(end, F_SETFL, O_ASYNC);
        }
    }
}

}  // namespace

// The child is reaped only in the destructor. Until then its number, which is also that of its group, cannot
// go to another process, and is safe to signal.
struct ChildProcess::State {
    pid_t pid;
    File out;
    File err;
    Pipe lifeline;
    File killed_event;
    std::atomic<bool> killed = false;
};

IoResult<ChildProcess> ChildProcess::spawn(const Command& command) {
    HL_TRY_ASSIGN(Pipe out, Pipe::create());
    HL_TRY_ASSIGN(Pipe err, Pipe::create());
    HL_TRY_ASSIGN(Pipe lifeline, Pipe::create());
    HL_TRY_ASSIGN(File killed_event, adopt(::eventfd(0, EFD_CLOEXEC)));
    const Launch launch{
        .arguments = StringList(arguments_of(command)),
        .environment = StringList(environment_of(command)),
        .working_folder = command.working_folder ? command.working_folder->c_str() : nullptr,
        .parent = ::getpid(),
        .out = descriptor(out.writer),
        .err = descriptor(err.writer),
    };
    HL_TRY_ASSIGN(const pid_t pid, start(launch));
    kill_group_on_close(lifeline, pid);
    return ChildProcess(std::make_unique<State>(pid, std::move(out.reader), std::move(err.reader),
                                                std::move(lifeline), std::move(killed_event)));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() {
    if (state_ && kill()) reap(state_->pid);
}

std::uint32_t ChildProcess::id() const {
    return static_cast<std::uint32_t>(state_->pid);
}

std::optional<JobFailure> ChildProcess::job_failure() const {
    return std::nullopt;
}

IoResult<std::size_t> ChildProcess::read(Stream stream, std::span<char> buffer) {
    // A descendant that has left the group outlives `kill`, and may hold the pipe open for ever.
    File& pipe = stream == Stream::Out ? state_->out : state_->err;
    std::array<pollfd, 2> watched{{{.fd = descriptor(pipe), .events = POLLIN},
                                   {.fd = descriptor(state_->killed_event), .events = POLLIN}}};
    HL_TRY(check(uninterrupted([&] { return ::poll(watched.data(), watched.size(), -1); })));
    if (watched[0].revents == 0) return 0;
    return pipe.read(buffer);
}

std::uint32_t ChildProcess::wait() {
    siginfo_t end{};
    uninterrupted([&] { return ::waitid(P_PID, id(), &end, WEXITED | WNOWAIT); });
    const auto status = static_cast<std::uint32_t>(end.si_status);
    if (end.si_code == CLD_EXITED) return status;
    return state_->killed && status == SIGKILL ? kKilledExitCode : 128 + status;
}

IoResult<> ChildProcess::kill() {
    state_->killed = true;
    // The child may have moved to another group itself.
    ::kill(-state_->pid, SIGKILL);
    HL_TRY(check(::kill(state_->pid, SIGKILL)));
    return check(::eventfd_write(descriptor(state_->killed_event), 1));
}

}  // namespace hl::platform
