/*
 * Finds the processing and extension units a camera announces by walking the descriptor bytes its
 * transport supplies.
 */
#include "VexaUvcTransport.h"

VexaUvcTransport::~VexaUvcTransport() = default;

QList<int> VexaUvcTransport::processingUnitIds()
{
    return unitIdsOf(videoControlDescriptors(), VexaUvc::VC_PROCESSING_UNIT);
}

QList<int> VexaUvcTransport::extensionUnitIds()
{
    return unitIdsOf(videoControlDescriptors(), VexaUvc::VC_EXTENSION_UNIT);
}

QList<int> VexaUvcTransport::unitIdsOf(const QByteArray& descriptors, int subtype)
{
    QList<int> ids;
    const auto* bytes = reinterpret_cast<const unsigned char*>(descriptors.constData());
    const int size = descriptors.size();
    for (int at = 0; at + 2 <= size;) {
        const int length = bytes[at];
        // A length under 2 would stall the walk and one past the end would read outside the array;
        // ids found so far are kept.
        if (length < 2 || at + length > size) {
            break;
        }
        if (length >= 4 && bytes[at + 1] == VexaUvc::CS_INTERFACE && bytes[at + 2] == subtype) {
            ids.append(bytes[at + 3]);
        }
        at += length;
    }
    return ids;
}
