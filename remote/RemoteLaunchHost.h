#pragma once
// What the remote launches take from the main window, which implements this.
#include <string>

class IRemoteLaunchHost {
public:
    // The signed-in account: "mobile" of the usage records.
    virtual std::string GetAccount() const = 0;
    // Queues a usage record (without its "opt=put&") for the statistics sender; any thread. False
    // when the queue refused it (it is full of such records; logged).
    virtual bool QueueStatistics(const std::string& record) = 0;

protected:
    ~IRemoteLaunchHost() = default;
};
