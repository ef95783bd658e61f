// KeyStoneAutoCorrectionTimer: the timer of one scene child's automatic keystone detection.
// Each tick runs one step of the detection's state machine in the scene manager; the timer
// carries that state and the quadrilateral it applied last.
#pragma once

#include <QString>
#include <QTimer>

#include "VexaGstParam.h"

class KeyStoneAutoCorrectionTimer : public QTimer {
    Q_OBJECT
public:
    enum KEY_STONE_CORRECTION_STATE_V2 {
        KEY_STONE_STATE_NONE = -1,
        KEY_STONE_STATE_IDLE = 0,
        KEY_STONE_STATE_DETECT = 1,
        KEY_STONE_STATE_TRACK = 2,
        KEY_STONE_STATE_DETECT_FAIL_WAIT = 3,
        KEY_STONE_STATE_TRACK_FAIL_WAIT = 4,
        KEY_STONE_STATE_MOVED_WAIT = 5,
    };
    Q_ENUM(KEY_STONE_CORRECTION_STATE_V2)

    explicit KeyStoneAutoCorrectionTimer(const QString& childId);
    ~KeyStoneAutoCorrectionTimer() override;

    int nWaitCount = 0;
    QString strChildId;
    Medora::VexaGstQuad oLastQuad;
    KEY_STONE_CORRECTION_STATE_V2 eCurState = KEY_STONE_STATE_NONE;

Q_SIGNALS:
    void detectStateChanged(QString strChildId, KeyStoneAutoCorrectionTimer::KEY_STONE_CORRECTION_STATE_V2 state);
};
