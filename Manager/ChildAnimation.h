// ChildAnimation: the EPTZ crop animation of one scene child, with the auto-framing and
// speaker-tracking state of that child. The animation moves a rectangle (a transformation:
// x, y, width, height) from a start to an end value with an in-out quartic easing, one step
// about every 16 ms, and reports each value by valueChanged. It is a plain QObject (no widget)
// driven by a timer of the thread it lives on: the scene manager keeps every such object on
// the main thread and starts and stops it there. The detection state below is read and
// changed by the scene manager's handlers under `lock`.
#pragma once

#include <QElapsedTimer>
#include <QEasingCurve>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVector>

#include <atomic>

class ChildAnimation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QRect geometry READ geometry WRITE setGeometry)
public:
    explicit ChildAnimation(QObject* parent = nullptr);

    QRect geometry() const { return m_geometry; }
    void setGeometry(const QRect& rect) { m_geometry = rect; }

    // On the object's thread: starts from `from` to `to` over `durationMs` (a running one is
    // replaced); the first value is reported at once.
    void start(const QRectF& from, const QRectF& to, int durationMs);
    void stop();
    bool isRunning() const { return m_running; }
    // The value shown now (the end value once finished).
    QRectF currentValue() const;
    int duration() const { return m_durationMs; }

    QMutex lock;                    // guards the fields below
    QString strChildId;             // child whose source the running animation drives
    int nSceneIndex = 0;            // scene index when the running animation was started
    int nMissCount = 0;             // detection results in a row without a target
    QVector<double> vecVaryFactors; // large change factors in a row (at most four)
    QList<QRect> listBodyRect;      // last person boxes, for speaker tracking
    bool bFaceRoundDone = false;    // the last face result was handled to its end

Q_SIGNALS:
    void valueChanged(const QVariant& value);
    void finished();

private:
    void step();

    QRect m_geometry;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QEasingCurve m_easing{QEasingCurve::InOutQuart};
    QRectF m_from;
    QRectF m_to;
    QRectF m_current;
    int m_durationMs = 0;
    std::atomic<bool> m_running{false};
};
