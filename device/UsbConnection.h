#pragma once
// The USB link to the detector: finds it on the bus, opens it, moves bytes over its two bulk
// endpoints and cuts large memory transfers into pieces with progress.
//
// BulkWrite and ReadReply return libusb's results unchanged. Everything above them checks: a
// failed or short transfer throws TDeviceError, a chunked transfer stops at its first failed
// piece, and nothing reports success after a failure.
#include "ByteVec.h"
#include "CmdHeader.h"
#include "Progress.h"
#include "UsbApi.h"

#include <cstdint>
#include <functional>
#include <string>

class TSessionRecorder;

class TUSBConnection {
public:
    static constexpr uint16_t VendorId = 0x1333;
    static constexpr uint16_t ProductId = 0x0001;
    static constexpr int Configuration = 1;
    static constexpr int Interface = 0;
    static constexpr int EndpointOut = 0x02;
    static constexpr int EndpointIn = 0x81;
    static constexpr int TimeoutMs = 5000;
    static constexpr int PacketSize = 64;
    static constexpr int ChunkThreshold = 512;
    // What full speed moves in one 1 ms frame: 19 bulk packets. A transfer starts a frame of its
    // own, so pieces of whole frames waste none.
    static constexpr int FrameBytes = 19 * PacketSize;

    explicit TUSBConnection(const TUsbApi* api = nullptr) : Api(api) {}
    // Releases a handle still open, so no path out of the program leaves the device claimed.
    ~TUSBConnection();
    TUSBConnection(const TUSBConnection&) = delete;
    TUSBConnection& operator=(const TUSBConnection&) = delete;

    void SetApi(const TUsbApi* api) { Api = api; }
    const TUsbApi* GetApi() const { return Api; }

    bool Connected = false;
    usb_dev_handle* Handle = nullptr;
    TByteVec Reply;
    // Runs the user interface's pending events between the pieces of a chunked transfer.
    std::function<void()> MessagePump;
    // When set, every bulk transfer is written to it as it happens.
    TSessionRecorder* Recorder = nullptr;

    bool IsDevicePresent();
    bool OpenDevice();
    // True when presence changed since the last call.
    bool CheckConnection();
    void Close();

    int BulkWrite(const uint8_t* data, int len);
    int ReadReply(TByteVec& buffer, int len);

    // Sends nothing while the device is absent; Reply then keeps its contents.
    void SendCommand(TCmdHeader header);
    int32_t ReplyDword(int i) const;
    const TByteVec& ReplyData() const { return Reply; }

    // One CmdWriteMem exchange. When the data does not all go out while the detector is still
    // there, it is sent once more before the error is raised: the detector waits for the rest
    // and would otherwise program the next command's bytes as data.
    int WriteBlock(const uint8_t* data, int len, uint32_t addr, uint16_t memID);
    void WriteData(const uint8_t* data, int len, uint32_t addr, uint16_t memID,
                   const TProgressFn& progress = {});
    void ReadBlock(uint8_t* buffer, int len, uint32_t addr, uint16_t memID);

    // One CmdWriteMem or CmdReadMem exchange for the whole length, so a large block costs one
    // header and one answer instead of twenty. The bytes still move in slices of whole frames
    // (about a twentieth each) with progress and the message pump between them: all of them are
    // whole packets, so the detector cannot tell the slices from one transfer. A slice that does
    // not go through stops the exchange with TDeviceError; a write sends the rest first, as
    // WriteBlock does, so the detector is not left waiting for data.
    void WriteWhole(const uint8_t* data, int len, uint32_t addr, uint16_t memID,
                    const TProgressFn& progress = {});
    void ReadWhole(uint8_t* buffer, int len, uint32_t addr, uint16_t memID, const TProgressFn& progress = {});
    void ReadData(TByteVec& target, uint32_t addr, uint16_t memID, const TProgressFn& progress = {});

private:
    bool FindDevice(struct usb_device** found);
    static std::string LocationOf(const struct usb_device* dev);
    // Bus folder and device node of the opened device: a replug gets a new node.
    std::string Location;
    void Pump();
    void RequireConnected(const char* what) const;
    void CheckedWrite(const uint8_t* data, int len, const std::string& what);
    void CheckedRead(TByteVec& buffer, int len, const std::string& what);
    // The data still awaited by a write exchange whose data transfer returned result, sent again
    // and acknowledged, so the next command is read as a command.
    void FinishCutWrite(const uint8_t* rest, int len, int result);
    static int SliceBytes(int len);

    // Set between the header of a whole exchange and its last byte: no other command may go out.
    bool Midway = false;
    struct TMidway {
        explicit TMidway(bool& flag) : Flag(flag) { Flag = true; }
        ~TMidway() { Flag = false; }
        void End() { Flag = false; }
        bool& Flag;
    };

    const TUsbApi* Api;
};

// Reads a whole file into target; returns the number of bytes read, or -1 when it cannot be read.
int LoadFile(const std::string& path, TByteVec& target);

// "timed out (-110)" and the like, for messages.
std::string UsbErrorText(int code);
