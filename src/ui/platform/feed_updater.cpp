/*
 * Checks a feed URL fixed at build time for a newer version. checkForUpdates sends one GET with a
 * transfer timeout and aborts it once more than the size cap has arrived. When the reply finishes,
 * it parses the body with UpdateFeed, compares the version with AppIdentity's, and passes one of
 * three texts to tell. setChecking keeps checking_ set while a reply is pending, and emits
 * canCheckChanged only when canCheckForUpdates actually flips.
 */
#include "ui/platform/feed_updater.hpp"

#include "platform/desktop/app_identity.hpp"
#include "shell/update_feed.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace sorvin {

namespace {
// A feed is a few bytes; anything larger is not one.
constexpr qint64 maximumFeedSize = 64 * 1024;
constexpr int timeoutMilliseconds = 15000;

// The default tell is a modal box over the active window, with plain text the user can select, so
// a version or URL in it can be copied.
void showMessage(const QString& message) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Sorvin"));
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}
} // namespace

FeedUpdater::FeedUpdater(QUrl feed, QObject* parent)
    : QObject(parent), tell(showMessage), feed_(std::move(feed)), network_(new QNetworkAccessManager(this)) {}

FeedUpdater::~FeedUpdater() = default;

std::unique_ptr<Updater> FeedUpdater::fromBuild() {
    return std::make_unique<FeedUpdater>(QUrl(QStringLiteral(SORVIN_UPDATE_FEED_URL)));
}

bool FeedUpdater::canCheckForUpdates() const {
    // An empty or malformed URL, as when the build names no feed, disables checking for good;
    // otherwise only a pending check does.
    return feed_.isValid() && !feed_.isEmpty() && !checking_;
}

void FeedUpdater::setChecking(bool checking) {
    // Comparing before with after keeps canCheckChanged silent when the URL is unusable, since the
    // answer is false either way.
    const bool before = canCheckForUpdates();
    checking_ = checking;
    if (before != canCheckForUpdates()) canCheckChanged.emit(canCheckForUpdates());
}

void FeedUpdater::checkForUpdates() {
    if (!canCheckForUpdates()) return;
    setChecking(true);
    QNetworkRequest request(feed_);
    request.setTransferTimeout(timeoutMilliseconds);
    QNetworkReply* reply = network_->get(request);
    // The reply is the receiver, so this connection goes with the reply. An abort ends the reply
    // with an error, which leaves the body empty.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumFeedSize) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Deleted later, not at once, because this runs inside the reply's own signal.
        reply->deleteLater();
        // Checking ends before tell runs, so listeners hear that a check is possible again before
        // the modal box opens its own event loop.
        setChecking(false);
        const QByteArray body =
            reply->error() == QNetworkReply::NoError ? reply->read(maximumFeedSize) : QByteArray();
        const auto feed =
            UpdateFeed::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        if (!feed) {
            tell(QStringLiteral("アップデートを確認できませんでした。"));
        } else if (UpdateFeed::isNewer(feed->version, AppIdentity::version())) {
            QString message =
                QStringLiteral("新しいバージョン %1 があります。").arg(QString::fromStdString(feed->version));
            if (!feed->url.empty()) message += QStringLiteral("\n") + QString::fromStdString(feed->url);
            tell(message);
        } else {
            tell(QStringLiteral("Sorvin %1 は最新のバージョンです。")
                     .arg(QString::fromStdString(AppIdentity::version())));
        }
    });
}

} // namespace sorvin
