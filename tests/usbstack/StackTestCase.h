#pragma once
// Where every real-stack test starts: the "system" detector in a testbed, plugged or not, and a
// connection over the production libusb table that has not looked for it yet.
#include "SimDevice.h"
#include "SimStore.h"
#include "UsbConnection.h"
#include "UsbTestbed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class TStackTestCase : public ::testing::Test {
protected:
    // For SetUp; a failed step ends the test there.
    void StartTestbed(bool plugged) {
        std::string why;
        ASSERT_TRUE(TUsbTestbed::InMockEnvironment(why)) << why;
        ASSERT_TRUE(ApplySimPreset(Sim, "system", why)) << why;
        if (!plugged)
            Sim.Unplug();
        Bed = std::make_unique<TUsbTestbed>(Sim);
        const TUsbApi* api = LoadLibUsb(why);
        ASSERT_NE(api, nullptr) << why;
        Usb.SetApi(api);
    }

    void TearDown() override {
        if (Bed) {
            EXPECT_TRUE(Bed->Usbfs().Unanswered.empty()) << "a request the kernel would not answer so";
        }
    }

    // Destroyed in reverse: the connection lets go of the device before the testbed goes.
    TSimDevice Sim;
    std::unique_ptr<TUsbTestbed> Bed;
    TUSBConnection Usb;
};
