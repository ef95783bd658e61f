// DialogKeyStoneDes: the keystone instructions, two steps beside an animated schematic of the
// corner frame. Frameless and dragged by its title strip. The document keystone panel shows
// one in this normal form on first use and keeps a second, switched by toolTipMode() to a
// smaller form without the Close row, beside the pointer over its info button.
#pragma once

#include <QDialog>
#include <QPoint>

class QMovie;

namespace Ui {
class DialogKeyStoneDes;
}

class DialogKeyStoneDes : public QDialog {
    Q_OBJECT
public:
    explicit DialogKeyStoneDes(QWidget* parent = nullptr);
    ~DialogKeyStoneDes() override;

    void toolTipMode();
    void updateFontSizeForMac();

    QMovie* movie() const { return m_pMovie; }
    bool isDragging() const { return m_bDragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Ui::DialogKeyStoneDes* ui;
    QPoint m_pressPoint; // where the drag started, in the dialog's coordinates
    bool m_bDragging = false;
    QMovie* m_pMovie = nullptr; // child of the dialog
};
