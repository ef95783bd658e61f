// The message shown while the camera may not be used: its left button opens the system's
// camera settings and leaves the dialog open; the close button, or onCloseDialog once the
// permission arrives, closes it.
#pragma once

#include <QDialog>

class CameraPrivacyDialog : public QDialog {
    Q_OBJECT
public:
    explicit CameraPrivacyDialog(QWidget* parent = nullptr);

signals:
    void leftButtonClicked();

public slots:
    void onCloseDialog();
};
