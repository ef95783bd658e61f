#include "DialogSrtSource.h"

#include "TitleBarDrag.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QPropertyAnimation>

#include "SceneChildInfo.h"
#include "SourceWindowServices.h"
#include "WidgetFont.h"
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
    TitleBarDrag::attach(this, ui->topBackgroundWidget);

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
    widget_font::setPointSize({ui->label_2, ui->label_5, ui->label_33}, font(), 17);
    widget_font::setPointSize({ui->label_3, ui->label_32, ui->aboutSettingTabWidget, ui->label_34}, font(), 15);
    widget_font::setPointSize(ui->label, font(), 14);
}

namespace {
// A text's whole in its label: one line within the width, or, word-wrapped, within the label's
// contents (a word too long for a line counts as not fitting).
bool showsWhole(const QLabel* label)
{
    const QRect room = label->contentsRect();
    const QFontMetrics metrics(label->font());
    if (!label->wordWrap()) {
        return metrics.horizontalAdvance(label->text()) <= room.width();
    }
    const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                                              int(label->alignment()) | Qt::TextWordWrap, label->text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// Whether a widget lies within each of its ancestors up to the top one, at the bottom: a strip
// of fixed or largest height does not cut it off.
bool insideItsStrips(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* w = widget; w != top && w->parentWidget(); w = w->parentWidget()) {
        if (w->geometry().bottom() >= w->parentWidget()->height()) {
            return false;
        }
    }
    return true;
}
} // namespace

void DialogSrtSource::fitTexts()
{
    updateFontSizeForMac();
    if (!isVisible()) {
        return; // the places are known once laid out
    }
    constexpr int kSmallestPoints = 9;
    const QList<QLabel*> texts{ui->label,    ui->label_2,  ui->label_3,  ui->label_5,
                               ui->label_33, ui->label_32, ui->label_34};
    QMap<QLabel*, int> regular;
    for (QLabel* label : texts) {
        regular.insert(label, label->font().pointSize());
    }
    auto setPoints = [](QLabel* label, int points) { widget_font::setPointSize(label, points); };
    // Lays the dialog out and names the texts that do not show whole (in their label and in
    // every strip around it), and those that push a part of fixed size out of its place.
    auto crowded = [this, &texts] {
        // A word-wrapped text asks for the height its lines take at its fixed width (the
        // layouts would give it no more than a guess of its own).
        for (QLabel* label : texts) {
            if (label->wordWrap()) {
                const QMargins margins = label->contentsMargins();
                const int width = label->contentsRect().width();
                const QRect needed = QFontMetrics(label->font()).boundingRect(
                    QRect(0, 0, width, 100000), int(label->alignment()) | Qt::TextWordWrap, label->text());
                label->setMinimumHeight(needed.height() + margins.top() + margins.bottom());
            }
        }
        // The nested layouts follow changed texts at once, inner ones first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ui->containerWidget->layout()->activate();
        QList<QLabel*> found;
        for (QLabel* label : texts) {
            if (!showsWhole(label) || !insideItsStrips(label, ui->containerWidget)) {
                found << label;
            }
        }
        // Everything at its least height fits the dialog (else the layout squeezes the
        // download codes' page and the strips below), and the last text fits its block above
        // the connection picture.
        if (ui->containerWidget->layout()->totalMinimumSize().height() > ui->containerWidget->height()) {
            found << ui->label_3 << ui->label_32 << ui->label_34;
        }
        if (ui->widget_7->layout()->totalMinimumSize().height() > ui->widget_7->maximumHeight()) {
            found << ui->label_34;
        }
        return found;
    };
    // One point at a time off the largest crowded text, until none is crowded (or all are at
    // the floor)...
    for (;;) {
        QLabel* largest = nullptr;
        for (QLabel* label : crowded()) {
            const int points = label->font().pointSize();
            if (points > kSmallestPoints && (!largest || points > largest->font().pointSize())) {
                largest = label;
            }
        }
        if (!largest) {
            break;
        }
        setPoints(largest, largest->font().pointSize() - 1);
    }
    // ...then, while the dialog was crowded others were too, so each text takes back a point at
    // a time towards its regular size as long as everything still fits.
    for (bool grew = true; grew;) {
        grew = false;
        for (QLabel* label : texts) {
            const int points = label->font().pointSize();
            if (points >= regular.value(label)) {
                continue;
            }
            setPoints(label, points + 1);
            if (crowded().isEmpty()) {
                grew = true;
            } else {
                setPoints(label, points);
            }
        }
    }
    crowded(); // the layout of the sizes kept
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

void DialogSrtSource::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        fitTexts();
    }
}

void DialogSrtSource::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitTexts();
    m_pAnimation->start();
}

void DialogSrtSource::hideEvent(QHideEvent* event)
{
    m_pAnimation->stop();
    QDialog::hideEvent(event);
}
