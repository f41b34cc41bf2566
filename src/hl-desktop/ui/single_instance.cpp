/*
 * Uses a file lock to decide whether this process is the first for its user, and a local socket to
 * tell that first one of later launches. Both take their name from one address, fixed in the
 * constructor, so processes with the same identifier and home meet. A claim tries the lock and the
 * socket in turn until one of them answers or the attempts run out.
 */
#include "hl-desktop/ui/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "hl-desktop/logging.h"
#include "hl-desktop/ui/qt_text.h"
#include "hl-platform/known_folders.h"

namespace hl::desktop {
namespace {

// The sleeps alone add up to 100 × 100 ms, so a claim gives up after 10 seconds, or up to 20 if
// connecting uses its full time too.
constexpr int kAttempts = 100;
constexpr int kMillisecondsPerAttempt = 100;

// Two homes under one account hold separate data, and so count as two users.
QString address_for(std::string_view identifier) {
    const QString home = path_to_qt(platform::local_app_data_folder().value_or(""));
    const QByteArray digest = QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha256);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    // Four bytes of the digest make eight hex digits, which keeps the path short: Unix allows a
    // socket path only about a hundred characters.
    return QString("%1/%2-%3").arg(folder, to_qt(identifier), digest.left(4).toHex());
}

}  // namespace

SingleInstance::SingleInstance(std::string_view identifier) : address_(address_for(identifier)) {}

bool SingleInstance::claim(std::function<void()> on_second_launch) {
    // An instance that is starting or ending holds the lock and does not listen.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const auto first = take_lock();
        if (!first) {
            // The port still keeps two instances from one database.
            kDesktopLog.warn("Failed to check for another instance: {}", first.error());
            return true;
        }
        if (*first) {
            listen(std::move(on_second_launch));
            return true;
        }
        QLocalSocket socket;
        socket.connectToServer(address_);
        // The connection is the whole message; no data follows it.
        if (socket.waitForConnected(kMillisecondsPerAttempt)) break;
        QThread::msleep(kMillisecondsPerAttempt);
    }
    return false;
}

platform::IoResult<bool> SingleInstance::take_lock() {
    // Kept in a member, since closing the file would give up the lock.
    HL_TRY_ASSIGN(lock_,
                  platform::File::open(path_from_qt(address_ + ".lock"), platform::OpenMode::OpenOrCreate));
    return lock_->try_lock();
}

void SingleInstance::listen(std::function<void()> on_second_launch) {
    QObject::connect(&server_, &QLocalServer::newConnection, [this, notify = std::move(on_second_launch)] {
        delete server_.nextPendingConnection();
        notify();
    });
    // On Unix a crash leaves the socket's file behind, and listening would fail on it.
    QLocalServer::removeServer(address_);
    if (!server_.listen(address_)) {
        kDesktopLog.warn("Failed to listen for another instance: {}", server_.errorString().toStdString());
    }
}

}  // namespace hl::desktop
