// Runs a check in English, in German and in Russian (the languages with the longest words) under
// either skin: the bundle's translation installed and the skin's style sheet on the application,
// both taken off again afterwards.
#pragma once

#include <functional>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

#include "UiResources.h"

namespace panels::test {

inline void forEachLanguageAndSkin(const std::function<void()>& check)
{
    for (const char* language : {"en_US", "de_DE", "ru_RU"}) {
        QTranslator translator;
        if (!translator.load(qEnvironmentVariable("LUMI_BUNDLE_DIR") +
                             QStringLiteral("/Resources/Ts/%1.qm").arg(QLatin1String(language)))) {
            ADD_FAILURE() << "no translation file for " << language;
            continue;
        }
        QCoreApplication::installTranslator(&translator);
        for (const char* skin : {"Skin00", "Skin01"}) {
            SCOPED_TRACE(std::string(language) + " " + skin);
            qApp->setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
            check();
        }
        qApp->setStyleSheet(QString());
        QCoreApplication::removeTranslator(&translator);
    }
}

} // namespace panels::test
