// DialogBalloonMsg: the notice that fades in (2 s) at the lower right of the screen while the
// main window is hidden (closed to the tray): the application icon, a close cross, a title, up
// to three lines of text, the link "Other solutions" to the support page, the check box "No
// more reminders today" and up to two buttons (452 x 272). While the stored
// ResourceMsgAllowTime lies in the future, or while the pointer rests on the balloon, a notice
// is dropped; confirming with the box ticked silences it (and the main window's resource
// warnings) until the start of the next day.
#pragma once

#include <QDialog>
#include <QPropertyAnimation>

class QCheckBox;
class QLabel;
class QPushButton;

class DialogBalloonMsg : public QDialog {
    Q_OBJECT
public:
    explicit DialogBalloonMsg(QWidget* parent = nullptr);

    static constexpr int kFadeMs = 2000;

    // False when the notice is dropped (the stored silence holds or the pointer is on the
    // balloon).
    bool showMsg(const QString& title, const QString& text1, const QString& text2, const QString& text3,
                 bool showConfirm, const QString& confirmText, bool showCancel, const QString& cancelText);

    QString title() const;
    QString lineText(int index) const;
    QCheckBox* reminderBox() const { return m_reminder; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_quit; }
    QPushButton* linkButton() const { return m_link; }
    QPushButton* iconButton() const { return m_icon; }
    QWidget* container() const { return m_container; }
    bool isMouseOver() const { return m_bIsMouseOver; }
    // Where a balloon of this size goes on an available screen area: its lower right corner
    // at the area's size (the area's origin is not added); previous when it does not fit.
    static QPoint placement(const QRect& available, const QSize& balloon, const QPoint& previous);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onConfirm();
    void onClose();
    void onLink();
    void retranslate();

    QWidget* m_container = nullptr;
    QPushButton* m_icon = nullptr;
    QPushButton* m_quit = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_lines[3] = {};
    QPushButton* m_link = nullptr;
    QCheckBox* m_reminder = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    QPropertyAnimation m_animation;
    QString m_strStyleName;
    bool m_bIsMouseOver = false;
};
