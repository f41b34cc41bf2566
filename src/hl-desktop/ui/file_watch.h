#pragma once

#include <QFileSystemWatcher>
#include <QString>
#include <filesystem>
#include <functional>

namespace hl::desktop {

// Reports whenever a file may have been created or changed, and more often than that: the system does not say
// which entry of a folder it means. It outlasts the removal of the folder.
class FileWatch {
public:
    FileWatch(const std::filesystem::path& file, std::function<void()> on_change);

private:
    void watch();
    void report();

    QString file_;
    QString folder_;
    std::function<void()> on_change_;
    QFileSystemWatcher watcher_;
};

}  // namespace hl::desktop
