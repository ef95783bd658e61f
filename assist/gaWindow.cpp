/*
 * Shows the consent question and turns each of its three buttons into one word in a file, after
 * which the process ends. The slots differ only in the word and the log message they hand to the
 * shared writer.
 */
#include "gaWindow.h"

#include <QDebug>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdlib>

#include "ui_gaWindow.h"

gaWindow::gaWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    ui = new Ui_gaWindow();
    ui->setupUi(this);
    ui->link->setOpenExternalLinks(true);
    ui->link->setText(QStringLiteral("<a href=") + privacyStatementUrl()
                      + QStringLiteral("><span style='text-decoration: underline; color:#007af4;'>")
                      + QCoreApplication::translate("gaWindow", "LAB_CAM_SETTING_PRIVACY") + QStringLiteral("</span></a>"));
}

gaWindow::~gaWindow()
{
    // Frees only the structure of pointers; the widgets are children of the window and are deleted
    // with it.
    delete ui;
}

QString gaWindow::privacyStatementUrl()
{
    return QStringLiteral("https://www.tessaline.example/software_privacy");
}

// The slot names follow Qt's on_object_signal pattern, by which setupUi connects them; renaming a
// slot or its button breaks the link without a compile error.
void gaWindow::on_btn_ok_clicked()
{
    writeAnswerAndQuit("true", "Cannot open file for writing:");
}

void gaWindow::on_btn_cancel_clicked()
{
    writeAnswerAndQuit("false", "Cannot open file for writing");
}

void gaWindow::on_btnQuit_9_clicked()
{
    writeAnswerAndQuit("false", "Cannot open file for writing");
}

void gaWindow::writeAnswerAndQuit(const char* answer, const char* failureMessage)
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/ga.config");
    QFile file(path);
    // Opening for writing empties the file, so a new answer replaces the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qInfo().noquote() << failureMessage << file.errorString().toLocal8Bit();
        return;
    }
    // The literal word, never a translation: the main program grants consent exactly when
    // the file contains "true", so a translated word could turn a refusal into consent.
    QTextStream out(&file);
    out << answer << "\n";
    // std::exit does not destroy local objects, so the text must be flushed and the file closed by
    // hand before it.
    out.flush();
    file.close();
    std::exit(0);
}
