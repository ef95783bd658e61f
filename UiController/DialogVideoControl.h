// DialogVideoControl: the rotate and mirror popup of the main window. Each button reads the
// selected scene child afresh, turns it by 90 degrees, mirrors it or restores it through the
// scene manager (which applies it to the graph and stores it per source), reports the click to
// the analytics and has the main window recompute its zoom slider. It hides itself as soon as
// another window becomes active.
#pragma once

#include <QDialog>

#include "SceneChildInfo.h"

namespace Ui {
class DialogVideoControl;
}

class DialogVideoControl : public QDialog {
    Q_OBJECT
public:
    explicit DialogVideoControl(QWidget* parent = nullptr);
    ~DialogVideoControl() override;

    // One step on a copy of the child: nRotate one up (right) or one down (left), modulo 4.
    static SCENE_CHILD_INFO rightRotate(SCENE_CHILD_INFO child);
    static SCENE_CHILD_INFO leftRotate(SCENE_CHILD_INFO child);

    Ui::DialogVideoControl* form() const { return ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void on_pushButtonRotateLeft_clicked();
    void on_pushButtonRotateRight_clicked();
    void on_pushButtonFlipHorizontal_clicked();
    void on_pushButtonFlipVertical_clicked();
    void on_pushButtonRestore_clicked();

private:
    void rotate(bool rightButton);
    void flip(int bit, const QString& event);

    Ui::DialogVideoControl* ui;
};
