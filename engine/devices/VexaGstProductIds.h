// The maker's hardware identifiers: the USB vendor id with the product id of every model it
// recognises, the PCI ids of its PCI capture device, and the ids under which the application's
// own virtual camera and virtual audio device appear. The device records, the device monitor
// and the engine's device-path helpers all compare against these; no other file spells them.
//
// The numbers are this platform's own choice (the maker's ids are not published for it); the
// test-camera provider announces devices with them.
#pragma once

namespace VexaGstProductIds {

// USB vendor id of the maker.
constexpr int kUsbVendorId = 0x3D71;

// USB product ids by model (the recognised product value in brackets).
constexpr int kKX82ProductId = 0x0201;       // (2)
constexpr int kKX82ProductId2 = 0x0202;      // (2), second revision
constexpr int kKX81ProductId = 0x0203;       // (3)
constexpr int kKX83ProductId = 0x0204;       // (4)
constexpr int kKX83ProductId2 = 0x0205;      // (4), second revision
constexpr int kKX84ProductId = 0x0206;       // (5)
constexpr int kKT41ProductId = 0x0301;       // (6)
constexpr int kKT40ProductId = 0x0302;       // (7)
constexpr int kKT42ProductId = 0x0303;       // (21)
constexpr int kProduct8ProductId = 0x0401;   // (8)
constexpr int kProduct9ProductId = 0x0402;   // (9)
constexpr int kProduct10ProductId = 0x0403;  // (10)
constexpr int kProduct12ProductId = 0x0404;  // (12)
constexpr int kProduct16ProductId = 0x0405;  // (16)
constexpr int kProduct16ProductId2 = 0x0406; // (16), second id
constexpr int kProduct19ProductId = 0x0407;  // (19)
constexpr int kProduct20ProductId = 0x0408;  // (20)
constexpr int kProduct22ProductId = 0x0409;  // (22)
constexpr int kProduct23ProductId = 0x040A;  // (23)
// The application's own virtual camera (18) and the maker's virtual audio device (17).
constexpr int kVirtualCameraProductId = 0x0F01;
constexpr int kVirtualAudioProductId = 0x0F02;

// PCI ids of the KX80 capture device (1).
constexpr int kPciVendorId = 0x1F3D;
constexpr int kKX80PciDeviceId = 0x0080;

// The capture devices that the UVC source element reads only in their 10-bit format
// (P010); in every other format the platform's camera source reads them.
constexpr int kTenBitUvcProductIds[] = {kKT40ProductId, kKT41ProductId, kKX81ProductId, kKT42ProductId};

} // namespace VexaGstProductIds
