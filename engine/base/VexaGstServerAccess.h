// Who may cast to the graph's SRT listeners: the local address to bind, an SRT passphrase and a
// stream id a caller must present. Every check is off by default (empty fields), which is what
// phones speaking plain SRT expect; the application fills it from its settings.
#pragma once

#include <QString>

#include "mediaforge_export.h"

namespace Medora {

class MEDIAFORGE_EXPORT VexaGstServerSourceAccess {
public:
    // The local address to listen on; empty: every interface.
    QString bindAddress;
    // SRT encryption passphrase (10 to 79 characters); empty: callers need none.
    QString passphrase;
    // The stream id a caller must send; empty: any caller.
    QString streamId;
};

} // namespace Medora
