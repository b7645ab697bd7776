/*
 * Builds the caption from three flags: reportClient counts only in network mode, sqlServer only
 * outside it.
 */
#include "app/about/AboutCaption.h"

#include "app/shell/CVELMApp.h"

std::string AboutCaption(int socketMode, int reportClient, int sqlServer) {
    std::string mode;
    if (socketMode != 0) {
        mode = reportClient != 0 ? "上报" : "网络";
    } else {
        mode = std::string(sqlServer != 0 ? " 大数据库" : " 小数据库") + "单机";
    }
    return std::string(CVELMApp::kAppTitle) + " － " + mode + CVELMApp::kVersionText;
}
