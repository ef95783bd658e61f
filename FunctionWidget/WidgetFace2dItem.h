// WidgetFace2dItem: one tile of the face effect panel's grid. Checking its button (a user
// pick) loads the tile's effect for the selected child through the scene manager; the panel
// checks it without loading when it follows the selected child.
#pragma once

#include <QWidget>

#include "EffectCatalogue.h"

class QButtonGroup;
class FaceEffectItemRadioButton;

namespace Ui {
class WidgetFace2dItem;
}

class WidgetFace2dItem : public QWidget {
    Q_OBJECT
public:
    WidgetFace2dItem(EffectItemInfo info, QButtonGroup* group, QWidget* parent = nullptr);
    ~WidgetFace2dItem() override;

    void updateInfo(EffectItemInfo info);
    // The effect configuration file; empty when the package names none.
    QString getFilePath() const;
    // Checks the tile without loading its effect.
    void forceToCheck();
    void updateFaceEffectText();
    // Loads the tile's effect for the selected child.
    void setCurrentFace2dInfoGraph();
    FaceEffectItemRadioButton* button() const;

private Q_SLOTS:
    void on_rbtnIcon_toggled(bool checked);

private:
    Ui::WidgetFace2dItem* ui;
    EffectItemInfo m_info;
    QButtonGroup* m_pGroup = nullptr;
    bool m_bForce = false;
};
