#pragma once
// Errors that stop an operation and reach the user as a message.
#include "Message.h"

#include <stdexcept>

class TKestaError : public std::runtime_error {
public:
    explicit TKestaError(TMessage message)
        : std::runtime_error(message.Id + (message.Detail.empty() ? "" : ": " + message.Detail)),
          Message(std::move(message)) {}
    TMessage Message;
};

// A failed or short transfer, or a device that went away mid-operation.
class TDeviceError : public TKestaError {
public:
    using TKestaError::TKestaError;
};
