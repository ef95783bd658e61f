// DialogBalloonMsg: the message that appears in the corner of the screen while the main
// window is hidden (closed to the tray): a title, up to three lines of text, a confirm and a
// cancel button and the check box "No more reminders today". While the stored
// ResourceMsgAllowTime lies in the future it stays silent; confirming with the box ticked
// silences it (and the main window's resource warnings) until the start of the next day.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class DialogBalloonMsg : public QDialog {
    Q_OBJECT
public:
    explicit DialogBalloonMsg(QWidget* parent = nullptr);

    // False when the stored silence holds (nothing is shown).
    bool showMsg(const QString& title, const QString& text1, const QString& text2, const QString& text3,
                 bool showConfirm, const QString& confirmText, bool showCancel, const QString& cancelText);

    QString title() const;
    QString lineText(int index) const;
    QCheckBox* reminderBox() const { return m_reminder; }
    QPushButton* confirmButton() const { return m_confirm; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void onConfirm();
    void retranslate();

    QLabel* m_title = nullptr;
    QLabel* m_lines[3] = {};
    QCheckBox* m_reminder = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};
