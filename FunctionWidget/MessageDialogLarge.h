// MessageDialogLarge: the taller message box (402 x 272) whose check-box page also carries a
// link to the maker's webcam support page; used for the resource warnings.
#pragma once

#include <QUrl>

#include "MessageDialogBase.h"

namespace Ui {
class MessageDialogLarge;
}

class MessageDialogLarge : public MessageDialogBase {
    Q_OBJECT
public:
    explicit MessageDialogLarge(QWidget* parent = nullptr);
    ~MessageDialogLarge() override;

    void setMode(MessageBoxType mode) override;

    Ui::MessageDialogLarge* form() const { return ui; }

    // The address the link opens: the maker's webcam support page.
    static QUrl supportPageUrl();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_btnLink_clicked();

private:
    void updateFontSizeForMac();
    void fitHeightToPage();

    QSize m_baseSize;     // the form's size, grown from at every showing
    int m_baseTabHeight = 0;
    int m_baseButtonsY = 0;

    Ui::MessageDialogLarge* ui;
};
