#include "LogManager.h"

#include "AppLog.h"

#include <QDir>

#include <cstdlib>
#include <cstring>

namespace {

int levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return lumi::log::DEBUG;
    case QtInfoMsg:
        return lumi::log::INFO;
    case QtWarningMsg:
        return lumi::log::WARNING;
    case QtCriticalMsg:
        return lumi::log::ERR;
    case QtFatalMsg:
        return lumi::log::FATAL;
    }
    return lumi::log::WARNING;
}

void routeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const int level = levelOf(type);
    if (lumi::log::enabled(level)) {
        std::string text;
        if (context.category && std::strcmp(context.category, "default") != 0) {
            text = std::string("[") + context.category + "] ";
        }
        text += message.toStdString();
        // Release builds carry no file, line or function in the context.
        lumi::log::write(level, context.file ? context.file : "qt", context.line,
                         context.function ? context.function : "message", text);
    }
    if (type == QtFatalMsg) {
        lumi::log::flush();
        std::abort();
    }
}

} // namespace

LogManager::LogManager(const QString& folder)
{
    const QString logFolder = folder.isEmpty() ? QDir::tempPath() : folder;
    lumi::log::setEnabled(lumi::log::DEBUG, false);
    if (!lumi::log::initialize(logFolder, filePrefix())) {
        LOG(ERR) << "the log file cannot be created in " << logFolder << "; the log goes to standard error";
    }
    m_previousHandler = qInstallMessageHandler(routeQtMessage);
}

LogManager::~LogManager()
{
    qInstallMessageHandler(m_previousHandler);
    lumi::log::shutdown();
}
