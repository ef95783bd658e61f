// The main window's two notices of one line each, frameless popups that hide themselves
// 5100 ms after they are shown (every showing restarts the time):
// - DialogMsgForNoRectWindowMode: how to leave the window mode ("Press", the Esc key's picture,
//   "or right click to exit the window mode");
// - DialogMsgForSnapshot: "Screenshot Save Path" and the folder of the last snapshot.
// Each sizes itself to its texts (updateSize); the main window places and shows it.
#pragma once

#include <QDialog>
#include <QTimer>

#include <initializer_list>

namespace Ui {
class DialogMsgForNoRectWindowMode;
class DialogMsgForSnapshot;
} // namespace Ui

class QLabel;

namespace lumi::toast {
constexpr int kShowMs = 5100;
constexpr double kRoomForText = 330.0;
constexpr int kWidth = 439;
constexpr int kHeight = 60;
// The toast's width for texts of this width: 439, plus what the texts need beyond 330 pixels.
int widthForText(double textWidth);
// Makes a dialog a toast: a frameless popup without shadow over a translucent background, with
// one hide timer that every showing restarts, so that a toast shown again stays its full time.
void setUp(QDialog* toast, QTimer* hideTimer);
// Sizes a toast, its border and its inner frame for texts of this width.
void resize(QDialog* toast, QWidget* border, QWidget* inner, double textWidth);
// The toast's labels in its font at the toasts' text size.
void setTextSize(QWidget* toast, std::initializer_list<QLabel*> labels);
} // namespace lumi::toast

// What the toasts share: the hide timer that every showing restarts, and a new size for the
// texts of a new language.
class ToastDialog : public QDialog {
public:
    // Sizes the toast for its present texts.
    virtual void updateSize() = 0;

protected:
    explicit ToastDialog(QWidget* parent);

    // Makes the dialog a toast (lumi::toast::setUp); called once its form is set up.
    void setUpToast();
    // Translates the form's texts again.
    virtual void retranslate() = 0;

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One timer, restarted by every showing: a toast shown again stays its full time.
    QTimer m_hideTimer;
};

class DialogMsgForNoRectWindowMode : public ToastDialog {
    Q_OBJECT
public:
    explicit DialogMsgForNoRectWindowMode(QWidget* parent = nullptr);
    ~DialogMsgForNoRectWindowMode() override;

    void updateSize() override;
    void updateFontSizeForMac();
    Ui::DialogMsgForNoRectWindowMode* form() const { return ui; }

protected:
    void retranslate() override;

private:
    Ui::DialogMsgForNoRectWindowMode* ui;
};

class DialogMsgForSnapshot : public ToastDialog {
    Q_OBJECT
public:
    explicit DialogMsgForSnapshot(QWidget* parent = nullptr);
    ~DialogMsgForSnapshot() override;

    void setPath(const QString& path);
    void updateSize() override;
    void updateFontSizeForMac();
    Ui::DialogMsgForSnapshot* form() const { return ui; }

protected:
    void retranslate() override;

private:
    Ui::DialogMsgForSnapshot* ui;
};
