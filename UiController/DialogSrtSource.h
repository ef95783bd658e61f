// DialogSrtSource: the phone cast dialog. While the application waits for a phone to cast its
// screen over SRT it shows the two steps (keep this window open; install the phone application
// and enable casting) and a spinning ring, and closes itself once the scene manager reports the
// phone's stream in the scene (srtSourceAdd). Both cancel buttons close it and withdraw the
// pending cast.
#pragma once

#include <QDialog>
#include <QString>

class QPropertyAnimation;

namespace Ui {
class DialogSrtSource;
}

class DialogSrtSource : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int imageIndex READ imageIndex WRITE setImageIndex)
public:
    static constexpr int kRingFrames = 12;
    static constexpr int kRingCycleMs = 500;

    explicit DialogSrtSource(QWidget* parent);
    ~DialogSrtSource() override;

    int imageIndex() const { return m_nImageIndex; }
    void setImageIndex(int index);
    void updateFontSizeForMac();
    // Every text of the dialog shows whole in its place: the dialog has a fixed size, so a text
    // longer than its place (a long translation, and the first step's text in every language)
    // steps its size down from the regular one as far as it must. Runs while shown (the places
    // are the laid-out ones), at each show and language change.
    void fitTexts();

    // The child whose cast is pending; a cancel withdraws that child's cast even when the
    // selection has changed meanwhile. Empty: the selected child's.
    void setPendingChildId(const QString& childId) { m_strPendingChildId = childId; }
    QString pendingChildId() const { return m_strPendingChildId; }

    // The picture of a ring frame in a skin.
    static QString ringFramePath(const QString& skin, int index);

    Ui::DialogSrtSource* form() const { return ui; }
    QPropertyAnimation* ringAnimation() const { return m_pAnimation; }

public Q_SLOTS:
    void onSrtSourceAdd();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private Q_SLOTS:
    void on_cancelButton_clicked();
    void on_cancelRightTopButton_clicked();

private:
    void cancelCast();

    int m_nImageIndex = 0;
    Ui::DialogSrtSource* ui;
    QPropertyAnimation* m_pAnimation = nullptr;
    QString m_strPendingChildId;
};
