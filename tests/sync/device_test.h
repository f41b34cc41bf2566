// Devices that share one folder, each with a real server.
#pragma once

#include <algorithm>

#include "hl-base/text.h"
#include "hl-datastore/sqlite.h"
#include "hl-models/event.h"
#include "support/fake_server.h"
#include "support/history.h"
#include "support/http.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::test {

namespace fs = std::filesystem;
using Events = std::vector<Event>;

// In seconds from 2024-01-01.
inline Event span(int from, int to, json::Value what = "x") {
    return {.timestamp = Timestamp::from_unix_seconds(1'704'067'200 + from),
            .duration = std::chrono::seconds(to - from),
            .data = json::Object{{"what", what}}};
}

// In one order whatever their ids, and as texts that a failure can show.
inline std::vector<std::string> described(Events events) {
    std::vector<std::string> texts;
    for (Event& event : events) {
        event.id.reset();
        texts.push_back(json::to_text(event, serialize_event));
    }
    std::ranges::sort(texts);
    return texts;
}

inline void put_bucket(const fs::path& database, Bucket bucket) {
    must(platform::create_folders(database.parent_path()));
    const auto store = datastore::DatastoreHandle::open(database);
    must(store.create_bucket(std::move(bucket)));
    store.close();
}

inline void run_sql(const fs::path& database, const std::string& sql) {
    namespace sqlite = datastore::sqlite;
    must(must(sqlite::Connection::open(database, sqlite::Access::ReadWrite)).execute_batch(sql));
}

class Device {
public:
    // `name` is its device id, and the host name of its buckets.
    Device(std::string name, fs::path shared, std::string_view server_config = "")
        : name_(std::move(name)), shared_(std::move(shared)), server_(furnished_home(server_config)) {}

    [[nodiscard]] const TempHome& home() const { return home_; }
    [[nodiscard]] Daemon& server() { return server_; }
    // Where the daemon, and `sync` with options, put it.
    [[nodiscard]] fs::path staging() const { return shared_ / name_ / "sync.db"; }

    void record(const std::string& bucket, const Events& events) const {
        post("/api/0/buckets/" + bucket,
             fmt::format(R"({{"type":"t","client":"c","hostname":"{}"}})", name_));
        post("/api/0/buckets/" + bucket + "/events", json::to_text(events, serialize_event_list));
    }

    // As an import into the bucket stores them, whatever their length.
    void import(const std::string& bucket, const Events& events) const {
        post("/api/0/import",
             fmt::format(R"({{"buckets":{{"{}":{{"type":"t","client":"c","hostname":"{}","events":{}}}}}}})",
                         bucket, name_, json::to_text(events, serialize_event_list)));
    }

    void beat(const std::string& bucket, const Event& event, double pulsetime = 60) const {
        post(fmt::format("/api/0/buckets/{}/heartbeat?pulsetime={}", bucket, pulsetime),
             json::to_text(event, serialize_event));
    }

    void set(const std::string& setting, std::string value) const {
        post("/api/0/settings/" + setting, std::move(value));
    }

    // As the server gives them, ids and all.
    [[nodiscard]] std::string stored(const std::string& bucket) const {
        return http_get(server_.port(), "/api/0/buckets/" + bucket + "/events").body;
    }

    [[nodiscard]] std::vector<std::string> events(const std::string& bucket) const {
        return described(must(
            read_event_list_json(http_get(server_.port(), "/api/0/buckets/" + bucket + "/events").body)));
    }

    [[nodiscard]] std::vector<std::string> buckets() const {
        const json::Value listed = http_get(server_.port(), "/api/0/buckets/").json();
        std::vector<std::string> ids;
        for (const json::Member& bucket : *listed.as_object()) ids.push_back(bucket.key);
        return ids;
    }

    // For hl-sync in this device's home, talking to its server unless another port is given.
    [[nodiscard]] platform::Command command(Arguments arguments, const EnvironmentChanges& extra = {},
                                            std::optional<std::uint16_t> port = {}) const {
        arguments.insert(arguments.begin(), {"--port", std::to_string(port.value_or(server_.port())),
                                             "--sync-dir", platform::path_bytes(shared_)});
        return home_.command("hl-sync", std::move(arguments), extra);
    }

    // The standard output of a run that must succeed.
    std::string hl_sync(const Arguments& arguments) const {
        const Outcome outcome = run(command(arguments));
        EXPECT_EQ(outcome.exit_code, 0U) << outcome.out << outcome.err;
        return outcome.out;
    }

private:
    const TempHome& furnished_home(std::string_view server_config) const {
        put_file(home_.server_dir() / "device_id", name_);
        put_file(home_.server_dir() / "config.toml", server_config);
        return home_;
    }

    void post(const std::string& target, std::string body) const {
        EXPECT_LT(http_post(server_.port(), target, std::move(body)).status, 400) << target;
    }

    std::string name_;
    fs::path shared_;
    TempHome home_;
    Daemon server_;
};

class SharedFolder : public testing::Test {
protected:
    // With "~" for the folder, and "/" on every system.
    [[nodiscard]] std::string brief(std::string_view text) const {
        return replace_all(replace_all(text, platform::path_display(shared), "~"), "\\", "/");
    }

    TempDir temp;
    fs::path shared = temp / "shared";
    Device laptop{"laptop", shared};
};

// Runs `hl-sync --host <host> status` against a server on `address` whose file holds a key, and checks that
// the server was reached and every request carried the key.
inline void expect_key_sent(const TempHome& home, const char* host, const char* address) {
    const fs::path config = home.path() / "server.toml";
    const FakeServer server([](const SeenRequest&) { return json_reply("{}", 401); }, 0, address);
    put_file(config, fmt::format("port = {}\n[auth]\napi_key = \"k3y\"\n", server.port()));
    static_cast<void>(
        run(home.command("hl-sync", {"--config", platform::path_bytes(config), "--host", host, "--sync-dir",
                                     platform::path_bytes(home.path()), "status"})));
    const std::vector<SeenRequest> seen = server.requests();
    EXPECT_FALSE(seen.empty()) << host;
    for (const SeenRequest& request : seen) {
        EXPECT_EQ(request.headers.find("Authorization"), "Bearer k3y") << host << " " << request.line;
    }
}

}  // namespace hl::test
