// Reads the engine log lines written while a capture lives, as (level, tag, function, text).
#pragma once

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "EngineTestSupport.h"
#include "VexaGstLog.h"

namespace lumi::test {

struct LogLine {
    QString level;
    QString tag;
    QString function;
    QString text;
};

class LogCapture {
public:
    LogCapture()
    {
        VexaGstLog::flush();
        m_start = QFile(engineLogPath()).size();
    }

    QList<LogLine> lines()
    {
        VexaGstLog::flush();
        QFile f(engineLogPath());
        QList<LogLine> out;
        if (!f.open(QIODevice::ReadOnly) || !f.seek(m_start)) {
            return out;
        }
        // "[time] LEVEL    tag:function:line text"
        static const QRegularExpression re(QStringLiteral("^\\[[^\\]]*\\] (\\S+)\\s+([^:]*):([^:]*):\\d+ (.*)$"));
        for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = re.match(raw);
            if (m.hasMatch()) {
                out.append({m.captured(1), m.captured(2), m.captured(3), m.captured(4)});
            }
        }
        return out;
    }

    // Texts of the lines of one level and tag, in order.
    QStringList texts(const QString& level, const QString& tag)
    {
        QStringList out;
        for (const LogLine& line : lines()) {
            if (line.level == level && line.tag == tag) {
                out << line.text;
            }
        }
        return out;
    }

private:
    qint64 m_start = 0;
};

} // namespace lumi::test
