/*
 * Works out where a toast goes and lets a new toast replace the others, holding weak pointers so
 * that a toast deleted elsewhere is skipped.
 */
#include "ToastPresenter.h"

QPoint ToastPresenter::toastPosition(const QPoint& previewGlobal, int previewWidth, int toolWidgetWidth,
                                     int windowHeight, const QSize& toast)
{
    // An 800 wide preview at x 100, a 60 wide tool column and a 200 wide toast give 300 + 100 + 60
    // = 460.
    const int x = static_cast<int>((previewWidth - toast.width()) * 0.5 + previewGlobal.x() + toolWidgetWidth);
    const int y = previewGlobal.y() + windowHeight - toast.height() - 15;
    return QPoint(x, y);
}

void ToastPresenter::addToast(QWidget* toast)
{
    if (toast && !m_toasts.contains(toast)) {
        m_toasts.append(toast);
    }
}

void ToastPresenter::present(QWidget* toast, const QPoint& pos)
{
    addToast(toast);
    for (const QPointer<QWidget>& other : qAsConst(m_toasts)) {
        if (other && other != toast) {
            other->hide();
        }
    }
    toast->move(pos);
    toast->show();
}
