// WidgetUserLoginInfo: the side bar's member account panel (function 10000). It shows the
// name and e-mail address of the member signed in to the member service, as the member
// account store holds them when the panel is shown, and logs the member out: the store's
// signed-in flag is cleared and its tokens emptied (name, e-mail address, account and the
// keep-logged-in choice stay), then setExpand(false) asks the function button to close the
// panel. No network request is made.
#pragma once

#include <QWidget>

namespace Ui {
class WidgetUserLoginInfo;
}

class WidgetUserLoginInfo : public QWidget {
    Q_OBJECT
public:
    explicit WidgetUserLoginInfo(QWidget* parent = nullptr);
    ~WidgetUserLoginInfo() override;

    // The name the panel shows for a stored name and e-mail address: a name equal to the
    // address is shown as the text before the address's first "@".
    static QString displayName(const QString& email, const QString& name);

signals:
    void setExpand(bool bIsExpand);

private slots:
    void on_btnLogout_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateFontSizeForMac();

    Ui::WidgetUserLoginInfo* ui;
};
