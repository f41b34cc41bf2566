#include "hl-desktop/ui/qt_toolkit.h"

#include <QDir>
#include <QKeyEvent>
#include <QLibrary>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "hl-base/log.h"
#include "hl-base/scope_exit.h"
#include "hl-desktop/dirs.h"
#include "hl-desktop/ui/fetch.h"
#include "hl-desktop/ui/opener.h"
#include "hl-desktop/ui/qt_text.h"
#include "hl-platform/display.h"
#include "hl-platform/environment.h"
#include "hl-platform/file_system.h"
#include "hl-platform/toast/toast.h"
#include "hl-program/fatal.h"

// The icons lie in a static library, from which the linker takes only what is asked for. The macro cannot be
// used inside a namespace.
static void load_icons() {
    Q_INIT_RESOURCE(icons);
}

namespace hl::desktop {
namespace {

// While the application object is made: Qt gives up there when it finds no display, and its own words
// then blame a missing plug-in, which reinstalling would not bring back.
std::atomic<bool> finding_display = false;

constexpr std::string_view kNoDisplay =
    "Error: there is no display to show the window and the tray icon on; hl-desktop --daemon runs without "
    "one";

// Qt would abort where it cannot go on, above all when there is no display.
void on_qt_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    constexpr log::Target kLog{"hl_desktop_lib::qt"};
    if (type == QtFatalMsg && finding_display && !platform::has_display()) program::fatal_stop(kNoDisplay);
    // Qt's own words, over lines of its own.
    if (type == QtFatalMsg) program::fatal_stop(log::Lines{message.trimmed().toStdString()});
    kLog.log(type == QtCriticalMsg ? log::Level::Warn : log::Level::Debug, "{}", message.toStdString());
}

// Qt shows on the desktop's display unless it is told to draw elsewhere, as into memory or a frame buffer.
bool shows_on_a_display() {
    const std::string chosen = platform::get_env("QT_QPA_PLATFORM").value_or("");
    return chosen.empty() || chosen.starts_with("xcb") || chosen.starts_with("wayland");
}

QIcon application_icon() {
    load_icons();
    QIcon icon;
    for (const QFileInfo& file : QDir(":/icons").entryInfoList()) icon.addFile(file.filePath());
    return icon;
}

// The plug-in lies at the same place beside the program in the build tree and in an installed one. It is
// never unloaded.
Result<std::unique_ptr<WebEngine>> load_web_engine() {
    QLibrary plugin(QDir(QCoreApplication::applicationDirPath()).filePath(HL_WEB_PLUGIN));
    const QFunctionPointer create = plugin.resolve(kCreateWebEngine);
    if (!create) return fail(plugin.errorString().toStdString());
    return std::unique_ptr<WebEngine>(reinterpret_cast<CreateWebEngine*>(create)(runtime_dir() / "webview"));
}

// Qt makes a lone button the escape button as well, and Escape then clicks it: "OK" would be taken for a yes.
// Here Escape does what the window's close button does, and only the accept button itself confirms.
class AnswerBox final : public QMessageBox {
public:
    AnswerBox(Icon icon, const QString& title, const QString& text, const QString& accept_label)
        : QMessageBox(icon, title, text), accept_(addButton(accept_label, AcceptRole)) {
        setDefaultButton(accept_);
        // Unlike the button's own signal, this comes before the box reports that it has finished.
        connect(this, &QMessageBox::buttonClicked, this,
                [this](const QAbstractButton* button) { confirmed_ = button == accept_; });
    }

    [[nodiscard]] bool confirmed() const { return confirmed_; }

private:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            close();
        } else {
            QMessageBox::keyPressEvent(event);
        }
    }

    QPushButton* accept_;
    bool confirmed_ = false;
};

}  // namespace

void stop_unless_there_is_a_display() {
    if (!platform::has_display() && shows_on_a_display()) program::fatal_stop(kNoDisplay);
}

// The receiver of every callback, which background threads can still ask for when the toolkit is gone.
struct QtToolkit::Inbox {
    void post(Task task) {
        const std::lock_guard lock(mutex);
        if (receiver) QMetaObject::invokeMethod(receiver.get(), std::move(task), Qt::QueuedConnection);
    }

    void close() {
        std::unique_lock lock(mutex);
        const auto last = std::move(receiver);
        lock.unlock();
    }

    std::mutex mutex;
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
};

