#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>

#include "hl-desktop/ui/opener.h"
#include "hl-desktop/ui/qt_text.h"

namespace hl::desktop {

Result<> select_in_file_manager(const std::filesystem::path& path) {
    constexpr int kPatienceMilliseconds = 3000;
    const QString service = "org.freedesktop.FileManager1";
    const QFileInfo item(path_to_qt(path));
    auto call =
        QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1", service, "ShowItems");
    call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QString();
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, kPatienceMilliseconds);
    if (answer.type() == QDBusMessage::ReplyMessage) return {};

    // Not every file manager offers that service. Only ever a folder is opened: a file might be run.
    return open_with_default_handler(
        QUrl::fromLocalFile(item.isDir() ? item.absoluteFilePath() : item.absolutePath()));
}

}  // namespace hl::desktop
