#include "hl-desktop/ui/fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "hl-base/text.h"
#include "hl-desktop/ui/qt_text.h"

namespace hl::desktop {
namespace {

constexpr int kSilenceLimitMilliseconds = 60'000;

// 0 until there is one.
int status_of(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool is_success(int status) {
    return status >= 200 && status <= 299;
}

QNetworkRequest request_for(const Fetch& fetch) {
    QNetworkRequest request(QUrl(to_qt(fetch.url)));
    request.setRawHeader("Accept", QByteArray::fromStdString(fetch.accept));
    request.setRawHeader("User-Agent", QByteArray::fromStdString(fetch.user_agent));
    // Otherwise the length would not be that of the pieces.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(kSilenceLimitMilliseconds);
    return request;
}

Result<int> outcome_of(const QNetworkReply& reply) {
    const int status = status_of(reply);
    if (status == 0 || (is_success(status) && reply.error() != QNetworkReply::NoError)) {
        return fail(reply.error() == QNetworkReply::NoError ? "not an HTTP answer"
                                                            : reply.errorString().toStdString());
    }
    return status;
}

}  // namespace

void start_fetch(Fetch fetch, QObject& owner) {
    // One for each request, so that its thread and connections do not stay for the rest of the day.
    auto* network = new QNetworkAccessManager(&owner);
    QNetworkReply* reply = network->get(request_for(fetch));
    QObject::connect(reply, &QNetworkReply::readyRead, &owner, [reply, on_piece = std::move(fetch.on_piece)] {
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty() || !is_success(status_of(*reply))) return;
        on_piece({piece.constData(), static_cast<std::size_t>(piece.size())},
                 parse_integer<std::uint64_t>(reply->rawHeader("Content-Length").toStdString()));
    });
    QObject::connect(reply, &QNetworkReply::finished, &owner,
                     [network, reply, on_end = std::move(fetch.on_end)] {
                         network->deleteLater();
                         on_end(outcome_of(*reply));
                     });
}

}  // namespace hl::desktop