QtToolkit::QtToolkit(const AppConfig& config, WebPages web_pages)
    : program_name_(config.product_name), web_pages_(web_pages) {
    qInstallMessageHandler(on_qt_message);
    // The web engine needs this, and it cannot be set once the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, web_pages == WebPages::Possible);
    QCoreApplication::setApplicationName(to_qt(config.product_name));
    QCoreApplication::setApplicationVersion(to_qt(config.version));
    finding_display = true;
    application_ = std::make_unique<QApplication>(argc_, argv_.data());
    finding_display = false;
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(application_icon());
    inbox_ = std::make_shared<Inbox>();
    tray_.emplace();
}

QtToolkit::~QtToolkit() {
    inbox_->close();
}

Ending QtToolkit::run(FunctionRef<void()> shut_down) {
    const QObject scope;
    QObject::connect(application_.get(), &QCoreApplication::aboutToQuit, &scope, [&] {
        inbox_->close();
        tray_.reset();
        shut_down();
        web_engine_.reset();
    });

    // Qt calls exit() when the display goes away, as it does at logout. The calling thread's own objects are
    // the first that exit() destroys, so the rest of the program is still whole then.
    thread_local std::optional<FunctionRef<void()>> unfinished;
    thread_local const ScopeExit on_exit([] {
        if (!unfinished) return;
        (*unfinished)();
        std::_Exit(EXIT_FAILURE);
    });
    unfinished = shut_down;
    QApplication::exec();
    unfinished.reset();
    return ending_;
}

void QtToolkit::post(Task task) {
    inbox_->post(std::move(task));
}

void QtToolkit::run_in_background(std::function<Task()> work) {
    std::thread([inbox = inbox_, work = std::move(work)] { inbox->post(work()); }).detach();
}

// From the loop itself, so that no page or menu is destroyed while it is calling us.
void QtToolkit::leave(Ending ending) {
    ending_ = ending;
    post([] { QCoreApplication::exit(); });
}

Result<Window*> QtToolkit::create_window(const WindowSettings& settings, PageHandler& handler) {
    if (web_pages_ == WebPages::Never) return fail("this mode shows no windows");
    if (!web_engine_) {
        HL_TRY_ASSIGN(web_engine_, load_web_engine());
    }
    return &web_engine_->create_window(settings, handler);
}

Window* QtToolkit::find_window(std::string_view label) {
    return web_engine_ ? web_engine_->find_window(label) : nullptr;
}

void QtToolkit::show_dialog(Dialog dialog) {
    const auto icon = dialog.kind == Dialog::Kind::Error ? QMessageBox::Critical : QMessageBox::Information;
    auto* box = new AnswerBox(icon, to_qt(dialog.title), to_qt(dialog.message), to_qt(dialog.accept_label));
    box->setTextFormat(Qt::PlainText);
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (dialog.reject_label) box->addButton(to_qt(*dialog.reject_label), QMessageBox::RejectRole);

    QObject::connect(box, &QDialog::finished, inbox_->receiver.get(),
                     [box, answer = std::move(dialog.on_answer)] {
                         if (answer) answer(box->confirmed());
                     });
    QObject::connect(inbox_->receiver.get(), &QObject::destroyed, box, &QWidget::close);
    box->show();
}

Result<> QtToolkit::show_notification(const std::string& title, const std::string& body) {
    return platform::show_toast({.application = "Horalog", .title = title, .body = body});
}

void QtToolkit::show_tray(const std::string& tooltip, std::function<void(const std::string& id)> on_click) {
    tray_->show(tooltip, std::move(on_click));
}

void QtToolkit::set_tray_menu(const std::vector<MenuItem>& menu) {
    tray_->set_menu(menu);
}

void QtToolkit::set_tray_checkmark(const std::string& id, bool checked) {
    tray_->set_checkmark(id, checked);
}

Result<> QtToolkit::open_url(std::string_view url) {
    return open_with_default_handler(QUrl(to_qt(url)));
}

Result<> QtToolkit::open_path(const std::filesystem::path& path) {
    return open_with_default_handler(QUrl::fromLocalFile(path_to_qt(path)));
}

Result<> QtToolkit::reveal_path(const std::filesystem::path& path) {
    return platform::canonical_path(path)
        .map_error(&platform::IoError::text)
        .and_then(select_in_file_manager);
}

void QtToolkit::fetch(Fetch request) {
    start_fetch(std::move(request), *inbox_->receiver);
}

}  // namespace hl::desktop
