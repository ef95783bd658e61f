// WidgetDescription: the side bar's description page. One text row beside every side-bar
// button names its function; pressing a row opens the function, and hovering a row or a
// button highlights the other side.
#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "DesButton.h"

namespace Ui {
class WidgetDescription;
}

class WidgetDescription : public QWidget {
    Q_OBJECT
public:
    explicit WidgetDescription(QWidget* parent = nullptr);
    ~WidgetDescription() override;

    // Replaces every row: the carriers of the fixed, device and public areas, with the
    // vertical offsets of the device and public areas in the side bar. The side bar calls it on
    // every state change; while the carriers, their texts, places and enabled states and the
    // offsets stay the same, the rows are kept.
    void updateDescription(QList<DesButton*> fixList, QList<DesButton*> deviceList, int deviceOffset,
                           QList<DesButton*> publicList, int publicOffset);

    // The rows of the last updateDescription, two per function (normal, highlighted).
    const QList<DesButton*>& rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What one pair of rows was built from.
    struct RowSource {
        QPointer<DesButton> carrier;
        QString text;
        QRect rect;
        int yOffset = 0;
        bool enabled = true;
        bool connectEmpty = false;
        bool operator==(const RowSource& o) const
        {
            return carrier == o.carrier && text == o.text && rect == o.rect && yOffset == o.yOffset
                   && enabled == o.enabled && connectEmpty == o.connectEmpty;
        }
    };

    void addRows(DesButton* carrier, int yOffset, bool connectEmpty);

    Ui::WidgetDescription* ui;
    QList<DesButton*> m_rows;
    QList<RowSource> m_sources; // of m_rows, in their order
};
