/*
 * Builds the member service's addresses and reads its client registration from the settings. Every
 * configurable value passes through text(), which supplies the default, and the REST and
 * authorisation addresses both build on serviceBaseUrl(). Nothing is cached, so a changed setting
 * shows at the next call.
 */
#include "MemberServiceSettings.h"

#include <QUrlQuery>

#include "ServiceSettings.h"
#include "downloadFunction.h"

namespace MemberServiceSettings {

namespace {

// An empty value counts as absent: an address has to name something.
QString text(const char* key, const QString& fallback)
{
    // Trimming comes before the emptiness test, so a value of blanks alone also yields the
    // fallback.
    const QString value = ServiceSettings::value(QLatin1String(key), fallback).toString().trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString serviceBaseUrl()
{
    QString base = text("MemberServiceUrl", QStringLiteral("https://member.lumiscope.app"));
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base;
}

QUrl serviceUrl(const QString& path)
{
    return QUrl(serviceBaseUrl() + path, QUrl::StrictMode);
}

QUrl authorizePage(const QString& clientId, const QString& requestId)
{
    QUrl page(text("MemberAuthorizePage", serviceBaseUrl() + QStringLiteral("/api/v2/vexa/authorize")),
              QUrl::StrictMode);
    QUrlQuery query;
    // Encoding first keeps reserved characters inside the value: "a&b" is added as "a%26b" and
    // cannot start another item.
    query.addQueryItem(QStringLiteral("client_id"), QString::fromLatin1(QUrl::toPercentEncoding(clientId)));
    query.addQueryItem(QStringLiteral("request_type"), QStringLiteral("vexa_facebook_login"));
    query.addQueryItem(QStringLiteral("request_id"), QString::fromLatin1(QUrl::toPercentEncoding(requestId)));
    page.setQuery(query);
    return page;
}

QUrl signUpPage()
{
    return QUrl(text("MemberSignUpPage", QStringLiteral("https://www.lumiscope.app/sign-up")), QUrl::StrictMode);
}

QUrl passwordResetPage()
{
    return QUrl(text("MemberPasswordResetPage", QStringLiteral("https://www.lumiscope.app/forgot-password")),
                QUrl::StrictMode);
}

QString clientId()
{
    return text("MemberClientId", QString());
}

QString clientSecret()
{
    return text("MemberClientSecret", QString());
}

bool isAllowedUrl(const QUrl& url)
{
    return downloadFunction::isAllowedUrl(url);
}

} // namespace MemberServiceSettings
