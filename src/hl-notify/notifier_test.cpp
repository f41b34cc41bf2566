#include "hl-notify/notifier.h"

#include "hl-notify/checkin.h"
#include "hl-notify/fixture_test.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"

namespace hl::notify {
namespace {

class Delivery : public NotifyTest {
protected:
    Notifier printer(Notifier::ServiceParts service = {}) {
        const auto print = [this](std::string_view text) -> Result<> {
            if (contains(text, "unprintable")) return fail("Broken pipe");
            writes.emplace_back(text);
            return {};
        };
        return {{.output_only = true, .print = print}, clock, service};
    }

    static std::string counts(const Notifier& of, std::string_view kind) {
        return json::to_text(*of.telemetry().status_heartbeat_data(false).find("counts")->find(kind));
    }

    std::vector<std::string> writes;
};

TEST_F(Delivery, PrintsOneLineOfJsonAndCountsOnlyWhatWasPrinted) {
    Notifier lines = printer();
    must(lines.send_notification({NotificationKind::External, "\"é\"\t", "a\nb\x01", ""}));
    EXPECT_EQ(error_of(lines.send_notification({NotificationKind::External, "unprintable"})), "Broken pipe");

    EXPECT_THAT(writes, ElementsAre(R"({"app":"Horalog","message":"a\nb\u0001","sender":"",)"
                                    R"("timestamp":"2025-02-04T12:00:00+00:00","title":"\"é\"\t"})"
                                    "\n"));
    EXPECT_EQ(counts(lines, "external"), R"({"dismissed":null,"forwarded":1,"shown":0})");
}

TEST_F(Delivery, RecordsAToastInTheLeaseUntilThatIsRemoved) {
    CapabilityLease lease("desk");
    Notifier desktop({.toast = [](const platform::Toast& toast) -> Result<> {
                         if (toast.title == "Done (backup)") return {};
                         return fail("refused");
                     }},
                     clock, {.lease = &lease});
    const Notification done{NotificationKind::External, "Done", "All of it", "backup"};
    must(lease.refresh_heartbeat(clock.now()));
    clock.advance(500ms);

    must(desktop.show_notification(done));
    EXPECT_FALSE(desktop.show_notification({NotificationKind::External, "Other"}));

    EXPECT_EQ(counts(desktop, "external"), R"({"dismissed":null,"forwarded":0,"shown":1})");
    EXPECT_EQ(log.count(R"(INFO hl_notify: Showing (sender: backup): "Done\nAll of it")"), 1U);
    const auto path = home.app_dir() / "hl-notify" / "lease.json";
    EXPECT_EQ(must(platform::read_file(path)), replace_all(R"({
  "capability": "hl-notify",
  "schema_version": 1,
  "desired_state": "enabled",
  "effective_state": "running",
  "owner": {
    "process": "hl-notify",
    "pid": PID,
    "hostname": "desk"
  },
  "heartbeat": {
    "last": "2025-02-04T12:00:00Z",
    "expiry_after_seconds": 120
  },
  "delivery_receipt": {
    "last_successful": "2025-02-04T12:00:00.500Z",
    "last_payload": {
      "sender": "backup",
      "title": "Done"
    }
  }
})",
                                                           "PID", std::to_string(platform::process_id())));

    must(lease.remove());
    must(desktop.show_notification(done));
    must(lease.refresh_heartbeat(clock.now()));
    EXPECT_FALSE(platform::path_exists(path));
}

TEST_F(Delivery, SpacesQueuedNotificationsAndDropsThoseLeftAtShutdown) {
    NotificationQueue queue;
    Notifier lines = printer({.queue = &queue});
    for (const char* title : {"a", "unprintable", "b", "dropped"})
        must(lines.send_notification({.title = title}));
    EXPECT_THAT(writes, IsEmpty());

    run_from_to("2025-02-04T12:00:00Z", "2025-02-04T12:00:02.5Z");
    notification_worker_thread(clock, queue, lines);
    EXPECT_THAT(writes, ElementsAre(HasSubstr(R"(12:00:00+00:00","title":"a")"),
                                    HasSubstr(R"(12:00:02+00:00","title":"b")")));
    EXPECT_EQ(log.count("ERROR hl_notify: Error displaying notification: Broken pipe"), 1U);

    queue.close();
    must(lines.send_notification({.title = "late"}));
    EXPECT_THAT(writes.back(), HasSubstr("late"));
}

TEST_F(Delivery, PrintsTheInitialCheckinsTogetherOrNotAtAll) {
    Notifier lines = printer();
    day_result = [](const TimeInterval& day) {
        return day.start.to_civil().day == 3 ? work_result(60) : "[]";
    };
    EXPECT_FALSE(send_initial_checkins(activity, lines));
    EXPECT_THAT(writes, IsEmpty());

    // As toasts they do not depend on each other.
    must(send_initial_checkins(activity, notifier));
    EXPECT_THAT(toasts, ElementsAre("04 12:00:00 Time yesterday | - 💼 Work: 1m"));

    day_result = [](const TimeInterval&) { return work_result(60); };
    must(send_initial_checkins(activity, lines));
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_THAT(split(writes[0], "\n"),
                ElementsAre(HasSubstr("Time yesterday"), HasSubstr("Time today"), ""));
    EXPECT_EQ(counts(lines, "checkin"), R"({"dismissed":null,"forwarded":2,"shown":0})");
}

TEST_F(Delivery, ReportsItsCountsToTheServerEveryFiveSeconds) {
    must(notifier.show_notification({NotificationKind::NewDay}));
    run_from_to("2025-02-04T12:00:00Z", "2025-02-04T12:00:09Z");
    telemetry_heartbeat_thread(clock, client, notifier.telemetry(), true);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4U);
    const std::string bucket = "POST /api/0/buckets/hl-notify_" + client.host_name();
    EXPECT_EQ(requests[2].line, bucket);
    EXPECT_THAT(requests[2].body, HasSubstr(R"("type":"app.hl-notify.status","client":"hl-notify")"));
    EXPECT_EQ(requests[3].line, bucket + "/heartbeat?pulsetime=10");
    EXPECT_EQ(
        requests[3].body,
        replace_all(R"({"id":null,"timestamp":"2025-02-04T12:00:05Z","duration":0.0,"data":{"counts":{)"
                    R"("checkin":NONE,"external":NONE,"new_day":{"dismissed":null,"forwarded":0,"shown":1},)"
                    R"("productivity_score":NONE,"server_status":NONE,"threshold":NONE},"enabled":true,)"
                    R"("output_only":true,"schema_version":1,"session_started":"2025-02-04T12:00:00Z"}})",
                    "NONE", R"({"dismissed":null,"forwarded":0,"shown":0})"));
}

}  // namespace
}  // namespace hl::notify
