// DialogKeyStoneDes: the keystone instructions, two steps beside an animated schematic of the
// corner frame. Frameless and dragged by its title strip. The document keystone panel shows
// one in this normal form on first use and keeps a second, switched by toolTipMode() to a
// smaller form without the Close row, beside the pointer over its info button.
#pragma once

#include <QDialog>

class QMovie;
class TitleBarDrag;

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
    bool isDragging() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Ui::DialogKeyStoneDes* ui;
    QMovie* m_pMovie = nullptr; // child of the dialog
    TitleBarDrag* m_drag = nullptr; // child of the dialog
};
