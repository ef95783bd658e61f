// The plain callback functions the back end calls; each acts on the most recently
// constructed camera-control manager and its back end (nothing once it is destroyed).
#pragma once

class MacLensctl;

namespace lensctl {
class MacLensctlOC;

void onDeviceConnected(char* uniqueId);
void onDeviceDisconnected(char* uniqueId);
void onHidDeviceReady();
void onHidDeviceRemoved(char* uniqueId);
void onHotKeyPressed(int key);
void onUpdateVol(float level);
MacLensctlOC* currentBackEnd();
MacLensctl* currentCallbackObject();

}  // namespace lensctl
