#include <QDir>
#include <QProcess>

#include "hl-desktop/ui/opener.h"
#include "hl-desktop/ui/qt_text.h"

namespace hl::desktop {

Result<> select_in_file_manager(const std::filesystem::path& path) {
    const QString explorer = QDir(qEnvironmentVariable("SystemRoot")).filePath("explorer.exe");
    if (QProcess::startDetached(explorer, {"/select,", QDir::toNativeSeparators(path_to_qt(path))}))
        return {};
    return fail("the file manager could not be started");
}

}  // namespace hl::desktop
