#include "DialogSrtSource.h"

#include "TitleBarDrag.h"

#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include "SceneChildInfo.h"
#include "SourceWindowServices.h"
#include "ui_DialogSrtSource.h"

// The ring frames, the download codes and the connection picture live in a resource file of
// this library; a static library's resources are registered by hand.
static void initPhoneCastResources()
{
    Q_INIT_RESOURCE(phonecast);
}

DialogSrtSource::DialogSrtSource(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DialogSrtSource)
{
    initPhoneCastResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    updateFontSizeForMac();
    ui->topBackgroundWidget->installEventFilter(this);

    // Frames 1 .. 12 evenly over each cycle, for ever. The ring turns only while the dialog is
    // shown: loading a picture 24 times a second for a hidden dialog is wasted work.
    m_pAnimation = new QPropertyAnimation(this, "imageIndex", this);
    m_pAnimation->setDuration(kRingCycleMs);
    m_pAnimation->setLoopCount(-1);
    for (int i = 1; i <= kRingFrames; ++i) {
        m_pAnimation->setKeyValueAt(double(i - 1) / (kRingFrames - 1), i);
    }

    QObject* notifier = SourceWindowServices::instance()->sceneNotifier();
    if (notifier) {
        connect(notifier, SIGNAL(srtSourceAdd()), this, SLOT(onSrtSourceAdd()));
    }
}

DialogSrtSource::~DialogSrtSource()
{
    delete ui;
}

void DialogSrtSource::updateFontSizeForMac()
{
    QFont f = font();
    f.setPointSize(17);
    ui->label_2->setFont(f);
    ui->label_5->setFont(f);
    ui->label_33->setFont(f);
    f.setPointSize(15);
    ui->label_3->setFont(f);
    ui->label_32->setFont(f);
    ui->aboutSettingTabWidget->setFont(f);
    ui->label_34->setFont(f);
    f.setPointSize(14);
    ui->label->setFont(f);
}

QString DialogSrtSource::ringFramePath(const QString& skin, int index)
{
    return QStringLiteral(":/Resource/%1/UIKit/progess_ring_%2.svg").arg(skin).arg(index);
}

void DialogSrtSource::setImageIndex(int index)
{
    m_nImageIndex = index;
    const QString skin = SourceWindowServices::instance()->skinName();
    if (skin.isEmpty()) {
        return;
    }
    ui->progressLabel->setPixmap(QIcon(ringFramePath(skin, index)).pixmap(ui->progressLabel->size()));
}

void DialogSrtSource::onSrtSourceAdd()
{
    close();
}

void DialogSrtSource::cancelCast()
{
    QString childId = m_strPendingChildId;
    if (childId.isEmpty()) {
        SCENE_CHILD_INFO child;
        SourceWindowServices::instance()->getCurrentChildInfo(child);
        childId = child.strChildId;
    }
    m_strPendingChildId.clear();
    SourceWindowServices::instance()->cancelChangeToSrtSource(childId);
}

void DialogSrtSource::on_cancelButton_clicked()
{
    cancelCast();
}

void DialogSrtSource::on_cancelRightTopButton_clicked()
{
    cancelCast();
}

bool DialogSrtSource::eventFilter(QObject* watched, QEvent* event)
{
    if (TitleBarDrag::filter(this, ui->topBackgroundWidget, watched, event, m_pointPress, m_bIsDragging)) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DialogSrtSource::mouseMoveEvent(QMouseEvent* event)
{
    TitleBarDrag::move(this, event, m_pointPress, m_bIsDragging);
    QDialog::mouseMoveEvent(event);
}

void DialogSrtSource::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}

void DialogSrtSource::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_pAnimation->start();
}

void DialogSrtSource::hideEvent(QHideEvent* event)
{
    m_pAnimation->stop();
    QDialog::hideEvent(event);
}
