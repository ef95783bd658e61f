// ServiceSettings: the settings of the program's network services, kept in the group
// "Services" of "config.ini" beside the settings stores' groups: whether the discovery
// responder may run and the constants it announces, the effect download server, and the
// test switch that lets downloads use plain http to the loopback address. Every reader has
// its default while the key is absent; the values are read at each call.
#pragma once

#include <QString>
#include <QVariant>

namespace ServiceSettings {

// The file ("config.ini" in the application-data folder).
QString configPath();

// The device-management discovery responder: off unless switched on.
bool discoveryResponderEnabled();
// The fixed hardware address and identifier of the responder's scan reply.
QString discoveryHardwareAddress();
QString discoveryIdentifier();

// The face-effect catalogue of the download server ("https://.../interaction/face/facelist.json").
QString effectCatalogueUrl();
// Downloads over plain http to 127.0.0.1 (tests' local servers); https only otherwise.
bool allowLoopbackHttp();

// A raw value of the group (tests and the readers above).
QVariant value(const QString& key, const QVariant& defaultValue);
void setValue(const QString& key, const QVariant& value);

} // namespace ServiceSettings
