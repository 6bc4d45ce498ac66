// Where infrared peers register (inside the Linux back end only). Each peer in range has a
// folder <device>/run/irda/<8 hex digits of its id> holding:
//   name           its name as raw bytes; the running peer keeps an exclusive lock on it,
//                  so a folder whose name file is not locked is left over from a peer that
//                  ended without cleaning up, and is not in range
//   ias            one line per IAS attribute: class, tab, attribute, tab, decimal integer
//   LSAP-SEL<n>    a listening Unix-domain stream socket per service
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::detail {

using InfraredDeviceId = std::array<std::uint8_t, 4>;

inline constexpr char infrared_name_file[] = "name";
inline constexpr char infrared_ias_file[] = "ias";
inline constexpr char lsap_attribute[] = "IrDA:TinyTP:LsapSel";

std::string infrared_run_folder();
std::string infrared_device_folder(const InfraredDeviceId& id);
// The same as a user knows it, under the device folder's own name, for messages.
std::string shown_infrared_device_folder(const InfraredDeviceId& id);
std::string lsap_service_name(int selector);

struct InfraredDeviceEntry {
    InfraredDeviceId id;
    std::string name;  // the raw bytes of the name file
};

// The peers in range, ordered by id.
std::vector<InfraredDeviceEntry> list_infrared_devices();

enum class IasResult { found, no_class, no_attribute, no_device };
IasResult query_infrared_ias(const InfraredDeviceId& id, const std::string& class_name,
                             const std::string& attribute, long& value);

// How long a connect waits for a device whose queue of links is full (a receiver that is
// stopped or hung takes none): then it fails with ETIMEDOUT.
inline constexpr int infrared_connect_limit_ms = 5000;

// Whether a wait is to end before its time: asked between short waits.
using WaitStopped = std::function<bool()>;

// A new host stream socket connected to the device's service (an "LSAP-SEL<n>" name or an
// IAS class name); -1 with errno set when there is no such service listening (ECONNREFUSED),
// when it takes no link within the connect limit (ETIMEDOUT) or when stopped said so while
// it waited (EINTR).
int connect_infrared_service(const InfraredDeviceId& id, const std::string& service_name,
                             const WaitStopped& stopped);

// Unix-domain stream sockets by host path, also for paths longer than a socket address
// holds. -1 with errno set on failure. A connect waits for a full queue of links as long as
// limit_ms at most, and ends earlier when stopped says so.
int connect_unix_socket(const std::string& path, int limit_ms, const WaitStopped& stopped);
int listen_unix_socket(const std::string& path);

}  // namespace platform::detail
