// VexaServiceInfoSender: announces a network service on the local network. While sending,
// every period it multicasts one compact JSON datagram {"IP":...,"Name":...,"Port":...,
// "Type":...}; the first one leaves one period after the start. The scene manager uses it
// to tell phones where the SRT listener of the phone-cast wait is.
//
// The announced address: chooseServiceAddress picks the machine's IPv4 address over the
// interfaces that are up, running and multicast-capable and are neither loopback nor
// point-to-point (the last such address wins). With setAutomaticServiceIp(true) the address
// is picked anew at every startSending, so a network change between two waits is followed.
#pragma once

#include <QString>
#include <QTimer>

#include "MulticastSender.h"

class VexaServiceInfoSender : public MulticastSender {
    Q_OBJECT
public:
    VexaServiceInfoSender();
    ~VexaServiceInfoSender() override;

    void setServiceInfo(QString name, int type, QString ip, int port);
    // Takes effect at the next startSending.
    void setRepeatTime(int ms);
    // Re-pick the announced address at each startSending (chooseServiceAddress).
    void setAutomaticServiceIp(bool automatic);
    bool startSending();
    bool stopSending();
    bool isSending();

    // The datagram of the stored values.
    QByteArray serviceInfoDatagram() const;
    // The address to announce (empty text when the machine has none).
    static QString chooseServiceAddress();

private Q_SLOTS:
    void onSendServiceInfo();

private:
    QTimer m_timer;
    int m_nRepeatTime = 1000;
    QString m_strServiceName;
    int m_nServiceType = 0;
    QString m_strServiceIp;
    int m_nServicePort = 0;
    bool m_bAutomaticServiceIp = false;
};
