// Media files for the tests, made once per test program with gst-launch-1.0 in a private
// folder: pictures, films in each container, sound files, a transport stream, and damaged
// copies (truncated, garbage).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include "MediaTestSupport.h"

namespace lumi::test {

// Generates media files on demand and hands out their paths, keeping them in one temporary folder
// for the life of the test program. A request goes through path(), which answers from its map of
// earlier results or else asks pipelineFor() for a gst-launch description; a name without a
// description goes to makeDamaged(). A truncated copy calls path() again for the whole film, so
// one request can add two entries to the map. The map has no lock, so requests belong on one
// thread.
class MediaFixtures {
public:
    // Film length of the generated films, in milliseconds.
    static constexpr int kFilmMs = 2000;

    // The function-local static is built on the first call and destroyed at program exit, when
    // QTemporaryDir removes the folder with the files in it.
    static MediaFixtures& instance()
    {
        static MediaFixtures fixtures;
        return fixtures;
    }

    // The path of a fixture made on first use; empty when gst-launch failed to make it.
    QString path(const QString& name)
    {
        // A failure is stored as an empty path, so a name that failed once is answered at once and
        // is not tried again in this run.
        if (m_made.contains(name)) {
            return m_made.value(name);
        }
        const QString file = m_dir.filePath(name);
        const QString description = pipelineFor(name, file);
        bool ok = false;
        // No description means a damaged file or an unknown name; makeDamaged() returns false for
        // the latter.
        if (!description.isEmpty()) {
            ok = gstLaunch(description);
        } else {
            ok = makeDamaged(name, file);
        }
        m_made.insert(name, ok && QFile::exists(file) ? file : QString());
        return m_made.value(name);
    }

    QString folder() const { return m_dir.path(); }

private:
    MediaFixtures() = default;

    static QString video(int frames, const char* pattern = "red")
    {
        return QStringLiteral("videotestsrc num-buffers=%1 pattern=%2 ! video/x-raw,width=320,height=240,framerate=30/1")
            .arg(frames)
            .arg(QLatin1String(pattern));
    }
    static QString audio(int buffers)
    {
        // 1024 samples per buffer at 48000 Hz.
        return QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=1024 wave=sine ! "
                              "audio/x-raw,rate=48000,channels=2")
            .arg(buffers);
    }

