#pragma once

#include <string>

// The About box's caption: the program, the mode it runs in and its version.
//   reporting client in network mode  "VELM － 上报V4.7.1"
//   anyone else in network mode        "VELM － 网络V4.7.1"
//   local SQL Server / Access          "VELM －  大数据库单机V4.7.1" / "VELM －  小数据库单机V4.7.1"
std::string AboutCaption(int socketMode, int reportClient, int sqlServer);
