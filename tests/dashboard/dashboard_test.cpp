// The page in webui/, served by the real program to a real browser engine.
#include <QApplication>
#include <QEventLoop>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "support/history.h"
#include "support/http.h"
#include "support/program.h"

namespace hl::test {
namespace {

using testing::HasSubstr;

// A page without a window. The engine can be started only once in a process.
class Browser {
public:
    explicit Browser(const std::filesystem::path& downloads) {
        // The handler runs long after the constructor, so `[=]` gives it its own copy of the path.
        // The engine cancels a download that no handler accepts.
        QObject::connect(
            &profile_, &QWebEngineProfile::downloadRequested, [=](QWebEngineDownloadRequest* download) {
                download->setDownloadDirectory(QString::fromStdString(platform::path_bytes(downloads)));
                download->accept();
            });
    }

    void open(const std::string& url) {
        QEventLoop loop;
        // Loading is asynchronous. The connection is made before it starts, so the signal cannot
        // be missed, and it also arrives when loading fails.
        QObject::connect(&page_, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
        page_.load(QUrl(QString::fromStdString(url)));
        loop.exec();
    }

    std::string evaluate(const char* script) {
        QEventLoop loop;
        QVariant result;
        // The callback refers to local variables. They are still alive when it runs, because
        // exec() returns only after the callback has called quit().
        page_.runJavaScript(script, [&](const QVariant& value) {
            result = value;
            loop.quit();
        });
        loop.exec();
        return result.toString().toStdString();
    }

    // What a reader sees once the page has its answers, with single spaces between the words.
    std::string text() {
        // A loaded page may still be waiting for its own requests, so this polls for the element
        // that says it is no longer busy. Each evaluate() runs an event loop, which lets the page
        // go on meanwhile.
        EXPECT_TRUE(
            eventually([&] { return evaluate("!!document.querySelector('[aria-busy=false]')") == "true"; }));
        return evaluate(R"(document.body.innerText.replace(/\s+/g, ' '))");
    }

private:
    // QApplication keeps references to the argument count and the arguments, so these members must
    // be declared before it and outlive it.
    int argument_count_ = 1;
    std::string name_ = "dashboard-test";
    char* arguments_ = name_.data();
    QApplication application_{argument_count_, &arguments_};
    QWebEngineProfile profile_;
    // Members are destroyed in reverse order: the page goes before its profile, as Qt requires,
    // and both go before the application.
    QWebEnginePage page_{&profile_};
};

// The active time runs 4500 seconds, from 09:00 to 10:15. The first window event fits in whole
// with 10 minutes, and the second is cut from 2 hours to the 65 minutes after 09:10, which makes 1
// h 15 min in all. The quotes and the markup in the names must show up as plain text.
constexpr const char* kDay = R"json({"buckets":{
    "window \"1\"": {"type":"currentwindow","client":"test","hostname":"desk","events":[
        {"timestamp":"2024-03-05T09:00:00Z","duration":600,"data":{"app":"<img src=x>"}},
        {"timestamp":"2024-03-05T09:10:00Z","duration":7200,"data":{"app":"Editor"}}]},
    "afk": {"type":"afkstatus","client":"test","hostname":"desk","events":[
        {"timestamp":"2024-03-05T09:00:00Z","duration":4500,"data":{"status":"not-afk"}}]}}})json";

TEST(Dashboard, ShowsADayAndItsDownloadsOrSaysWhyNot) {
    const TempHome home;
    put_file(home.server_dir() / "config.toml", "[auth]\napi_key = 'k&y'\n");
    const Daemon daemon(home);
    const std::string address = fmt::format("http://localhost:{}/", daemon.port());
    // The engine reads these variables when it starts, so they have to be set before the Browser
    // is made. UTC keeps the events on the expected day wherever the test runs.
    const ScopedEnvironment headless(home.environment({{"QT_QPA_PLATFORM", "offscreen"},
                                                       {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
                                                       {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"},
                                                       {"TZ", "UTC"}}));
    Browser browser(home.path());

    browser.open(address);
    EXPECT_THAT(browser.text(), HasSubstr("The server refused: it asks for its API key."));
    // The "&" in the key has to be escaped, or it would end the parameter.
    browser.open(address + "?token=k%26y");
    EXPECT_THAT(browser.text(), HasSubstr("No watcher has reported yet."));

    ASSERT_EQ(http_request(daemon.port(), {"POST", "/api/0/import", {{"Authorization", "Bearer k&y"}}, kDay})
                  .status,
              200);
    // One step back from the 7th is the 6th, which has no events. The next click reaches the 5th,
    // the day of the imported ones.
    browser.evaluate("date.value = '2024-03-07'; earlier.click()");
    EXPECT_THAT(browser.text(), HasSubstr("Nothing was recorded on this day."));
    browser.evaluate("earlier.click()");
    EXPECT_THAT(browser.text(),
                testing::AllOf(HasSubstr("1 h 15 min"), HasSubstr("Editor 1 h 05 min <img src=x> 10 min")));

    browser.evaluate("document.querySelector('#buckets .csv').click()");
    // The file is written in the background and no event loop is running here, so each try handles
    // the pending events itself. Waiting for the last row avoids accepting a half-written file.
    EXPECT_TRUE(eventually([&] {
        QApplication::processEvents();
        return platform::read_file(home.path() / "hl-events-export-afk.csv")
            .value_or("")
            .ends_with("not-afk\r\n");
    }));
}

}  // namespace
}  // namespace hl::test
