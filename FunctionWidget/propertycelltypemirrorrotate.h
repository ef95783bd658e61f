// PropertycelltypeMirrorRotate: rotate left or right by a quarter turn and flip horizontally or
// vertically the selected scene child's picture, through the scene manager, which applies,
// stores and reports the change. The cell keeps no state: each click starts from the child.
#pragma once

#include <QWidget>

namespace Ui {
class PropertycelltypeMirrorRotate;
}

class PropertycelltypeMirrorRotate : public QWidget {
    Q_OBJECT
public:
    explicit PropertycelltypeMirrorRotate(QWidget* parent = nullptr);
    ~PropertycelltypeMirrorRotate() override;

    // The new rotation (0 none, 1 90 degrees clockwise, 2 180, 3 90 counter-clockwise) or
    // mirroring (bit 0 horizontal, bit 1 vertical) for a click; values outside 0..3 pass.
    static int rotatedRight(int rotation);
    static int rotatedLeft(int rotation);
    static int flippedHorizontally(int flip);
    static int flippedVertically(int flip);

    void updateTextHeight();
    void updateFontSizeForMac();

public Q_SLOTS:
    void onUiUpdated();
    void on_btnRotateLeft_clicked();
    void on_btnRotateRight_clicked();
    void on_btnFlipHorizontal_clicked();
    void on_btnFlipVertical_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rotate(int (*step)(int));
    void flip(int (*step)(int));

    Ui::PropertycelltypeMirrorRotate* ui;
};
