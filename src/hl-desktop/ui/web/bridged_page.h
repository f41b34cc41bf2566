#pragma once

#include <QVariantMap>
#include <QWebEnginePage>
#include <string>

#include "hl-desktop/shell/windows/window.h"

namespace hl::desktop {

// The content of a file in pages/.
[[nodiscard]] QByteArray page_file(const QString& name);

// All that a page's scripts can reach. It is an object of its own because the channel publishes every slot
// and property of what it is given.
class BridgeHost final : public QObject {
    Q_OBJECT

public:
    BridgeHost(QWebEnginePage& page, std::string_view window, PageHandler& handler)
        : QObject(&page), page_(page), window_(window), handler_(handler) {}

    // {"result": JSON text} or {"error": text}.
    Q_INVOKABLE QVariantMap invoke(const QString& command, const QString& arguments);

private:
    QWebEnginePage& page_;
    std::string window_;
    PageHandler& handler_;
};

// A page whose documents have `window.__hlInvoke`.
class BridgedPage final : public QWebEnginePage {
public:
    BridgedPage(QWebEngineProfile& profile, const WindowSettings& settings, PageHandler& handler,
                QObject& parent);

private:
    // Qt would log each message with its script's address, which may hold the API key.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

    void run_in_every_document(const QByteArray& source);
};

}  // namespace hl::desktop
