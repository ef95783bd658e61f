/*
 * Keeps one process-wide callback in a function-local static, built on first use; install()
 * replaces it, and requestNow() runs it directly in the caller's thread before returning.
 */
#include "ResourceCheckRequest.h"

#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcResourceCheck, "lumi.panels.resourcecheck")

namespace {
ResourceCheckRequest::Request& installed()
{
    static ResourceCheckRequest::Request request;
    return request;
}
} // namespace

namespace ResourceCheckRequest {

void install(Request request)
{
    installed() = std::move(request);
}

void requestNow(const char* panel)
{
    if (!installed()) {
        qCInfo(lcResourceCheck) << panel << "the resource watchdog is not reachable: no immediate check";
        return;
    }
    installed()();
}

} // namespace ResourceCheckRequest
