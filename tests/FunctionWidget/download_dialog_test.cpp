// The download progress dialog: its result for every way a download ends, the progress
// shown, an empty job list (the probe alone, no window), a real download from a server on
// 127.0.0.1, and the close cross during a download that hangs (the dialog is then destroyed
// with its worker thread still running).
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include "DownloadFileDialog.h"
#include "EffectTestSupport.h"
#include "UiTestSupport.h"
#include "ui_DownloadFileDialog.h"

using namespace effect_test;

namespace {

class Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Server::instance().port(), 0) << "test server did not start";
        configureServers();
        ASSERT_TRUE(m_folder.isValid());
    }
    QTemporaryDir m_folder;
};

} // namespace

// How each report of the downloader ends the dialog.
TEST_F(Dialog, EachEndOfTheDownloadGivesItsResult)
{
    struct Case {
        const char* slot;
        int argument; // -100: none
        int result;
    } cases[] = {
        {"allDownloadFinished", 0, 0},   {"allDownloadFinished", 3, 0},  {"allDownloadFinished", -1, -2},
        {"allDownloadFinished", -2, -3}, {"checkInternetFail", -100, -2}, {"checkServerFail", -100, -3},
        {"on_btnCancel_clicked", -100, -1}, {"on_btnQuit_clicked", -100, -1},
    };
    for (const Case& c : cases) {
        DownloadFileDialog dialog;
        dialog.setResult(12345);
        bool invoked = false;
        if (c.argument == -100 && QByteArray(c.slot) == "checkServerFail") {
            invoked = QMetaObject::invokeMethod(&dialog, c.slot, Q_ARG(QString, QStringLiteral("boom")));
        } else if (c.argument == -100) {
            invoked = QMetaObject::invokeMethod(&dialog, c.slot);
        } else {
            invoked = QMetaObject::invokeMethod(&dialog, c.slot, Q_ARG(int, c.argument));
        }
        ASSERT_TRUE(invoked) << c.slot;
        EXPECT_EQ(dialog.result(), c.result) << c.slot << " " << c.argument;
    }
}

// The bar and the number beside the per-cent sign follow the reported progress.
TEST_F(Dialog, ProgressShowsTheReportedPercentage)
{
    DownloadFileDialog dialog;
    Ui::DownloadFileDialog* ui = dialog.form();
    EXPECT_EQ(ui->persentNumber->text(), QStringLiteral("0"));
    for (qint64 percent : {37, 99, 5}) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "downloadPersent", Q_ARG(qint64, percent), Q_ARG(qint64, 10)));
        EXPECT_EQ(ui->progressBar->value(), percent);
        EXPECT_EQ(ui->persentNumber->text(), QString::number(percent));
        EXPECT_EQ(ui->persent->text(), QStringLiteral("%"));
    }
    // -1 (nothing yet) shows 0.
    QMetaObject::invokeMethod(&dialog, "downloadPersent", Q_ARG(qint64, -1), Q_ARG(qint64, 10));
    EXPECT_EQ(ui->progressBar->value(), 0);
    EXPECT_EQ(ui->title->font().pointSize(), 14);
    EXPECT_EQ(ui->title_2->font().pointSize(), 15);
    EXPECT_EQ(ui->btnCancel->font().pointSize(), 15);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.effectListUrl, Server::instance().url(QStringLiteral("/world/interaction/face/facelist.json")));
}

// An empty job list only probes: 1 when the address answers, -2 when nothing listens; the
// window never shows.
TEST_F(Dialog, AnEmptyListOnlyProbesTheNetwork)
{
    writeFile(Server::instance().root() + QStringLiteral("/probe.json"), "{}");
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    struct Case {
        QString url;
        int result;
    } cases[] = {
        {Server::instance().url(QStringLiteral("/probe.json")), 1},
        {QStringLiteral("http://127.0.0.1:%1/probe.json").arg(deadPort), -2},
        {QString(), -2}, // no server configured
    };
    for (const Case& c : cases) {
        DownloadFileDialog dialog;
        dialog.effectListUrl = c.url;
        bool shown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { shown = shown || dialog.isVisible(); });
        watch.start(5);
        EXPECT_EQ(dialog.start({}), c.result) << c.url.toStdString();
        EXPECT_FALSE(shown);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// A real download: the file arrives, the bar ends full of what was reported, result 0.
TEST_F(Dialog, ARealDownloadEndsWithZeroAndTheFileSaved)
{
    QByteArray content(300000, 'x');
    writeFile(Server::instance().root() + QStringLiteral("/files/data.bin"), content);
    downloadItem item(Server::instance().url(QStringLiteral("/files/data.bin")));
    item.strSavePath = m_folder.path();
    item.nFileSize = content.size();
    QWidget parent;
    auto* dialog = new DownloadFileDialog(&parent);
    dialog->effectListUrl = Server::instance().url(QStringLiteral("/files/data.bin"));
    EXPECT_EQ(dialog->start({item}), 0);
    QFile saved(m_folder.path() + QStringLiteral("/data.bin"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), content);
    delete dialog; // the worker thread still runs: it is stopped, nothing aborts
}

// The close cross during a download that hangs: -1, the partial file is not kept, and the
// dialog can be destroyed while its worker thread runs.
TEST_F(Dialog, TheCloseCrossCancelsAHangingDownload)
{
    downloadItem item(Server::instance().url(QStringLiteral("/stall/big.bin")));
    item.strSavePath = m_folder.path();
    item.nFileSize = 1000000;
    auto* dialog = new DownloadFileDialog;
    dialog->effectListUrl = Server::instance().url(QStringLiteral("/world/interaction/face/facelist.json"));
    // Wait for the first bytes before closing, so the request is really running.
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!pressed && dialog->isVisible() && QFileInfo::exists(m_folder.path() + QStringLiteral("/big.bin.part"))) {
            pressed = true;
            QTest::mouseClick(dialog->form()->btnQuit, Qt::LeftButton);
        }
    });
    poll.start(20);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the download never started";
        dialog->form()->btnCancel->click();
    });
    guard.start(60000);
    EXPECT_EQ(dialog->start({item}), -1);
    EXPECT_TRUE(pressed);
    delete dialog;
    EXPECT_FALSE(QFileInfo::exists(m_folder.path() + QStringLiteral("/big.bin")));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(m_folder.path() + QStringLiteral("/big.bin.part")); }, 10000));
}

// Dragging the title strip keeps the grabbed point under the pointer.
TEST_F(Dialog, DraggingTheTitleStripMovesTheDialog)
{
    DownloadFileDialog dialog;
    dialog.move(100, 100);
    dialog.show();
    QWidget* strip = dialog.form()->diaglogTopWidget;
    const QPoint grab(20, 10);
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, grab);
    const QPoint local = strip->mapTo(&dialog, grab) + QPoint(30, 40);
    QMouseEvent move(QEvent::MouseMove, local, dialog.mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    EXPECT_EQ(dialog.pos(), QPoint(130, 140));
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, grab);
    QMouseEvent after(QEvent::MouseMove, local + QPoint(50, 50), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &after);
    EXPECT_EQ(dialog.pos(), QPoint(130, 140));
}

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
