#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hl-desktop/manager/tray_menu.h"

namespace hl::desktop {

// An icon whose menu opens on either button. On a desktop without a tray it is just not seen.
class TrayIcon {
public:
    TrayIcon();

    void show(const std::string& tooltip, std::function<void(const std::string& id)> on_click);
    void set_menu(const std::vector<MenuItem>& items);
    void set_checkmark(const std::string& id, bool checked);

private:
    void fill(QMenu& menu, const std::vector<MenuItem>& items);

    std::function<void(const std::string& id)> on_click_;
    std::map<std::string, QAction*> actions_;
    QMenu menu_;
    QSystemTrayIcon icon_;
};

}  // namespace hl::desktop
