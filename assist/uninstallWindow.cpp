#include "uninstallWindow.h"

#include <QDebug>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdlib>

#include "GlobalSettingController.h"
#include "ui_uninstallWindow.h"

namespace {
void logExit(int exitCode, QProcess::ExitStatus status)
{
    qInfo().noquote() << "removal program ended, exit code" << exitCode
                      << (status == QProcess::NormalExit ? "(normal exit)" : "(crashed)");
}
} // namespace

uninstallWindow::uninstallWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    ui = new Ui_uninstallWindow();
    ui->setupUi(this);
}

uninstallWindow::~uninstallWindow()
{
    delete ui;
    // A removal run that is still going on is left to finish on its own.
    // (deleting a QProcess would kill it).
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        delete m_process;
    }
}

QString uninstallWindow::removalProgram()
{
    const QString configured = GlobalSettingController::singleton()->getUninstallProgram();
    if (!configured.isEmpty()) {
        return configured;
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/deleteFile");
}

void uninstallWindow::on_btn_ok_clicked()
{
    const QString program = removalProgram();
    const QString commandLine = QStringLiteral("\"") + program + QStringLiteral("\"");
    if (!QFileInfo::exists(program)) {
        qInfo().noquote() << "on_btn_ok_clicked" << "File Not Exist" << commandLine;
    }
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // A removal that timed out is still running: a second one would work on the same files.
        qInfo().noquote() << "on_btn_ok_clicked" << "removal program still running" << commandLine;
        return;
    }
    delete m_process;
    m_process = new QProcess();
    QObject::connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), m_process, &logExit);
    // The program path is passed as it is, without a command line to parse: a path with
    // spaces or quotes stays one program name.
    m_process->start(program, QStringList(), QIODevice::ReadWrite);
    if (!m_process->waitForFinished(m_removalTimeoutMs)) {
        qInfo().noquote() << "process failed";
        return;
    }
    if (m_process->state() == QProcess::Running) {
        m_process->kill();
    }
    std::exit(0);
}

void uninstallWindow::on_btn_cancel_clicked()
{
    std::exit(0);
}
