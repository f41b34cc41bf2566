#pragma once

#include <QWebEngineView>
#include <string>
#include <vector>

#include "hl-desktop/shell/windows/window.h"

class QWebEngineProfile;

namespace hl::desktop {

class WebWindow final : public QWebEngineView, public Window {
public:
    WebWindow(const WindowSettings& settings, QWebEngineProfile& profile, PageHandler& handler);

    // A notice that has been closed waits for its deletion, and is no longer found.
    [[nodiscard]] bool answers_to(std::string_view label) const { return !ended_ && label_ == label; }

    void show() override;
    void bring_forward() override;
    void close() override;
    void evaluate(std::string script) override;
    void set_zoom(double factor) override;

private:
    void closeEvent(QCloseEvent* event) override;

    void set_up_dashboard();
    void set_up_notice(const WindowSettings& settings);
    void take_download(QWebEngineDownloadRequest& download);
    void on_loaded();

    std::string label_;
    WindowSettings::Role role_;
    PageHandler& handler_;
    bool loaded_ = false;
    bool ended_ = false;
    std::vector<std::string> waiting_scripts_;
};

}  // namespace hl::desktop
