#pragma once
// A scripted libusb call table: a bus with or without the detector, results chosen per transfer,
// and a log of every bulk transfer with its endpoint and size.
#include "UsbApi.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TFakeTransfer {
    int Endpoint;
    int Size;
    std::vector<uint8_t> Data; // what was written
};

struct TFakeUsb {
    bool Present = true;
    bool OpenFails = false;
    std::vector<TFakeTransfer> Transfers;
    int Opens = 0;
    int Closes = 0;
    // Decides a transfer's result by its 1-based number; by default the whole size.
    std::function<int(int number, const TFakeTransfer&)> Result;
    // Bytes a read hands back (repeated as needed).
    uint8_t Fill = 0xA5;

    const TUsbApi* Api();
    static TFakeUsb& Get();
    void Reset();

    // Sizes of the data writes of CmdWriteMem pieces: every write that follows a 12-byte header.
    std::vector<int> WriteDataSizes() const;
};
