/*
 * Shows one web page in a window that plays one of two parts. A dashboard can be zoomed, takes
 * downloads and is only hidden when closed; a notice stays on top and is deleted when closed.
 * Scripts handed over before the first load has finished wait in a queue and then run in order.
 */
#include "hl-desktop/ui/web/web_window.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShortcut>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <algorithm>
#include <utility>

#include "hl-desktop/ui/qt_text.h"
#include "hl-desktop/ui/web/bridged_page.h"

namespace hl::desktop {
namespace {

// The engine ignores a factor outside these.
constexpr double kLeastZoom = 0.25;
constexpr double kMostZoom = 5;
// Steps multiply, so one up and one down cancel out, except at a limit: 4.8 goes up to 5, not
// 5.28, and then down to about 4.55.
constexpr double kZoomStep = 1.1;

}  // namespace

WebWindow::WebWindow(const WindowSettings& settings, QWebEngineProfile& profile, PageHandler& handler)
    : label_(settings.label), role_(settings.role), handler_(handler) {
    // Comes before the set-up by role, which connects to this page and its profile.
    setPage(new BridgedPage(profile, settings, handler, *this));
    setWindowTitle(to_qt(settings.title));
    resize(settings.width, settings.height);
    role_ == WindowSettings::Role::Dashboard ? set_up_dashboard() : set_up_notice(settings);
    connect(this, &QWebEngineView::loadFinished, this, &WebWindow::on_loaded);
    load(QUrl(to_qt(settings.address)));
}

void WebWindow::set_up_dashboard() {
    // The factor is a function because it must start from the zoom at the time of the key press.
    const auto zoom_on = [this](const QList<QKeySequence>& keys, auto factor) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        connect(shortcut, &QShortcut::activated, this, [this, factor] { set_zoom(factor()); });
    };
    zoom_on({Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal}, [this] { return zoomFactor() * kZoomStep; });
    zoom_on({Qt::CTRL | Qt::Key_Minus}, [this] { return zoomFactor() / kZoomStep; });
    zoom_on({Qt::CTRL | Qt::Key_0}, [] { return 1.0; });

    // The profile is shared between windows and announces the downloads of all its pages, hence
    // the check for our own.
    connect(page()->profile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* download) {
                if (download->page() == page()) take_download(*download);
            });
}

void WebWindow::set_up_notice(const WindowSettings& settings) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    if (!settings.resizable) setFixedSize(size());
    // With 1920 by 1040 available from the origin and a window of 400 by 200, this is (959, 519)
    // less (199, 99), so the corner lands at (760, 420).
    move(screen()->availableGeometry().center() - rect().center());
    // The menu's "Reload" would wipe out all that the page has been told.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(page(), &QWebEnginePage::windowCloseRequested, this, &WebWindow::close);
}

void WebWindow::take_download(QWebEngineDownloadRequest& download) {
    // The handler picks the full path from the suggested name, or gives none to refuse the
    // download.
    const auto path = handler_.on_download_request(path_from_qt(download.suggestedFileName()));
    if (!path) return download.cancel();
    download.setDownloadDirectory(path_to_qt(path->parent_path()));
    download.setDownloadFileName(path_to_qt(path->filename()));
    // The path is captured by value, as the download ends long after this function has returned.
    connect(&download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, &download, path] {
        const bool complete = download.state() == QWebEngineDownloadRequest::DownloadCompleted;
        handler_.on_download_end(complete ? path : std::nullopt);
    });
    download.accept();
}

void WebWindow::show() {
    QWidget::show();
}

void WebWindow::bring_forward() {
    // Clears only the minimized bit, so a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QWidget::show();
    raise();
    activateWindow();
}

void WebWindow::close() {
    QWidget::close();
}

void WebWindow::closeEvent(QCloseEvent* event) {
    if (role_ == WindowSettings::Role::Dashboard) {
        // The page lives on while hidden, and showing the window again needs no new load.
        event->ignore();
        hide();
    } else {
        // Deletion waits for the event loop; until then this mark tells that the window is
        // finished.
        ended_ = true;
        deleteLater();
    }
}

void WebWindow::evaluate(std::string script) {
    if (!loaded_) return waiting_scripts_.push_back(std::move(script));
    page()->runJavaScript(to_qt(script));
}

void WebWindow::on_loaded() {
    // Must be set before the loop, or each script would just be queued again. It stays set, so
    // scripts during a later load run at once.
    loaded_ = true;
    for (std::string& script : std::exchange(waiting_scripts_, {})) evaluate(std::move(script));
}

void WebWindow::set_zoom(double factor) {
    setZoomFactor(std::clamp(factor, kLeastZoom, kMostZoom));
}

}  // namespace hl::desktop
