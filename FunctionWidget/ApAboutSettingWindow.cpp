#include "ApAboutSettingWindow.h"

#include "TitleBarDrag.h"
#include "WidgetFont.h"

#include <QEvent>
#include <QFontMetrics>

#include "LumiscopeGa.h"
#include "ButtonTextFit.h"
#include "WidgetAboutSettingHotKeyPage.h"
#include "WidgetAboutSettingNormalPage.h"
#include "ui_ApAboutSettingWindow.h"

namespace {
constexpr int kSmallestTitlePoints = 11;
constexpr int kButtonWidth = 110; // the buttons' least width

using widget_font::setPointSize;
} // namespace

ApAboutSettingWindow::ApAboutSettingWindow(QWidget* parent) : QDialog(parent), ui(new Ui::ApAboutSettingWindow)
{
    m_pNormalPage = new WidgetAboutSettingNormalPage(this);
    m_pHotKeyPage = new WidgetAboutSettingHotKeyPage(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    updateFontSizeForMac();
    TitleBarDrag::attach(this, ui->apAboutSettingTopWidget);
    // The pages replace the form's empty contents widgets (which the scroll areas delete).
    ui->scrollAreaNormal->setWidget(m_pNormalPage);
    ui->scrollAreaNormal->setWidgetResizable(true);
    ui->scrollAreaHotkey->setWidget(m_pHotKeyPage);
    ui->scrollAreaHotkey->setWidgetResizable(true);
    ui->aboutSettingTabWidget->setCurrentIndex(0);
    ui->btnRestoreDefault->hide();
}

ApAboutSettingWindow::~ApAboutSettingWindow()
{
    delete ui;
}

void ApAboutSettingWindow::updateFontSizeForMac()
{
    setPointSize(ui->aboutTitle, 17);
    fitTitleToBar();
    setPointSize(ui->aboutSettingTabWidget, 15);
    fitButtons();
}

void ApAboutSettingWindow::fitButtons()
{
    // The button row shares its width between the two buttons: Done first, then Restore
    // Defaults with what is left (its French and Russian captions are wider than 110 pixels).
    const int row = ui->buttonLayout->parentWidget()->width();
    const int spacing = ui->buttonLayout->spacing();
    button_text::widenToCaption(ui->btnFinished, kButtonWidth, (row - spacing) / 2, 15, 9);
    button_text::widenToCaption(ui->btnRestoreDefault, kButtonWidth, row - spacing - ui->btnFinished->minimumWidth(),
                                15, 9);
}

void ApAboutSettingWindow::fitTitleToBar()
{
    // The title bar leaves the title its height less the layout's margins. On a 96-dpi screen a
    // 17-point line is taller than that and loses the top and the descenders, so the title steps
    // down until its line fits.
    const QMargins margins = ui->titleLayout->contentsMargins();
    const int room = ui->apAboutSettingTopWidget->height() - margins.top() - margins.bottom();
    button_text::stepDownUntil(ui->aboutTitle, ui->aboutTitle->font().pointSize(), kSmallestTitlePoints,
                               [&](const QFont& font) { return QFontMetrics(font).height() <= room; });
}

void ApAboutSettingWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_pNormalPage->updateGaSelected();
}

void ApAboutSettingWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        fitButtons();
    }
}

void ApAboutSettingWindow::on_btnQuit_clicked()
{
    reject();
}

void ApAboutSettingWindow::on_btnRestoreDefault_clicked()
{
    if (ui->aboutSettingTabWidget->currentWidget() != ui->tabHotkey) {
        return;
    }
    m_pHotKeyPage->setAllHotKeyRestoreDefault();
    LumiscopeGa::singleton()->sendClickEvent(QStringLiteral("RestoreDefaults_HotKey"));
}

void ApAboutSettingWindow::on_aboutSettingTabWidget_currentChanged(int /*index*/)
{
    ui->btnRestoreDefault->setVisible(ui->aboutSettingTabWidget->currentWidget() == ui->tabHotkey);
}
