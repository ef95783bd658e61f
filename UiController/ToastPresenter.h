// ToastPresenter: places the main window's toasts over its preview and keeps one visible at a
// time. A toast is centred over the preview (shifted right by the tool column) and sits 15
// pixels above the window's bottom edge.
#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

class ToastPresenter {
public:
    // previewGlobal: the preview's top-left in global coordinates.
    static QPoint toastPosition(const QPoint& previewGlobal, int previewWidth, int toolWidgetWidth, int windowHeight,
                                const QSize& toast);

    void addToast(QWidget* toast);
    // Hides every other toast, moves this one to pos and shows it.
    void present(QWidget* toast, const QPoint& pos);

private:
    QList<QPointer<QWidget>> m_toasts;
};
