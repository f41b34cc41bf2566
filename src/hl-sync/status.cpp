#include "hl-sync/status.h"

#include "hl-base/log.h"
#include "hl-platform/path.h"
#include "hl-sync/output.h"
#include "hl-sync/report/report_file.h"
#include "hl-sync/report/report_text.h"
#include "hl-sync/status_warnings.h"

// Names of files and folders, and the hostnames and warnings of a report or a database, come from other
// devices: each is escaped where it is shown, so that it cannot end its line or steer the terminal.
namespace hl::sync {
namespace {

std::string daemon_mode(const Result<DaemonSetting>& setting) {
    if (!setting) {
        return log::format_escaped("(could not read hl-sync config: {})", log::Lines{setting.error()});
    }
    return log::format_escaped(
        "{} (pull={}, config: {}{}) — config-derived; see 'Last pass' below for the mode actually used, "
        "which wins "
        "if --mode was passed explicitly",
        mode_name(setting->pull ? SyncMode::Both : SyncMode::Push), setting->pull, setting->config_file,
        setting->file_exists ? "" : " — not present, default");
}

std::string heading_block(const StatusSubject& subject, const StatusFacts& facts) {
    const LocalServerState& server = facts.server;
    return log::format_escaped(
        "hl-sync status\n"
        "==============\n"
        "sync dir: {}\n"
        "profile: {}\n"
        "local hostname: {}\n"
        "device_id: {}\n"
        "server: {}:{}  {}\n"
        "daemon mode: {}\n",
        subject.sync_dir, subject.profile, server.hostname,
        server.device_id.value_or("(unknown — could not reach local server)"), subject.host, subject.port,
        server.device_id ? "reachable" : "UNREACHABLE", log::Lines{daemon_mode(facts.daemon)});
}

std::string last_pass_block() {
    const auto report = load_last_report();
    if (!report)
        return log::format_escaped("Last pass: (could not read last-sync-report.json: {})\n", report.error());
    if (!*report) return "Last pass: (none — no pass has been persisted yet)\n";
    return render_last_pass(**report);
}

std::string summary_lines(const Result<DbSummary>& summary, const LocalServerState& server) {
    if (!summary) return log::format_escaped("    inspect: {}\n", summary.error());
    std::string counts = fmt::format(
        "    buckets: {}  events: {}  newest: {}\n", summary->buckets.size(), summary->total_events,
        summary->newest_end ? format_timestamp_rfc3339(*summary->newest_end) : "-");
    if (!summary->hostname) return counts;
    return log::format_escaped("    hostname (buckets): {}\n", *summary->hostname) + counts +
           fmt::format("    imported locally: {}\n", server.has_imported(*summary->hostname) ? "yes" : "no");
}

std::string entries_block(const StatusFacts& facts) {
    std::string text = facts.entries.empty() ? "Entries: (none)\n" : "Entries:\n";
    for (std::size_t i = 0; i < facts.entries.size(); ++i) {
        text += format_entry_line(facts.entries[i]) + '\n';
        if (facts.summaries[i]) text += summary_lines(*facts.summaries[i], facts.server);
    }
    return text;
}

std::string warnings_block(std::span<const std::string> warnings) {
    std::string text = warnings.empty() ? "Warnings: none\n" : "Warnings:\n";
    for (const std::string& warning : warnings) text += log::format_escaped("  ! {}\n", warning);
    return text;
}

}  // namespace

Result<> run_status(const client::HlClient& client, const StatusSubject& subject) {
    HL_TRY_ASSIGN(const StatusFacts facts, gather_status_facts(client, subject.sync_dir));
    return print("{}\n{}\n{}\n{}", heading_block(subject, facts), last_pass_block(), entries_block(facts),
                 warnings_block(status_warnings(facts)));
}

}  // namespace hl::sync
