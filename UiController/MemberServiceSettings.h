// MemberServiceSettings: where the member log-in goes, kept in the group "Services" of
// "config.ini" (ServiceSettings) so that a deployment can point the program elsewhere without
// a new build. Every value has its default while its key is absent; values are read at each
// call.
//
//   MemberServiceUrl          https://member.lumiscope.app       REST calls under /api/v2/vexa/
//   MemberAuthorizePage       <MemberServiceUrl>/api/v2/vexa/authorize   Facebook log-in page
//   MemberSignUpPage          https://www.lumiscope.app/sign-up
//   MemberPasswordResetPage   https://www.lumiscope.app/forgot-password
//   MemberClientId            (empty: not configured)            the service's registration
//   MemberClientSecret        (empty: not configured)            of this application
//
// Addresses must be https; plain http to 127.0.0.1 only with "Services/AllowLoopbackHttp"
// (tests' local servers), the same rule as the downloads.
#pragma once

#include <QString>
#include <QUrl>

namespace MemberServiceSettings {

// Scheme, host and any leading path, without a trailing "/".
QString serviceBaseUrl();
// The REST address of a path such as "/api/v2/vexa/login/".
QUrl serviceUrl(const QString& path);
// The authorisation page for a request id, with client id, request type and request id as
// encoded query items.
QUrl authorizePage(const QString& clientId, const QString& requestId);
QUrl signUpPage();
QUrl passwordResetPage();
QString clientId();
QString clientSecret();

// https with a host, or http to 127.0.0.1 while the test switch is on.
bool isAllowedUrl(const QUrl& url);

} // namespace MemberServiceSettings
