/*
 * Shows a tray icon with a menu built from a list of items, and reports a chosen item by its id
 * through a single callback. The callback is looked up at the click, so a new one also serves
 * items that are already in the menu.
 */
#include "hl-desktop/ui/tray_icon.h"

#include <QCursor>
#include <QGuiApplication>

#include "hl-desktop/logging.h"
#include "hl-desktop/ui/qt_text.h"

namespace hl::desktop {

TrayIcon::TrayIcon() : icon_(QGuiApplication::windowIcon()) {
    icon_.setContextMenu(&menu_);
    // A click that follows the last one closely counts as a double click, and must open the menu all the
    // same: else one of two quick clicks is lost.
    QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            menu_.popup(QCursor::pos());
        }
    });
}

void TrayIcon::show(const std::string& tooltip, std::function<void(const std::string& id)> on_click) {
    on_click_ = std::move(on_click);
    icon_.setToolTip(to_qt(tooltip));
    icon_.show();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) kDesktopLog.warn("No system tray is available yet");
}

void TrayIcon::set_menu(const std::vector<MenuItem>& items) {
    // These pointers are to actions that the menu owns and deletes as it is cleared.
    actions_.clear();
    menu_.clear();
    // Submenus are children of the menu and outlast its clearing, so they would pile up with each
    // rebuild.
    for (QMenu* submenu : menu_.findChildren<QMenu*>()) submenu->deleteLater();
    fill(menu_, items);
}

void TrayIcon::set_checkmark(const std::string& id, bool checked) {
    // An id without an action, such as a submenu's, changes nothing.
    if (const auto action = actions_.find(id); action != actions_.end()) action->second->setChecked(checked);
}

void TrayIcon::fill(QMenu& menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        // A single ampersand would mark a shortcut.
        const QString text = to_qt(item.text).replace("&", "&&");
        if (item.kind == MenuItem::Kind::Separator) {
            menu.addSeparator();
        } else if (item.kind == MenuItem::Kind::Submenu) {
            fill(*menu.addMenu(text), item.children);
        } else {
            // If an id is repeated, the map keeps the last action, though a click on either is
            // reported.
            QAction* action = actions_[item.id] = menu.addAction(text);
            action->setCheckable(item.kind == MenuItem::Kind::CheckItem);
            action->setChecked(item.checked);
            QObject::connect(action, &QAction::triggered, [this, id = item.id] { on_click_(id); });
        }
    }
}

}  // namespace hl::desktop
