#include <QBuffer>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <type_traits>

#include "hl-desktop/shell/context/window_names.h"
#include "hl-desktop/ui/qt_text.h"
#include "hl-desktop/ui/web/bridged_page.h"
#include "hl-desktop/ui/web/web_window.h"
#include "hl-desktop/ui/web_engine.h"

namespace hl::desktop {
namespace {

// Answers every request of a scheme with the page that is named after it.
class OwnPages final : public QWebEngineUrlSchemeHandler {
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        auto* page = new QBuffer(job);
        page->setData(page_file(job->requestUrl().scheme() + ".html"));
        job->reply("text/html; charset=utf-8", page);
    }
};

// Must come before any other use of the engine. A local scheme is one that no page from the network can open.
void register_own_schemes() {
    for (const std::string_view name : kOwnSchemes) {
        QWebEngineUrlScheme scheme(to_qt(name).toUtf8());
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

class Engine final : public WebEngine {
public:
    explicit Engine(const std::filesystem::path& storage) {
        profile_.setPersistentStoragePath(path_to_qt(storage));
        profile_.setCachePath(path_to_qt(storage / "Cache"));
        for (const std::string_view name : kOwnSchemes) {
            profile_.installUrlSchemeHandler(to_qt(name).toUtf8(), &own_pages_);
        }
    }

    ~Engine() override { qDeleteAll(windows_); }

    Window& create_window(const WindowSettings& settings, PageHandler& handler) override {
        windows_.removeAll(nullptr);
        return *windows_.emplace_back(new WebWindow(settings, profile_, handler));
    }

    Window* find_window(std::string_view label) override {
        for (WebWindow* window : windows_) {
            if (window && window->answers_to(label)) return window;
        }
        return nullptr;
    }

private:
    OwnPages own_pages_;
    QWebEngineProfile profile_{"horalog"};  // only a profile with a name is stored
    QList<QPointer<WebWindow>> windows_;
};

}  // namespace

extern "C" Q_DECL_EXPORT WebEngine* hl_create_web_engine(const std::filesystem::path& storage) {
    register_own_schemes();
    return new Engine(storage);
}
static_assert(std::is_same_v<decltype(hl_create_web_engine), CreateWebEngine>);

}  // namespace hl::desktop
