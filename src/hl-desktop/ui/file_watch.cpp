#include "hl-desktop/ui/file_watch.h"

#include <QFileInfo>
#include <QTimer>
#include <chrono>

#include "hl-desktop/logging.h"
#include "hl-desktop/ui/qt_text.h"

namespace hl::desktop {

using namespace std::chrono_literals;

FileWatch::FileWatch(const std::filesystem::path& file, std::function<void()> on_change)
    : file_(path_to_qt(file)), folder_(path_to_qt(file.parent_path())), on_change_(std::move(on_change)) {
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, [this] { report(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] {
        if (watcher_.directories().contains(folder_)) return report();
        kDesktopLog.warn("File watcher exited: Watcher channel closed. Relaunching in 1s...");
        QTimer::singleShot(1s, &watcher_, [this] { watch(); });
    });
    watch();
}

void FileWatch::watch() {
    // The first report makes up for what happened while nobody was watching.
    if (watcher_.addPath(folder_)) return report();
    kDesktopLog.warn("Failed to create file watcher: cannot watch {}. Retrying in 2s...",
                     folder_.toStdString());
    QTimer::singleShot(2s, &watcher_, [this] { watch(); });
}

void FileWatch::report() {
    on_change_();
    // The folder's watch does not see a file being rewritten.
    if (QFileInfo::exists(file_) && watcher_.files().isEmpty()) watcher_.addPath(file_);
}

}  // namespace hl::desktop
