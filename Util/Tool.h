// Tool: the process-wide helpers of the main program. It owns the effect-resource folders
// under the application-data folder and remembers the AI model folder, tells whether the AI
// model is installed, measures folder trees, puts format-menu lists into display order and
// loads a skin's style sheet.
//
//   <AppData>/EffectResource            the model archive "20210407.zip"
//   <AppData>/EffectResource/params     the unpacked model (m_strResourceFolder)
//   <AppData>/EffectResource/params/models
//   <AppData>/EffectResource/OFFICIAL   downloaded effect packs
//   <AppData>/EffectResource/CUSTOM
#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>

class VexaGstFrameRate;

class Tool {
public:
    static Tool* singleton();

    // The AI model folder; empty until the folder tree was first created. Read directly.
    QString m_strResourceFolder;

    // Creates the folder tree; false when there is no application-data folder or a folder
    // could not be created.
    bool checkAndCreateFace2DFolder();
    // True when the model folder holds data and the archive has exactly the model's size.
    bool checkAiModelExist();
    // The model the face effects' landmark stage reads on this system, dlib's 68-point shape
    // predictor: the model folder's when it has one, else the system's (Debian's libdlib-data,
    // the folder the face landmark element falls back to); empty when neither exists. The
    // face effects need this, not the AI model archive.
    QString faceLandmarkModelPath();
    // The folder where the system keeps that model; an empty text restores the build's.
    // Tests use a folder of their own.
    void setSystemLandmarkModelFolder(const QString& folder);
    static constexpr const char* kFaceLandmarkModelFile = "shape_predictor_68_face_landmarks.dat";
    // Total size of the plain files below a folder; symbolic links to folders are not followed.
    qint64 getDirSize(const QString& path);
    // Largest first: by width, equal widths by height; stable.
    void insertSort(QList<QSize>& sizes);
    // Highest first by the integer rate numerator / denominator (0 for a zero denominator);
    // stable.
    void insertSortFrameRate(QList<VexaGstFrameRate>& frameRates);
    // The style sheet of a skin ("Skin00" dark, "Skin01" light), or an empty text.
    QString getStyleSheet(const QString& skin);

    static constexpr qint64 kAiModelArchiveSize = 166995224;

private:
    Tool();
    QString m_strSystemLandmarkModelFolder; // empty: the build's
};
