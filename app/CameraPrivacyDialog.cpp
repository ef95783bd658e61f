/*
 * Builds a small message box in code and passes its two button clicks on: one leaves as a signal,
 * the other ends the dialog.
 */
#include "CameraPrivacyDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CameraPrivacyDialog::CameraPrivacyDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("msgPrivacy"));
    setWindowTitle(tr("Camera access"));
    auto* text = new QLabel(tr("Lumiscope cannot open the camera. Allow this user to use the camera "
                               "(the video device nodes), then wait a moment."),
                            this);
    text->setWordWrap(true);
    auto* settings = new QPushButton(tr("Settings"), this);
    settings->setObjectName(QStringLiteral("leftButton"));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // The click is only forwarded as a signal; whoever connects to it has to open the settings.
    connect(settings, &QPushButton::clicked, this, &CameraPrivacyDialog::leftButtonClicked);
    connect(close, &QPushButton::clicked, this, &CameraPrivacyDialog::onCloseDialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(settings);
    buttons->addWidget(close);
    // The layout is installed on the dialog here, and addLayout then adopts the button row, which
    // was created without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
}

void CameraPrivacyDialog::onCloseDialog()
{
    reject();
}
