// WidgetFunctionBtn: one button of the function side bar. It stands for one function, creates
// that function's panel once (through FunctionPanelFactory) and asks the side bar to open it
// with on_Checked(true). Two faces lie on top of each other: the normal one and the hover
// face shown while the function's row on the description page is hovered.
#pragma once

#include <QPointer>
#include <QWidget>

#include "DesButton.h"

namespace Ui {
class WidgetFunctionBtn;
}

class WidgetFunctionBtn : public QWidget {
    Q_OBJECT
public:
    enum FuncBtnType {
        FUNC_BTN_DESCRIPTION = 0,
        FUNC_BTN_VIDEO_PROPERTY = 100,
        FUNC_BTN_FILTER_EFFECT = 200,
        FUNC_BTN_FACE_2D = 300,
        FUNC_BTN_BACKGROUND_REMOVE = 400,
        FUNC_BTN_EPTZ = 500,
        FUNC_BTN_KEYSTONE = 600,
        FUNC_BTN_KEYSTONE_V2 = 610,
        FUNC_BTN_PIP_COMPOSING = 700,
        FUNC_BTN_AUTO_FOCUS = 800,
        FUNC_BTN_VIDEO_NOISE_REDUCTION = 900,
        FUNC_BTN_SETTING = 9900,
        FUNC_BTN_USER_LOGIN = 10000,
        FUNC_BTN_USER_PROFILE = 10100,
    };
    Q_ENUM(FuncBtnType)

    WidgetFunctionBtn(FuncBtnType type, QWidget* parent = nullptr);
    ~WidgetFunctionBtn() override;

    void Init(FuncBtnType type);
    QString getDesText() const;
    void forceToCheck(bool checked);
    void setCheckState(bool checked);
    bool isChecked() const;
    void updateUi();
    void updateHotKeyInfo();

    int type() const { return m_nType; }
    QWidget* panel() const { return m_pPanel; }
    QString styleClass() const { return m_strStyleClass; }
    DesButton* desButton() { return &m_desButton; }

    // The style class and the untranslated name of a function type (empty for other types).
    static QString styleClassOf(int type);
    static const char* nameIdOf(int type);

signals:
    void on_Checked(bool checked);

public slots:
    void onDesBtnClicked();
    void enterEventRightToLeft(QEvent* e);
    void leaveEventRightToLeft(QEvent* e);
    void setExpand(bool expand);

private slots:
    void on_functionBtn_clicked(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    DesButton m_desButton;
    Ui::WidgetFunctionBtn* ui;
    int m_nType = -1;
    // Created once and never deleted by the button: it lives on in the panel container.
    QPointer<QWidget> m_pPanel;
    QString m_strStyleClass;
};

Q_DECLARE_METATYPE(WidgetFunctionBtn::FuncBtnType)
