// WidgetProfileItem: one row of the profiles panel. A row shows a built-in profile (its
// translated caption, no menu) or one of the user's profiles (the user's name, with a "more"
// button that opens Rename, Copy Profile and Delete Profile while the pointer is over it).
// Rename is done by the row itself; copy and delete are asked of the panel through signals.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class MessageDialog;
class QAction;
class QMenu;

namespace Ui {
class WidgetProfileItem;
}

class WidgetProfileItem : public QWidget {
    Q_OBJECT
public:
    // The profile kinds: the built-in profiles and the user's own.
    enum ProfileType {
        PROFILE_LIVE_STREAM = 0,
        PROFILE_VIDEO_CALL = 1,
        PROFILE_CONFERENCE_CALL = 2,
        PROFILE_CAST = 3,
        PROFILE_USER = 99,
    };

    WidgetProfileItem(int type, QWidget* parent = nullptr, bool canEdit = false);
    ~WidgetProfileItem() override;

    // Kinds 0 to 3 show their translated caption (text is ignored); kind 99 shows text.
    void setContentText(const QString& text);
    // The profile's key: the built-in key of kinds 0 to 3, else the caption.
    QString getContentText() const;
    void setType(int type);
    int type() const { return m_nType; }
    bool canEdit() const { return m_bCanEdit; }
    QList<QAction*> actions() const { return m_listActions; }
    QWidget* moreButton() const;

    // The key of a built-in kind (0 to 3); empty for other kinds.
    static QString builtInKey(int type);
    // Every built-in key, whether listed or not.
    static QStringList builtInKeys();
    // The names a name box refuses: the stored profile list, the empty name and every built-in key.
    static QStringList refusedNames();
    // A user's profile name becomes a settings group: it must not be empty, hold "/", "\" or
    // control characters, begin or end with a blank, or be a built-in key.
    static bool isAcceptableName(const QString& name);
    // Asks for a profile name in a name box that starts with `initial` and refuses the names
    // in use; the box when the user accepted, null otherwise (a missing box logs `missing`).
    static MessageDialog* askName(MessageDialog* box, const char* missing, const QString& initial);

    void updateFontSizeForMac();

    // Runs rename, copy or delete for a menu entry (connected to the menu's triggered signal;
    // not a slot, so that the form's connection by name does not look for an object "Menu").
    void on_Menu_Item_Click(QAction* action);

signals:
    void copyProfileClick(QString source, QString destination);
    void removeProfileClick(QString key);

public slots:
    void on_showMoreButton_clicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void renameProfile();
    void copyProfile();
    void deleteProfile();
    void retranslateMenu();

    Ui::WidgetProfileItem* ui;
    bool m_bCanEdit = false;
    QMenu* m_pMenu = nullptr;
    QAction* m_pRenameAction = nullptr;
    QAction* m_pCopyAction = nullptr;
    QAction* m_pDeleteAction = nullptr;
    QList<QAction*> m_listActions;
    int m_nType = PROFILE_LIVE_STREAM;
};
