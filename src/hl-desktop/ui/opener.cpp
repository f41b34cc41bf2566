#include "hl-desktop/ui/opener.h"

#include <QDesktopServices>

namespace hl::desktop {

Result<> open_with_default_handler(const QUrl& url) {
    const QtMessageHandler usual =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(usual);
    if (!opened) return fail("no application opens it");
    return {};
}

}  // namespace hl::desktop
