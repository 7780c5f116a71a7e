// How tradeshell-soak drives its module (module/SoakModule.so) once the module service has loaded
// it: found with FindModule("Soak") and asked for this interface. Both sides are built together.
#pragma once

#include <tradeshell/base.h>

#include <cstdint>

namespace tradeshell::soak {

// The two links the module uses, in this order.
inline constexpr int kSoakLinkCount = 2;
inline constexpr const char* kSoakLinkKinds[kSoakLinkCount] = {"Trade", "Market"};

struct TSoakSeriesFigures {
    uint64_t Received = 0;
    uint64_t Lost = 0;
    uint64_t Duplicated = 0;
    uint64_t OutOfOrder = 0;
    uint64_t Connections = 0; // server connections the series met
};

struct TSoakLinkFigures {
    uint64_t Sent = 0;      // numbered packets the link accepted
    uint64_t Foreign = 0;   // packets of the soak's ids whose body is not a valid numbered body
    uint64_t Connected = 0; // times the link reported a connection
    TSoakSeriesFigures Pushes;
    TSoakSeriesFigures Echoes;
};

struct TSoakFigures {
    TSoakLinkFigures Links[kSoakLinkCount];
};

class ISoakControl : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("5E0B7C31-9A42-4D8E-B1F6-2C3D4E5F7081");
    // Connects both links with automatic reconnection and sends rate numbered packets a second on
    // each; false with the reason in the module service's log when a link is missing.
    virtual bool StartTraffic(uint32_t rate) = 0;
    virtual void StopTraffic() = 0;
    // On the GUI thread, like the packets' arrival.
    virtual void GetFigures(TSoakFigures* out) = 0;

protected:
    ~ISoakControl() = default;
};

} // namespace tradeshell::soak
