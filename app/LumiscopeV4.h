// The main window, in its first form: the preview of the scene (the engine renders the
// composed output into the preview widget's native window), the camera-privacy message, and
// the graph's life across closing, sleep and wake-up. Closing the window hides it and stops
// the graph; the program lives on in the tray.
#pragma once

#include <QMainWindow>

#include <atomic>

class CameraPrivacyDialog;
class PreviewGraph;

class LumiscopeV4 : public QMainWindow {
    Q_OBJECT
public:
    explicit LumiscopeV4(QWidget* parent = nullptr);

    // The process-wide main window: set with a non-null argument, read with null.
    static LumiscopeV4* singleton(LumiscopeV4* window = nullptr);

    void initUi();
    bool isInitUi() const { return m_bInitUi; }
    bool isHide() const { return isHidden(); }
    void raiseToTop();
    // Starts the graph on the preview when capture devices exist.
    void initGraph();
    QWidget* previewWidget() const { return m_pPreview; }

    CameraPrivacyDialog* m_pMsgPrivacy = nullptr;
    bool m_bIgnoreNextShowEvent = true; // the next show event does no work
    std::atomic<bool> m_bStartupDone{false}; // the camera permission flow has passed
    // Delay between the wake-up notice and the graph's new start.
    static constexpr int kRestartDelayMs = 3000;

public slots:
    void onSystemSuspend();
    void onSystemWakeup();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    PreviewGraph* graph() const;

    QWidget* m_pPreview = nullptr;
    bool m_bInitUi = false;
};
