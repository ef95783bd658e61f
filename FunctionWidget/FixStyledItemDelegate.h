// FixStyledItemDelegate: a styled item delegate that gives an item's editor exactly the
// geometry of the item's rectangle.
#pragma once

#include <QStyledItemDelegate>

class FixStyledItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FixStyledItemDelegate(QObject* parent = nullptr);

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
