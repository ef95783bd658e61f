/*
 * Places the editor straight from the option's rectangle, bypassing the style-dependent text area
 * that the base class uses.
 */
#include "FixStyledItemDelegate.h"

FixStyledItemDelegate::FixStyledItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void FixStyledItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
