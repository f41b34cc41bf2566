/*
 * Gives each document of a page a bridge to the page handler. Injected scripts reach one published
 * object over a web channel; it passes a command and its arguments on as text, and returns either
 * a result or an error. Requests for new windows go to the same handler.
 */
#include "hl-desktop/ui/web/bridged_page.h"

#include <QResource>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "hl-desktop/ui/qt_text.h"

namespace hl::desktop {
namespace {

std::string address_of(const QUrl& url) {
    return url.toEncoded().toStdString();
}

}  // namespace

QByteArray page_file(const QString& name) {
    return QResource(":/pages/" + name).uncompressedData();
}

QVariantMap BridgeHost::invoke(const QString& command, const QString& arguments) {
    // Read at each call, so the handler learns where the page is now, not where it was first sent.
    const std::string address = address_of(page_.url());
    const auto answer = handler_.invoke({window_, address}, command.toStdString(), arguments.toStdString());
    if (!answer) return {{"error", to_qt(answer.error())}};
    return {{"result", to_qt(*answer)}};
}

BridgedPage::BridgedPage(QWebEngineProfile& profile, const WindowSettings& settings, PageHandler& handler,
                         QObject& parent)
    : QWebEnginePage(&profile, &parent) {
    auto* channel = new QWebChannel(this);
    channel->registerObject("host", new BridgeHost(*this, settings.label, handler));
    setWebChannel(channel);

    const QByteArray channel_script = QResource(":/qtwebchannel/qwebchannel.js").uncompressedData();
    // The function around both scripts keeps the channel's declarations out of the page's globals,
    // while the bridge can still use them.
    run_in_every_document("(() => {\n" + channel_script + page_file("bridge.js") + "})();");
    if (settings.role == WindowSettings::Role::Dashboard) run_in_every_document(page_file("links.js"));

    connect(this, &QWebEnginePage::newWindowRequested, [&handler](QWebEngineNewWindowRequest& request) {
        // Nothing is opened here: Qt drops a request that is given no page.
        handler.on_new_window_request(address_of(request.requestedUrl()));
    });
}

void BridgedPage::run_in_every_document(const QByteArray& source) {
    QWebEngineScript script;
    script.setSourceCode(QString::fromUtf8(source));
    // Runs before the document's own scripts, and in their world, so that they can see what it
    // defines.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    scripts().insert(script);
}

}  // namespace hl::desktop
