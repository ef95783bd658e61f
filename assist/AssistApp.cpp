/*
 * Brings the companion program from its settings to a running window. The language is chosen
 * first, then the translator and the skin are installed, and only then is the window built, so
 * that its texts are already translated when they are set. The argument count alone decides which
 * of the two windows appears. The caller must have created the application object and set its
 * identity, since the settings folder depends on it.
 */
#include "AssistApp.h"

#include <QDebug>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>

#include "GlobalSettingController.h"
#include "UiResources.h"
#include "gaWindow.h"
#include "uninstallWindow.h"

namespace assist {

const QStringList& knownLanguages()
{
    static const QStringList languages = {
        QStringLiteral("en_US"), QStringLiteral("zh_TW"), QStringLiteral("cs_CZ"), QStringLiteral("de_DE"),
        QStringLiteral("es_ES"), QStringLiteral("it_IT"), QStringLiteral("hu_HU"), QStringLiteral("pt_PT"),
        QStringLiteral("ru_RU"), QStringLiteral("fr_FR"), QStringLiteral("ja_JP"), QStringLiteral("ko_KR"),
        QStringLiteral("zh_CN"), QStringLiteral("pl_PL"), QStringLiteral("nl_NL"), QStringLiteral("th_TH"),
    };
    return languages;
}

QString chooseLanguage(const QString& stored, const QString& systemLocaleName)
{
    QString language = stored;
    // A stored value is used without a look at the table, apart from the dash: "zh-CN" becomes
    // "zh_CN".
    if (language == QLatin1String("Unknown") || language.isEmpty()) {
        language = knownLanguages().first();
        if (!systemLocaleName.contains(QLatin1String("US"))) {
            for (int row = 1; row < knownLanguages().size(); ++row) {
                // Only a full match counts: "de_DE" selects its row, but "de_AT" matches none and
                // stays "en_US". The loop starts at row 1 because row 0 is already the default.
                if (systemLocaleName == knownLanguages().at(row)) {
                    language = knownLanguages().at(row);
                    break;
                }
            }
        }
    }
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    return language;
}

QString translationFile(const QString& appDir, const QString& language)
{
    return appDir + QStringLiteral("/../Resources/TsGa/") + language + QStringLiteral(".qm");
}

std::unique_ptr<QTranslator> installTranslator(const QString& appDir, const QString& language)
{
    qInfo().noquote() << "mPath = " + appDir + QStringLiteral("/../TsGa/") + language + QStringLiteral(".qm");
    const QString file = translationFile(appDir, language);
    qInfo().noquote() << (QFileInfo::exists(file) ? "true" : "false");
    auto translator = std::make_unique<QTranslator>();
    translator->load(file); // a missing file leaves every text as its translation id
    // Qt does not take ownership, so the caller must keep the returned pointer for as long as the
    // texts are needed.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

void applySkin(QApplication& app)
{
    QString sheet = lumi::builtInStyleSheet(GlobalSettingController::singleton()->getStyleName());
    // An empty sheet means that the stored style name has no built-in skin.
    if (sheet.isEmpty()) {
        sheet = lumi::builtInStyleSheet(QStringLiteral("Skin00"));
    }
    app.setStyleSheet(sheet);
}

std::unique_ptr<QMainWindow> createWindow(int argumentCount)
{
    if (argumentCount == 1) {
        return std::make_unique<uninstallWindow>();
    }
    // The consent window writes "ga.config" into the application-data folder.
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QDir folder(appData);
    // QFile creates a missing file but not a missing folder, so without this step the consent
    // answer could not be saved on a first start.
    if (!folder.exists()) {
        QDir().mkpath(folder.absolutePath());
    }
    return std::make_unique<gaWindow>();
}

int run(QApplication& app, int argumentCount, const QString& appDir)
{
    const QString language =
        chooseLanguage(GlobalSettingController::singleton()->getAppLanguage(), QLocale::system().name());
    std::unique_ptr<QTranslator> translator = installTranslator(appDir, language);
    applySkin(app);
    std::unique_ptr<QMainWindow> window = createWindow(argumentCount);
    window->show();
    // The windows' buttons normally leave through std::exit, so the lines below run only when the
    // event loop itself ends, for example after the window is closed another way.
    const int result = app.exec();
    // The window goes before the translator, so it is no longer there to handle the language
    // change that the removal announces.
    window.reset();
    QCoreApplication::removeTranslator(translator.get());
    return result;
}

} // namespace assist