    static QString pipelineFor(const QString& name, const QString& file)
    {
        const int frames = kFilmMs * 30 / 1000;
        // Whole buffers only: 2000 * 48 / 1024 gives 93, and 93 * 1024 samples at 48000 Hz last
        // 1984 ms, so the sound ends a little before the 60 frames (2000 ms) do.
        const int blocks = kFilmMs * 48 / 1024;
        // At 30 frames a second, 15 frames between key frames puts one at least every half second,
        // which gives seeks a near place to start decoding.
        const QString h264 = QStringLiteral("x264enc speed-preset=ultrafast key-int-max=15 ! h264parse");
        const QString aac = QStringLiteral("avenc_aac ! aacparse");
        const QString out = QStringLiteral("filesink location=%1").arg(file);
        if (name == QLatin1String("picture.jpg")) {
            return QStringLiteral("%1 ! jpegenc ! %2").arg(video(1), out);
        }
        if (name == QLatin1String("picture.png")) {
            return QStringLiteral("%1 ! pngenc ! %2").arg(video(1), out);
        }
        if (name == QLatin1String("picture.bmp")) {
            return QStringLiteral("%1 ! videoconvert ! video/x-raw,format=BGR ! avenc_bmp ! %2").arg(video(1), out);
        }
        struct Container {
            const char* name;
            const char* muxer;
        };
        const Container containers[] = {{"film.mp4", "mp4mux"}, {"film.mov", "qtmux"}, {"film.mkv", "matroskamux"},
                                        {"film.avi", "avimux"}, {"film.ts", "mpegtsmux"}};
        for (const Container& c : containers) {
            if (name == QLatin1String(c.name)) {
                // The muxer is named mux so that a second branch can link to it: the picture,
                // muxer and filesink form the first chain, and the sound chain ends in mux.
                return QStringLiteral("%1 ! %2 ! %3 name=mux ! %4 %5 ! %6 ! mux.")
                    .arg(video(frames), h264, QLatin1String(c.muxer), out, audio(blocks), aac);
            }
        }
        if (name == QLatin1String("faststart.mp4")) {
            // The index first, as web servers offer films (a server without ranges can serve it).
            return QStringLiteral("%1 ! %2 ! mp4mux faststart=true name=mux ! %3 %4 ! %5 ! mux.")
                .arg(video(frames), h264, out, audio(blocks), aac);
        }
        if (name == QLatin1String("video-only.ts")) {
            return QStringLiteral("%1 ! %2 ! mpegtsmux ! %3").arg(video(frames), h264, out);
        }
        if (name == QLatin1String("video-only.mp4")) {
            return QStringLiteral("%1 ! %2 ! mp4mux ! %3").arg(video(frames), h264, out);
        }
        if (name == QLatin1String("h265-opus.mkv")) {
            return QStringLiteral("%1 ! x265enc speed-preset=ultrafast ! h265parse ! matroskamux name=mux ! %2 "
                                  "%3 ! opusenc ! mux.")
                .arg(video(frames), out, audio(blocks));
        }
        if (name == QLatin1String("h265-aac.mkv")) {
            return QStringLiteral("%1 ! x265enc speed-preset=ultrafast ! h265parse ! matroskamux name=mux ! %2 "
                                  "%3 ! %4 ! mux.")
                .arg(video(frames), out, audio(blocks), aac);
        }
        if (name == QLatin1String("h265-only.mkv")) {
            return QStringLiteral("%1 ! x265enc speed-preset=ultrafast ! h265parse ! matroskamux ! %2")
                .arg(video(frames), out);
        }
        if (name == QLatin1String("h264-opus.mkv")) {
            return QStringLiteral("%1 ! %2 ! matroskamux name=mux ! %3 %4 ! opusenc ! mux.")
                .arg(video(frames), h264, out, audio(blocks));
        }
        if (name == QLatin1String("sound.wav")) {
            return QStringLiteral("%1 ! wavenc ! %2").arg(audio(blocks), out);
        }
        if (name == QLatin1String("sound.mp3")) {
            return QStringLiteral("%1 ! lamemp3enc ! %2").arg(audio(blocks), out);
        }
        return QString();
    }

    bool makeDamaged(const QString& name, const QString& file)
    {
        QByteArray bytes;
        if (name == QLatin1String("garbage.bin")) {
            // The fixed seed makes the 64 KiB the same in each run, so a result with this file can
            // be repeated.
            QRandomGenerator random(7);
            bytes.resize(64 * 1024);
            for (char& b : bytes) {
                b = static_cast<char>(random.bounded(256));
            }
        } else if (name == QLatin1String("truncated.mp4") || name == QLatin1String("truncated.mkv")) {
            // path() makes the whole film if no test has asked for it yet; an empty result means
            // that failed, and the copy fails with it.
            const QString whole = path(name == QLatin1String("truncated.mp4") ? QStringLiteral("film.mp4")
                                                                               : QStringLiteral("film.mkv"));
            QFile in(whole);
            if (whole.isEmpty() || !in.open(QIODevice::ReadOnly)) {
                return false;
            }
            // A 90000-byte MP4 is cut to 60000 bytes, for example, while the Matroska copy keeps
            // at most 600 bytes.
            bytes = in.readAll();
            // MP4 keeps its index at the end: cut off the last part. Matroska: keep a head.
            bytes.truncate(name == QLatin1String("truncated.mp4") ? bytes.size() * 2 / 3 : 600);
        } else {
            return false;
        }
        QFile out(file);
        // A short write counts as failure. The file is closed when out goes out of scope, before
        // path() checks that it exists.
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }

    QTemporaryDir m_dir;
    QMap<QString, QString> m_made;
};

} // namespace lumi::test
