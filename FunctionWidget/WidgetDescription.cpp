/*
 * Builds a pair of text buttons at the place of each side-bar button it is given, and wires the
 * pair to that button, its carrier. A snapshot of everything the rows depend on decides whether
 * they are kept or built anew. Presses and hovers on a normal row travel to the carrier through
 * signals, and the carrier's signals in turn swap the normal row for the highlighted one at the
 * same place.
 */
#include "WidgetDescription.h"

#include <QApplication>
#include <QResizeEvent>

#include "ui_WidgetDescription.h"

namespace {
constexpr int kRowWidth = 220;
constexpr int kRowHeight = 38;
constexpr int kRowPixelSize = 16;
} // namespace

WidgetDescription::WidgetDescription(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetDescription)
{
    ui->setupUi(this);
}

WidgetDescription::~WidgetDescription()
{
    delete ui;
}

void WidgetDescription::updateDescription(QList<DesButton*> fixList, QList<DesButton*> deviceList, int deviceOffset,
                                          QList<DesButton*> publicList, int publicOffset)
{
    QList<RowSource> sources;
    const auto add = [&sources](const QList<DesButton*>& carriers, int yOffset, bool connectEmpty) {
        for (DesButton* carrier : carriers) {
            // The offsets and flags recorded here have to match those given to addRows below;
            // otherwise a change could leave outdated rows standing.
            sources.append({carrier, carrier->mText, carrier->mRect, yOffset, carrier->isEnabled(), connectEmpty});
        }
    };
    add(fixList, 0, false);
    add(deviceList, deviceOffset, true);
    add(publicList, publicOffset, true);
    // The snapshot holds each carrier in a QPointer, which turns null when the button is
    // destroyed, so a new button at the same address still counts as a change.
    if (!m_rows.isEmpty() && sources == m_sources) {
        return;
    }
    m_sources = sources;

    for (DesButton* row : qAsConst(m_rows)) {
        // Disconnected first, so that nothing the row emits while being hidden or destroyed
        // reaches its carrier. The connections from the carrier to the row end with the delete.
        row->disconnect();
        row->hide();
        delete row;
    }
    m_rows.clear();

    for (DesButton* carrier : fixList) {
        addRows(carrier, 0, false);
    }
    for (DesButton* carrier : deviceList) {
        addRows(carrier, deviceOffset, true);
    }
    for (DesButton* carrier : publicList) {
        addRows(carrier, publicOffset, true);
    }
}

void WidgetDescription::addRows(DesButton* carrier, int yOffset, bool connectEmpty)
{
    QFont font = QApplication::font();
    font.setPixelSize(kRowPixelSize);
    // A carrier at y 120 in an area with offset 300 gets its rows at y 420; only the position of
    // mRect is used, as the size is fixed.
    const QPoint at(carrier->mRect.x(), carrier->mRect.y() + yOffset);

    // Each row's class is written out where it is made, so that the skins' check finds it.
    const auto placeRow = [&](DesButton* row, bool visible) {
        row->setText(carrier->mText);
        row->setFont(font);
        row->setFixedSize(kRowWidth, kRowHeight);
        row->move(at);
        row->setVisible(visible);
        m_rows.append(row);
    };
    auto* normal = new DesButton(ui->desWidget);
    normal->setProperty("cssClass", QStringLiteral("desBtn00"));
    placeRow(normal, true);
    auto* highlighted = new DesButton(ui->desWidget);
    highlighted->setProperty("cssClass", QStringLiteral("desBtn00_Oppsite"));
    placeRow(highlighted, false);

    // An empty fixed row, and the row of a function that is not available (its carrier is
    // disabled), show as disabled and relay nothing.
    if ((!connectEmpty && carrier->mText.isEmpty()) || !carrier->isEnabled()) {
        normal->setEnabled(false);
        return;
    }
    // An enabled carrier without text gets here too when it comes from the device or public list.
    connect(normal, &QPushButton::pressed, carrier, &DesButton::pressOccur);
    connect(normal, &DesButton::passEnterEventSignal, carrier, &DesButton::passEnterEventSlot);
    connect(normal, &DesButton::passLeaveEventSignal, carrier, &DesButton::passLeaveEventSlot);
    connect(carrier, &DesButton::showEnterEventLeftToRight, normal, &QWidget::hide);
    connect(carrier, &DesButton::showEnterEventLeftToRight, highlighted, &QWidget::show);
    connect(carrier, &DesButton::showLeaveEventLeftToRight, normal, &QWidget::show);
    connect(carrier, &DesButton::showLeaveEventLeftToRight, highlighted, &QWidget::hide);
}

void WidgetDescription::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->desWidget->setFixedHeight(height());
}

void WidgetDescription::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // This renews the form's own texts only; the rows change when updateDescription is next
        // called with translated carrier texts.
        ui->retranslateUi(this);
    }
}
