// ServiceSettings: the settings of the program's network services, kept in the group
// "Services" of "config.ini" beside the settings stores' groups: whether the discovery
// responder may run and the constants it announces, the effect download server, and the
// test switch that lets downloads use plain http to the loopback address. Every reader has
// its default while the key is absent; the values are read at each call.
#pragma once

#include <QString>
#include <QUrl>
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

// The face-effect catalogue that ships in the bundle, laid out as a download server serves it
// (<folder>/interaction/face/facelist.json and its packages): the absolute, canonical folder
// (<program folder>/../Resources/EffectCatalogue), or empty when the bundle has none.
QString bundledEffectCatalogueFolder();
// The same folder as a file: address (the effect panels' server base while no server is
// configured), or empty.
QString bundledEffectServerUrl();
// Whether a file: address names a file inside the bundled catalogue (the only local files
// a download may read).
bool isInsideBundledEffectCatalogue(const QUrl& url);

// A raw value of the group (tests and the readers above).
QVariant value(const QString& key, const QVariant& defaultValue);
void setValue(const QString& key, const QVariant& value);

} // namespace ServiceSettings
