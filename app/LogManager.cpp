#include "LogManager.h"

#include "AppLog.h"

#include <QDir>

LogManager::LogManager(const QString& folder)
{
    const QString logFolder = folder.isEmpty() ? QDir::tempPath() : folder;
    lumi::log::setEnabled(lumi::log::DEBUG, false);
    if (!lumi::log::initialize(logFolder, filePrefix())) {
        LOG(ERR) << "the log file cannot be created in " << logFolder << "; the log goes to standard error";
    }
}

LogManager::~LogManager()
{
    lumi::log::shutdown();
}
