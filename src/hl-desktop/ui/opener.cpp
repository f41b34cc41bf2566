#include "hl-desktop/ui/opener.h"

#include <QDesktopServices>

#include "hl-platform/stop_request.h"

namespace hl::desktop {

Result<> open_with_default_handler(const QUrl& url) {
    const QtMessageHandler usual =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    bool opened = false;
    // The program that opens it, and a browser that this one starts, would otherwise never hear a stop.
    platform::with_stop_requests_unblocked([&] { opened = QDesktopServices::openUrl(url); });
    qInstallMessageHandler(usual);
    if (!opened) return fail("no application opens it");
    return {};
}

}  // namespace hl::desktop
