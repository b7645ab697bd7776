#pragma once

#include "server/ServiceConfig.h"

#include <string>
#include <vector>

class CDataChannel;

namespace wire {
struct HostLimits;
}

// What both faces of the data service (the window and the headless service) do alike.
namespace service {

// The tables whose rows clients may use: the tables the system declares, but its schema log.
std::vector<std::string> ServiceTables();

// The host's limits from the configuration. The cap on reply bytes not yet sent holds at least the largest
// reply whole, so one legitimate large reply never stops the requests of every other client.
wire::HostLimits ServiceHostLimits(const ServiceConfig& config);

// Gives the channel's server role the configuration: database, tables, limits, allowed clients, log.
void ConfigureChannel(CDataChannel& channel, const ServiceConfig& config, const std::string& programFolder);

// One line of the service's log on standard error, with the time; never statements or values.
void Log(const std::string& line);

} // namespace service
