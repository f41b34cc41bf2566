#include "hl-platform/child_process.h"

#include <cwchar>

#include "hl-base/scope_exit.h"
#include "hl-platform/system_win32.h"

namespace hl::platform {
namespace {

// The inverse of how a C program splits its command line: backslashes are special only before a double quote.
void append_argument(std::wstring& line, std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'"') line.append(backslashes + 1, L'\\');
        backslashes = c == L'\\' ? backslashes + 1 : 0;
        line += c;
    }
    line.append(backslashes, L'\\');
    line += L'"';
}

std::wstring command_line_of(const Command& command) {
    std::wstring line = L'"' + command.program.native() + L'"';
    for (const std::string& argument : command.arguments) {
        line += L' ';
        append_argument(line, widen(argument));
    }
    return line;
}

struct IgnoringCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    }
};

// Sorted entries, each ended by a null, and one more null.
std::wstring environment_block_of(const Command& command) {
    std::map<std::wstring, std::wstring, IgnoringCase> variables;
    wchar_t* const inherited = ::GetEnvironmentStringsW();
    for (const wchar_t* next = inherited; next && *next; next += std::wcslen(next) + 1) {
        const std::wstring entry = next;
        // The names that hold each drive's working folder begin with "=".
        const std::size_t equals = entry.find(L'=', 1);
        if (equals != std::wstring::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    ::FreeEnvironmentStringsW(inherited);
    for (const auto& [name, value] : command.environment) {
        variables.erase(widen(name));
        if (value) variables[widen(name)] = widen(*value);
    }
    std::wstring block;
    for (const auto& [name, value] : variables) block += name + L'=' + value + L'\0';
    return block + L'\0';
}

// Only the writing end can be inherited.
struct Pipe {
    static IoResult<Pipe> create() {
        HANDLE reader = nullptr;
        HANDLE writer = nullptr;
        HL_TRY(check(::CreatePipe(&reader, &writer, nullptr, 0)));
        Pipe pipe{*adopt(reader), *adopt(writer)};
        HL_TRY(check(::SetHandleInformation(writer, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)));
        return pipe;
    }

    File reader;
    File writer;
};

// None when we have no standard input to pass on.
std::optional<File> inheritable_input() {
    const HANDLE self = ::GetCurrentProcess();
    const HANDLE input = standard_handle(STD_INPUT_HANDLE);
    HANDLE copy = nullptr;
    if (!input || !::DuplicateHandle(self, input, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return std::nullopt;
    return *adopt(copy);
}

// The list of handles keeps the child from inheriting the pipes of another that is being started meanwhile.
IoResult<PROCESS_INFORMATION> create_suspended(const Command& command, const File& out, const File& err) {
    const std::optional<File> input = inheritable_input();
    std::vector<HANDLE> inherited{native(out), native(err)};
    if (input) inherited.push_back(native(*input));

    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<std::byte> storage(size);
    STARTUPINFOEXW startup{.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data())};
    HL_TRY(check(::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)));
    const ScopeExit release([&] { ::DeleteProcThreadAttributeList(startup.lpAttributeList); });
    HL_TRY(check(::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                             inherited.data(), inherited.size() * sizeof(HANDLE), nullptr,
                                             nullptr)));
    startup.StartupInfo = {.cb = sizeof startup,
                           .dwFlags = STARTF_USESTDHANDLES,
                           .hStdInput = input ? native(*input) : nullptr,
                           .hStdOutput = native(out),
                           .hStdError = native(err)};

    constexpr DWORD kFlags =
        CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    PROCESS_INFORMATION created{};
    HL_TRY(check(::CreateProcessW(command.program.c_str(), command_line_of(command).data(), nullptr, nullptr,
                                  TRUE, kFlags, environment_block_of(command).data(),
                                  command.working_folder ? command.working_folder->c_str() : nullptr,
                                  &startup.StartupInfo, &created)));
    return created;
}

IoResult<File> create_kill_on_close_job() {
    HL_TRY_ASSIGN(File job, adopt(::CreateJobObjectW(nullptr, nullptr)));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    HL_TRY(check(
        ::SetInformationJobObject(native(job), JobObjectExtendedLimitInformation, &limits, sizeof limits)));
    return job;
}

Result<File, JobFailure> put_in_job(const File& process) {
    auto job = create_kill_on_close_job();
    if (!job) return fail(JobFailure{JobFailure::Step::Create, job.error()});
    if (!::AssignProcessToJobObject(native(*job), native(process))) {
        return fail(JobFailure{JobFailure::Step::Assign, IoError::last()});
    }
    return std::move(*job);
}

}  // namespace

struct ChildProcess::State {
    DWORD id;
    File process;
    Result<File, JobFailure> job;
    File out;
    File err;
};

IoResult<ChildProcess> ChildProcess::spawn(const Command& command) {
    HL_TRY_ASSIGN(Pipe out, Pipe::create());
    HL_TRY_ASSIGN(Pipe err, Pipe::create());
    HL_TRY_ASSIGN(const PROCESS_INFORMATION created, create_suspended(command, out.writer, err.writer));
    File process = *adopt(created.hProcess);
    const File main_thread = *adopt(created.hThread);
    // Before the child runs, so that nothing it starts gets away.
    auto job = put_in_job(process);
    ::ResumeThread(native(main_thread));
    return ChildProcess(std::make_unique<State>(created.dwProcessId, std::move(process), std::move(job),
                                                std::move(out.reader), std::move(err.reader)));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() {
    if (state_ && kill()) wait();
}

std::uint32_t ChildProcess::id() const {
    return state_->id;
}

std::optional<JobFailure> ChildProcess::job_failure() const {
    if (state_->job) return std::nullopt;
    return state_->job.error();
}

IoResult<std::size_t> ChildProcess::read(Stream stream, std::span<char> buffer) {
    const File& pipe = stream == Stream::Out ? state_->out : state_->err;
    // An empty write reads as 0 bytes too; only a broken pipe is the end.
    DWORD count = 0;
    while (count == 0) {
        if (::ReadFile(native(pipe), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr))
            continue;
        if (::GetLastError() == ERROR_BROKEN_PIPE) break;
        return fail(IoError::last());
    }
    return count;
}

std::uint32_t ChildProcess::wait() {
    ::WaitForSingleObject(native(state_->process), INFINITE);
    DWORD exit_code = 0;
    ::GetExitCodeProcess(native(state_->process), &exit_code);
    return exit_code;
}

IoResult<> ChildProcess::kill() {
    if (state_->job) return check(::TerminateJobObject(native(*state_->job), kKilledExitCode));
    if (::WaitForSingleObject(native(state_->process), 0) == WAIT_OBJECT_0) return {};
    return check(::TerminateProcess(native(state_->process), kKilledExitCode));
}

}  // namespace hl::platform
